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
