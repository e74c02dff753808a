# content_cp437: code page 437, the character set of the font and the pages.
# Both the content tools (which encode the issue) and the viewer (which turns
# pages back into text for --text, find and the web's text layer) link it, so
# it sits below both and is built before either.
add_library(content_cp437 STATIC ${CMAKE_SOURCE_DIR}/content/cp437.cpp)
target_include_directories(content_cp437 PUBLIC ${CMAKE_SOURCE_DIR})
# the tools run during every build, sanitizer trees included: keep it quick
target_compile_options(content_cp437 PRIVATE -O2)

# content_shape: the issue's shape as text (content/issue_shape.h), which the
# page build writes, artgen letters the menu from and the program reads.
add_library(content_shape STATIC ${CMAKE_SOURCE_DIR}/content/issue_shape.cpp)
target_include_directories(content_shape PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(content_shape PUBLIC QV_ISSUE_PAGES=${QV_ISSUE_PAGES})
target_compile_options(content_shape PRIVATE -O2)
