# web.cmake -- the content tools of a web tree
#
# The content is made at build time by tools that must run on this machine
# and make exactly the bytes the native tree makes (the pictures and the
# music use floating point and the C library's mathematics). So a web tree
# builds them with the machine's own compiler in <tree>/host, from this same
# source, and the content's custom commands run them as imported programs.

# The tools that content/*/content.cmake runs, each as folder/program under
# tools/ (xmtake, which takes a musician's module, lives with songgen).
set(QV_CONTENT_TOOL_PATHS fontbuild/fontbuild artgen/artgen pagebuild/pagebuild songgen/songgen
    songgen/xmtake icongen/icongen)
set(QV_CONTENT_TOOLS "")
set(QV_CONTENT_TOOL_DIRS "")
foreach(path IN LISTS QV_CONTENT_TOOL_PATHS)
  get_filename_component(tool ${path} NAME)
  get_filename_component(folder ${path} DIRECTORY)
  list(APPEND QV_CONTENT_TOOLS ${tool})
  list(APPEND QV_CONTENT_TOOL_DIRS ${folder})
endforeach()
list(REMOVE_DUPLICATES QV_CONTENT_TOOL_DIRS)

# In the host tree (QV_HOST_TOOLS_ONLY): just the tools, with what they share
# (tools/common and the display's PNG writer, without the display itself).
macro(qv_add_content_tools)
  include(${CMAKE_SOURCE_DIR}/content/cp437.cmake)
  add_subdirectory(tools/common)
  find_package(ZLIB REQUIRED)
  add_library(display_png STATIC display/png.cpp)
  target_include_directories(display_png PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(display_png PRIVATE ZLIB::ZLIB)
  foreach(folder IN LISTS QV_CONTENT_TOOL_DIRS)
    add_subdirectory(tools/${folder})
  endforeach()
endmacro()

# In the web tree: the host tree as an external project, always brought up to
# date (a no-op when nothing changed), and each tool as an imported program.
function(qv_import_content_tools)
  include(ExternalProject)
  set(host ${CMAKE_BINARY_DIR}/host)
  set(programs "")
  foreach(path IN LISTS QV_CONTENT_TOOL_PATHS)
    list(APPEND programs ${host}/tools/${path})
  endforeach()
  find_program(QV_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  find_program(QV_HOST_CC NAMES cc gcc clang REQUIRED)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host}
    CMAKE_ARGS -DQV_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_C_COMPILER=${QV_HOST_CC} -DCMAKE_CXX_COMPILER=${QV_HOST_CXX}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host} --target ${QV_CONTENT_TOOLS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${programs}
    USES_TERMINAL_BUILD ON)
  foreach(path IN LISTS QV_CONTENT_TOOL_PATHS)
    get_filename_component(tool ${path} NAME)
    add_executable(${tool} IMPORTED GLOBAL)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${host}/tools/${path})
    add_dependencies(${tool} host_tools)
  endforeach()
endfunction()

# The page's side of a web backend: a JavaScript library (FILE, an Emscripten
# --js-library) whose functions the target's C++ calls by name. Whatever
# links the target links the library too, and links again when it changes.
function(qv_web_js_library target file)
  target_link_options(${target} INTERFACE "SHELL:--js-library ${file}")
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_DEPENDS ${file})
endfunction()
