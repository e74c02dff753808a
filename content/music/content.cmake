# content/music: the issue's music, the resource "module" (an Extended
# Module). Either a musician's own module or the song source songgen builds:
#
#   content/music/*.xm     a musician's module: it is played as it is, once
#                          the player's own loader has taken it (xmtake
#                          rejects one that does not load, naming the file
#                          and what is wrong). At most one .xm may lie here.
#   issueN.song            otherwise the song source of the issue N that
#                          content/issue.txt names, built by songgen; when
#                          there is no such file, the one .song here
#
# The folder is looked at again on every build, so adding, removing or
# renaming a music file needs no new configure step.
file(GLOB QV_MUSIC_XM CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/music/*.xm)
file(GLOB QV_MUSIC_SONGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/music/*.song)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/issue.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/content/issue.txt qv_issue_number_line REGEX "^number:")
string(REGEX REPLACE "^number:[ \t]*([0-9]+).*" "\\1" qv_issue_number "${qv_issue_number_line}")

set(QV_MUSIC_MODULE ${QV_CONTENT_GEN}/module.xm)
list(LENGTH QV_MUSIC_XM qv_xm_count)
if(qv_xm_count GREATER 1)
  message(FATAL_ERROR "content/music: more than one musician's module (${QV_MUSIC_XM}); keep the one the issue plays")
elseif(qv_xm_count EQUAL 1)
  set(QV_MUSIC_SOURCE ${QV_MUSIC_XM})
  add_custom_command(
    OUTPUT ${QV_MUSIC_MODULE}
    COMMAND xmtake ${QV_MUSIC_SOURCE} ${QV_MUSIC_MODULE}
    DEPENDS xmtake ${QV_MUSIC_SOURCE}
    COMMENT "Taking the musician's module through the player's loader"
    VERBATIM)
else()
  set(QV_MUSIC_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/music/issue${qv_issue_number}.song)
  list(LENGTH QV_MUSIC_SONGS qv_song_count)
  set(qv_song_note "issue${qv_issue_number}.song, the issue's own song")
  if(NOT EXISTS ${QV_MUSIC_SOURCE})
    if(qv_song_count EQUAL 1)
      # an earlier issue's song may be played again, but not unnoticed
      get_filename_component(qv_song_name ${QV_MUSIC_SONGS} NAME)
      message(WARNING "content/music: no issue${qv_issue_number}.song for issue ${qv_issue_number}; "
        "the build plays ${qv_song_name}, the only song source there")
      set(QV_MUSIC_SOURCE ${QV_MUSIC_SONGS})
      # the build's own line says it too, each time the module is made
      set(qv_song_note "${qv_song_name}, an earlier issue's song (there is no issue${qv_issue_number}.song)")
    else()
      message(FATAL_ERROR "content/music: no music for issue ${qv_issue_number}: "
        "put a song source issue${qv_issue_number}.song or a musician's .xm in content/music/")
    endif()
  endif()
  add_custom_command(
    OUTPUT ${QV_MUSIC_MODULE}
    COMMAND songgen ${QV_MUSIC_SOURCE} ${QV_MUSIC_MODULE}
    DEPENDS songgen ${QV_MUSIC_SOURCE}
    COMMENT "Building the music module from ${qv_song_note}"
    VERBATIM)
endif()
list(APPEND QV_RESOURCES "module=${QV_MUSIC_MODULE}")
# the tests read the module file itself, and the song tests its source
add_custom_target(content_music_module DEPENDS ${QV_MUSIC_MODULE})
set_property(GLOBAL PROPERTY QV_MUSIC_MODULE ${QV_MUSIC_MODULE})
set_property(GLOBAL PROPERTY QV_MUSIC_SOURCE ${QV_MUSIC_SOURCE})
