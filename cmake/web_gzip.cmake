# web_gzip.cmake -- writes one file gzip-compressed, the same bytes on every
# build (gzip -9 -n: no name and no time in the header):
#   cmake -DGZIP=gzip -DINPUT=file -DOUTPUT=file.gz -P web_gzip.cmake
# The result goes to a temporary file beside OUTPUT that is renamed over it
# only when gzip succeeded, so a failed build never leaves a truncated OUTPUT
# nor clobbers the one an earlier build made.
foreach(variable GZIP INPUT OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "web_gzip.cmake: ${variable} is not given")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "web_gzip.cmake: ${INPUT} does not exist")
endif()
set(partial "${OUTPUT}.partial")
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}"
                OUTPUT_FILE "${partial}" RESULT_VARIABLE status ERROR_VARIABLE problem)
if(NOT status EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "web_gzip.cmake: gzip could not compress ${INPUT} (${status}): ${problem}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
