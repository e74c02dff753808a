# content/font: the 9 x 12 bitmap font, drawn as glyph art in glyphs.txt and
# turned into the "font" resource by tools/fontbuild.
set(QV_FONT_GLYPHS ${CMAKE_CURRENT_LIST_DIR}/glyphs.txt)
add_custom_command(
  OUTPUT ${QV_CONTENT_GEN}/font.bin
  COMMAND fontbuild ${QV_FONT_GLYPHS} ${QV_CONTENT_GEN}/font.bin
  DEPENDS fontbuild ${QV_FONT_GLYPHS}
  COMMENT "Building the font from its glyph art"
  USES_TERMINAL
  VERBATIM)
list(APPEND QV_RESOURCES "font=${QV_CONTENT_GEN}/font.bin")

# The web edition's reading text is set in the same glyphs: the font resource
# as a web font (tools/fontbuild/webfont.py, Debian's python3-fonttools and
# python3-brotli for /usr/bin/python3), carried inside the module as the
# resource "webfont" so the site, its offline visits and the one-file edition
# all have it.
if(EMSCRIPTEN)
  find_program(QV_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_custom_command(
    OUTPUT ${QV_CONTENT_GEN}/webfont.woff2
    COMMAND ${QV_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/fontbuild/webfont.py ${QV_CONTENT_GEN}/font.bin
            ${QV_CONTENT_GEN}/webfont.woff2
    DEPENDS ${QV_CONTENT_GEN}/font.bin ${CMAKE_SOURCE_DIR}/tools/fontbuild/webfont.py
    COMMENT "Making the web font from the font's glyphs"
    VERBATIM)
  list(APPEND QV_RESOURCES "webfont=${QV_CONTENT_GEN}/webfont.woff2")
endif()
