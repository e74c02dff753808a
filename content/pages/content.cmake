# content/pages: the issue's pages, its menu and its ticker.
#
# pagebuild reads every source of this folder (the page texts, the chart data,
# the previous charts and the ticker messages) and letters the logos from
# art/logo-designs.txt, checks them, works
# out the chart and statistics pages and writes the resources in one step:
# when any rule fails it prints the error (file:line:column: error: ...),
# then the faults of the other sources' characters, and writes nothing, so
# the program is not built with half an issue.
set(qv_pages_dir ${CMAKE_CURRENT_SOURCE_DIR}/pages)
set(qv_pages_out ${QV_CONTENT_GEN}/pages)
# every ".txt" of the folder is a source (pagebuild rejects one it does not
# read), taken anew at each build
qv_content_sources(qv_pages_sources ${qv_pages_dir} *.txt)

set(qv_pages_outputs "")
set(qv_pages_previews "")
# the pages the menu (menu.txt) names, counted by cmake/issue.cmake
foreach(n IN LISTS QV_ISSUE_PAGE_NUMBERS)
  list(APPEND qv_pages_outputs ${qv_pages_out}/page${n}.cp437)
  list(APPEND qv_pages_previews ${qv_pages_out}/page${n}.txt)
  list(APPEND QV_RESOURCES "page${n}=${qv_pages_out}/page${n}.cp437")
  # what each line is, for the web edition's reading text
  list(APPEND qv_pages_outputs ${qv_pages_out}/page${n}.lines)
  list(APPEND QV_RESOURCES "lines${n}=${qv_pages_out}/page${n}.lines")
endforeach()
list(APPEND qv_pages_outputs ${qv_pages_out}/ticker.cp437)
list(APPEND QV_RESOURCES "ticker=${qv_pages_out}/ticker.cp437")
# the issue's shape: its pages, the menu's rows and keys, the end marker
# (content/issue_shape.h); artgen letters the menu from it too
list(APPEND qv_pages_outputs ${QV_ISSUE_SHAPE})
list(APPEND QV_RESOURCES "issue=${QV_ISSUE_SHAPE}")

# Two steps, so that a failed check names one file, not every page: pagebuild
# writes every output and then the stamp (nothing at all when it fails); the
# second step only marks the resources as made from that stamp.
set(qv_pages_stamp ${qv_pages_out}/issue.stamp)
add_custom_command(
  OUTPUT ${qv_pages_stamp}
  COMMAND pagebuild issue ${qv_pages_dir} ${qv_pages_out}
  COMMAND ${CMAKE_COMMAND} -E touch ${qv_pages_stamp}
  DEPENDS pagebuild ${qv_pages_sources} ${CMAKE_CURRENT_SOURCE_DIR}/issue.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/art/logo-designs.txt
  COMMENT "Checking the issue's pages and ticker"
  USES_TERMINAL
  VERBATIM)
add_custom_command(
  OUTPUT ${qv_pages_outputs}
  BYPRODUCTS ${qv_pages_previews} ${qv_pages_out}/next-history.txt
  COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${qv_pages_outputs}
  DEPENDS ${qv_pages_stamp}
  COMMENT "The issue's pages and ticker are checked and made"
  VERBATIM)
# `cmake --build <tree> --target issue_pages` rebuilds (and checks) just the text
# and the font that draws them
add_custom_target(issue_pages DEPENDS ${qv_pages_outputs} ${QV_CONTENT_GEN}/font.bin)
