# web_site.cmake -- the web edition: the viewer compiled to WebAssembly and the
# static folder <tree>/site that carries it (index.html, quorvane.js,
# quorvane.wasm, the content inside the .wasm as inside the program).
#
# The page needs no cross-origin isolation: no threads, no SharedArrayBuffer.
# The memory is fixed, so the views the page keeps on it never go stale.
# Asyncify lets start-up wait for the answer to the start-up question without
# blocking the page; only the calls from main down to that wait are
# instrumented (indirect calls are never on that path).
add_executable(quorvane main_web.cpp)
target_link_libraries(quorvane PRIVATE viewer display_web music_audio_web content)
set_target_properties(quorvane PROPERTIES SUFFIX ".js")
target_link_options(quorvane PRIVATE
  -sENVIRONMENT=web -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=0
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
  -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[printErr,print])

set(QV_SITE ${CMAKE_BINARY_DIR}/site)
add_custom_command(
  OUTPUT ${QV_SITE}/index.html ${QV_SITE}/quorvane.js ${QV_SITE}/quorvane.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${QV_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:quorvane>/quorvane.js ${QV_SITE}/quorvane.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:quorvane>/quorvane.wasm ${QV_SITE}/quorvane.wasm
  DEPENDS quorvane ${CMAKE_CURRENT_SOURCE_DIR}/index.html
  COMMENT "Writing the static site to ${QV_SITE}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${QV_SITE}/index.html ${QV_SITE}/quorvane.js ${QV_SITE}/quorvane.wasm)
