# Writes the issue's text edition: every page as `quorvane --text N` prints it
# (UTF-8, without the page store's "<END>" line), so the installed files and
# the program's own output cannot differ.
#   cmake -DQUORVANE=<program> -DOUT=<folder> -DPAGES=<count> -P text_edition.cmake
# (the count is the issue's, cmake/issue.cmake's QV_ISSUE_PAGES)
file(MAKE_DIRECTORY ${OUT})
foreach(page RANGE 1 ${PAGES})
  set(n ${page})
  if(page LESS 10)
    set(n "0${page}")
  endif()
  execute_process(COMMAND ${QUORVANE} --text ${n}
    OUTPUT_FILE ${OUT}/page${n}.txt.part RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${OUT}/page${n}.txt.part)
    message(FATAL_ERROR "${QUORVANE} --text ${n} failed (${result})")
  endif()
  file(RENAME ${OUT}/page${n}.txt.part ${OUT}/page${n}.txt)
endforeach()
