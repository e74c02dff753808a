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
# Besides, the site carries a web app manifest with two icons and a service
# worker that keeps its files for reading offline, and the build writes the
# one-file edition <tree>/single/quorvane-N.html (N the issue's number): the
# page with every script and the compressed module inside, which opens from
# file:// (cmake/web_publish.cmake).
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
# The page's side of main_web.cpp and address_web.cpp.
add_library(viewer_web_page INTERFACE)
qv_web_js_library(viewer_web_page ${CMAKE_CURRENT_SOURCE_DIR}/main_web.js)
qv_web_js_library(viewer_web_page ${CMAKE_CURRENT_SOURCE_DIR}/address_web.js)
# The script's last line marks it whole, for the page's guard (web/guard.js).
target_link_options(viewer_web_page INTERFACE "SHELL:--post-js ${CMAKE_CURRENT_SOURCE_DIR}/script_end_web.js")
set_property(TARGET viewer_web_page APPEND PROPERTY INTERFACE_LINK_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/script_end_web.js)
target_link_libraries(quorvane PRIVATE viewer_web_page)
target_link_options(quorvane PRIVATE
  -sENVIRONMENT=web -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=0
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
  -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[printErr,print,instantiateWasm])

# The page's title names the issue (viewer/address_web.cpp).
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/address_web.cpp PROPERTIES
  COMPILE_DEFINITIONS QV_ISSUE_NUMBER=${QV_ISSUE_NUMBER})

find_program(QV_GZIP gzip REQUIRED)
find_program(QV_BASE64 base64 REQUIRED)
set(QV_SITE ${CMAKE_BINARY_DIR}/site)
# The one-file edition: the whole site in one page that opens from file://.
set(QV_SINGLE ${CMAKE_BINARY_DIR}/single/quorvane-${QV_ISSUE_NUMBER}.html)
# What a browser installs the site with: its name and two of the icons.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/manifest.webmanifest.in ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest @ONLY)
get_property(qv_icon_dir GLOBAL PROPERTY QV_ICON_DIR)
set(qv_site_icons "")
set(qv_icon_files "")
foreach(size 128 256)
  set(icon ${qv_icon_dir}/hicolor/${size}x${size}/apps/quorvane.png)
  list(APPEND qv_icon_files ${icon})
  list(APPEND qv_site_icons ${size}=${icon})
endforeach()
list(JOIN qv_site_icons "|" qv_site_icons)
set(qv_script_names "")
foreach(script IN LISTS web_scripts)
  get_filename_component(name ${script} NAME)
  list(APPEND qv_script_names ${name})
endforeach()
list(JOIN qv_script_names "|" qv_script_names)
set(qv_site_files index.html quorvane.js quorvane.wasm service-worker.js manifest.webmanifest
    icon-128.png icon-256.png)
list(TRANSFORM qv_site_files PREPEND ${QV_SITE}/)
add_custom_command(
  OUTPUT ${qv_site_files} ${QV_SINGLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_scripts} ${QV_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:quorvane>/quorvane.js ${QV_SITE}/quorvane.js
  COMMAND ${CMAKE_COMMAND} -DGZIP=${QV_GZIP} -DINPUT=$<TARGET_FILE_DIR:quorvane>/quorvane.wasm
          -DOUTPUT=${QV_SITE}/quorvane.wasm -P ${CMAKE_SOURCE_DIR}/cmake/web_gzip.cmake
  COMMAND ${CMAKE_COMMAND} -DSITE=${QV_SITE} -DINDEX=${CMAKE_CURRENT_SOURCE_DIR}/index.html
          -DPLAIN=$<TARGET_FILE_DIR:quorvane>/quorvane.wasm
          -DWORKER=${CMAKE_CURRENT_SOURCE_DIR}/service-worker.js
          -DMANIFEST=${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest -DICONS=${qv_site_icons}
          -DSCRIPTS=${qv_script_names} -DSINGLE=${QV_SINGLE} -DBASE64=${QV_BASE64}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_publish.cmake
  DEPENDS quorvane content_icons ${qv_icon_files} ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${web_scripts}
          ${CMAKE_CURRENT_SOURCE_DIR}/service-worker.js ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest
          ${CMAKE_SOURCE_DIR}/cmake/web_gzip.cmake ${CMAKE_SOURCE_DIR}/cmake/web_publish.cmake
  COMMENT "Writing the static site to ${QV_SITE} and the one-file edition ${QV_SINGLE}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${qv_site_files} ${QV_SINGLE})
