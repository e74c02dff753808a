# web_site.cmake -- the web edition: the viewer compiled to WebAssembly and the
# static folder <tree>/site that carries it (index.html, quorvane.js,
# quorvane.wasm, the content inside the .wasm as inside the program).
#
# The site's quorvane.wasm is the linked module gzip-compressed (the two
# pictures make most of it; the whole shrinks to about a third): the page
# inflates it with the browser's own DecompressionStream, and takes a plain
# module under the same name too, as a host that compresses by itself or a
# developer serving <tree>/viewer/quorvane.wasm gives it (index.html).
#
# The page needs no cross-origin isolation: no threads, no SharedArrayBuffer.
# The memory is fixed, so the views the page keeps on it never go stale.
# Asyncify lets start-up wait for the answer to the start-up question without
# blocking the page; only the calls from main down to that wait are
# instrumented (indirect calls are never on that path).
# The web-only sources: main_web.cpp and every viewer/*_web.cpp. The page's
# own scripts are viewer/web/*.js, copied beside index.html.
file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_web.cpp)
file(GLOB web_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.js)
list(SORT web_scripts)
add_executable(quorvane ${web_sources})
target_link_libraries(quorvane PRIVATE viewer display_web music_audio_web content)
set_target_properties(quorvane PROPERTIES SUFFIX ".js")
target_link_options(quorvane PRIVATE
  -sENVIRONMENT=web -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=0
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
  -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[printErr,print,instantiateWasm])

find_program(QV_GZIP gzip REQUIRED)
set(QV_SITE ${CMAKE_BINARY_DIR}/site)
add_custom_command(
  OUTPUT ${QV_SITE}/index.html ${QV_SITE}/quorvane.js ${QV_SITE}/quorvane.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${QV_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${web_scripts} ${QV_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:quorvane>/quorvane.js ${QV_SITE}/quorvane.js
  COMMAND ${CMAKE_COMMAND} -DGZIP=${QV_GZIP} -DINPUT=$<TARGET_FILE_DIR:quorvane>/quorvane.wasm
          -DOUTPUT=${QV_SITE}/quorvane.wasm -P ${CMAKE_SOURCE_DIR}/cmake/web_gzip.cmake
  DEPENDS quorvane ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${web_scripts} ${CMAKE_SOURCE_DIR}/cmake/web_gzip.cmake
  COMMENT "Writing the static site to ${QV_SITE}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${QV_SITE}/index.html ${QV_SITE}/quorvane.js ${QV_SITE}/quorvane.wasm)
