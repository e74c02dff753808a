# content/icon: the program's icon, cut from the splash picture by
# tools/icongen: the "icon" resource (64 x 64, the window's icon) and the
# desktop's icon theme sizes, which packaging/ installs.
set(QV_ICON_DIR ${CMAKE_BINARY_DIR}/content/icons)
set(qv_icon_outputs ${QV_CONTENT_GEN}/icon.argb)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND qv_icon_outputs ${QV_ICON_DIR}/hicolor/${size}x${size}/apps/quorvane.png)
endforeach()
add_custom_command(
  OUTPUT ${qv_icon_outputs}
  COMMAND icongen ${QV_CONTENT_GEN}/splash.bmp ${QV_ICON_DIR} ${QV_CONTENT_GEN}/icon.argb
  DEPENDS icongen ${QV_CONTENT_GEN}/splash.bmp
  COMMENT "Cutting the icons from the splash picture"
  VERBATIM)
list(APPEND QV_RESOURCES "icon=${QV_CONTENT_GEN}/icon.argb")
set_property(GLOBAL PROPERTY QV_ICON_DIR ${QV_ICON_DIR})
# built with the default target, for the install
add_custom_target(content_icons ALL DEPENDS ${qv_icon_outputs})
