# Writes the issue's text edition: every page as `quorvane --text N` prints it
# (UTF-8, without the page store's "<END>" line), so the installed files and
# the program's own output cannot differ.
#   cmake -DQUORVANE=<program> -DOUT=<folder> -P text_edition.cmake
file(MAKE_DIRECTORY ${OUT})
foreach(n 01 02 03 04 05 06 07 08 09 10)
  execute_process(COMMAND ${QUORVANE} --text ${n}
    OUTPUT_FILE ${OUT}/page${n}.txt.part RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${OUT}/page${n}.txt.part)
    message(FATAL_ERROR "${QUORVANE} --text ${n} failed (${result})")
  endif()
  file(RENAME ${OUT}/page${n}.txt.part ${OUT}/page${n}.txt)
endforeach()
