# content/art: the two pictures and the cursor, made by tools/artgen. The
# pictures' small print uses the pages' font, so they follow its glyph art.
set(QV_ART_GLYPHS ${CMAKE_SOURCE_DIR}/content/font/glyphs.txt)
# the badge, the caption and the splash name the issue the file gives
set(QV_ART_ISSUE ${CMAKE_SOURCE_DIR}/content/issue.txt)
set(QV_ART_PREVIEWS ${CMAKE_BINARY_DIR}/content/previews)
# the background letters the menu from the issue's shape, which the page
# build writes (content/CMakeLists.txt names it)
foreach(picture background splash)
  set(shape "")
  if(picture STREQUAL "background")
    set(shape ${QV_ISSUE_SHAPE})
  endif()
  add_custom_command(
    OUTPUT ${QV_CONTENT_GEN}/${picture}.bmp
    COMMAND artgen ${picture} ${QV_ART_GLYPHS} ${QV_ART_ISSUE} ${shape} ${QV_CONTENT_GEN}/${picture}.bmp
    DEPENDS artgen ${QV_ART_GLYPHS} ${QV_ART_ISSUE} ${shape}
    COMMENT "Making the ${picture} picture"
    USES_TERMINAL
  VERBATIM)
  list(APPEND QV_RESOURCES "${picture}=${QV_CONTENT_GEN}/${picture}.bmp")
endforeach()
add_custom_command(
  OUTPUT ${QV_CONTENT_GEN}/cursor.bin
  COMMAND artgen cursor ${CMAKE_CURRENT_LIST_DIR}/cursor.txt ${QV_CONTENT_GEN}/cursor.bin
  DEPENDS artgen ${CMAKE_CURRENT_LIST_DIR}/cursor.txt
  COMMENT "Making the cursor shape"
  USES_TERMINAL
  VERBATIM)
list(APPEND QV_RESOURCES "cursor=${QV_CONTENT_GEN}/cursor.bin")

# the font, pictures and cursor as one target, for the tests that read them
add_custom_target(content_art_files DEPENDS
  ${QV_CONTENT_GEN}/font.bin ${QV_CONTENT_GEN}/background.bmp ${QV_CONTENT_GEN}/splash.bmp ${QV_CONTENT_GEN}/cursor.bin)

# PNG previews of the pictures and the font, to look at (not part of the build):
#   cmake --build <tree> --target content_art_previews   -> <tree>/content/previews/
add_custom_target(content_art_previews
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_ART_PREVIEWS}
  COMMAND artgen background ${QV_ART_GLYPHS} ${QV_ART_ISSUE} ${QV_ISSUE_SHAPE} ${QV_ART_PREVIEWS}/background.bmp ${QV_ART_PREVIEWS}/background.png
  COMMAND artgen splash ${QV_ART_GLYPHS} ${QV_ART_ISSUE} ${QV_ART_PREVIEWS}/splash.bmp ${QV_ART_PREVIEWS}/splash.png
  COMMAND artgen font-sheet ${QV_ART_GLYPHS} ${QV_ART_PREVIEWS}/font.png
  DEPENDS artgen ${QV_ISSUE_SHAPE}
  COMMENT "Writing PNG previews to ${QV_ART_PREVIEWS}"
  USES_TERMINAL
  VERBATIM)
