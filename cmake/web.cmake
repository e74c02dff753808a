# web.cmake -- the content tools of a web tree
#
# The content is made at build time by tools that must run on this machine
# and make exactly the bytes the native tree makes (the pictures and the
# music use floating point and the C library's mathematics). So a web tree
# builds them with the machine's own compiler in <tree>/host, from this same
# source, and the content's custom commands run them as imported programs.

# The tools that content/*/content.cmake runs.
set(QV_CONTENT_TOOLS fontbuild artgen pagebuild songgen)

# In the host tree (QV_HOST_TOOLS_ONLY): just the tools.
macro(qv_add_content_tools)
  foreach(tool IN LISTS QV_CONTENT_TOOLS)
    add_subdirectory(tools/${tool})
  endforeach()
endmacro()

# In the web tree: the host tree as an external project, always brought up to
# date (a no-op when nothing changed), and each tool as an imported program.
function(qv_import_content_tools)
  include(ExternalProject)
  set(host ${CMAKE_BINARY_DIR}/host)
  set(programs "")
  foreach(tool IN LISTS QV_CONTENT_TOOLS)
    list(APPEND programs ${host}/tools/${tool}/${tool})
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
  foreach(tool IN LISTS QV_CONTENT_TOOLS)
    add_executable(${tool} IMPORTED GLOBAL)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${host}/tools/${tool}/${tool})
    add_dependencies(${tool} host_tools)
  endforeach()
endfunction()
