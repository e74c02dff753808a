# content/music: the issue's music, built by songgen from its song source
# into the resource "module" (an Extended Module).
set(QV_MUSIC_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/music/issue17.song)
set(QV_MUSIC_MODULE ${QV_CONTENT_GEN}/module.xm)
add_custom_command(
  OUTPUT ${QV_MUSIC_MODULE}
  COMMAND songgen ${QV_MUSIC_SOURCE} ${QV_MUSIC_MODULE}
  DEPENDS songgen ${QV_MUSIC_SOURCE}
  COMMENT "Building the music module from its song source"
  VERBATIM)
list(APPEND QV_RESOURCES "module=${QV_MUSIC_MODULE}")
# the tests read the module file itself
add_custom_target(content_music_module DEPENDS ${QV_MUSIC_MODULE})
set_property(GLOBAL PROPERTY QV_MUSIC_MODULE ${QV_MUSIC_MODULE})
