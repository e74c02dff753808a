# publish_test.cmake -- cmake/web_publish.cmake on a small site of its own:
#   cmake -DPUBLISH=cmake/web_publish.cmake -DWORK=dir -P publish_test.cmake
# A script that holds "</script" still lies whole inside the one-file page,
# and a page that loads a script the site lacks fails, naming it, and keeps
# the one-file page an earlier run wrote.
foreach(variable PUBLISH WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "publish_test.cmake: ${variable} is not given")
  endif()
endforeach()
set(site ${WORK}/publish-site)
file(REMOVE_RECURSE ${site})
file(MAKE_DIRECTORY ${site})
file(WRITE ${site}/template.html [[<html><head>
<link rel="manifest" href="manifest.webmanifest">
</head><body><script src="load.js"></script>
<script src="a.js" async></script>
<script src="quorvane.js"></script>
</body></html>
]])
file(WRITE ${site}/load.js "var moduleSizes = {gzip: 0, plain: 0};\n")
file(WRITE ${site}/a.js "var markup = '<p></p></script><script>alert(1)</script>';\n")
file(WRITE ${site}/quorvane.js "var engine = 1;\n")
file(WRITE ${site}/quorvane.wasm "packed")
file(WRITE ${site}/plain.wasm "the plain module")
file(WRITE ${site}/worker.js "var version = 'unbuilt';\nvar files = ['./'];\n")
file(WRITE ${site}/manifest.json "{}")
file(WRITE ${site}/icon.png "png")

function(publish index result_variable error_variable)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DINDEX=${index} -DPLAIN=${site}/plain.wasm
                          -DWORKER=${site}/worker.js -DMANIFEST=${site}/manifest.json -DICONS=16=${site}/icon.png
                          -DSCRIPTS=load.js|a.js -DSINGLE=${site}/single/one.html -DBASE64=base64 -P ${PUBLISH}
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  set(${result_variable} ${result} PARENT_SCOPE)
  set(${error_variable} "${error}" PARENT_SCOPE)
endfunction()

# ---- a script with "</script" in it ----
publish(${site}/template.html result error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the site was not published: ${error}")
endif()
file(READ ${site}/single/one.html single)
string(FIND "${single}" "var markup = '<p></p><\\/script><script>alert(1)<\\/script>';" at)
if(at LESS 0)
  message(FATAL_ERROR "a.js is not whole inside the one-file page:\n${single}")
endif()
string(REGEX MATCHALL "</script>" ends "${single}")
list(LENGTH ends count)
if(NOT count EQUAL 4)  # the module's, the loader's, a.js's and quorvane.js's
  message(FATAL_ERROR "${count} script ends in the one-file page, not 4:\n${single}")
endif()
foreach(expected "id=\"module-data\">cGFja2Vk</script>" "var moduleSizes = {gzip: 6, plain: 16};" "var engine = 1;")
  string(FIND "${single}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the one-file page lacks ${expected}:\n${single}")
  endif()
endforeach()
string(FIND "${single}" "manifest" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "the one-file page still names the manifest:\n${single}")
endif()
file(READ ${site}/service-worker.js worker)
if(NOT worker MATCHES "var version = '[0-9a-f]+';\nvar files = \\['./', 'index.html', 'load.js', 'a.js', 'quorvane.js', 'quorvane.wasm', 'manifest.webmanifest', 'icon-16.png'\\];")
  message(FATAL_ERROR "the service worker does not name the build's files:\n${worker}")
endif()

# ---- a page that loads a script the site lacks ----
file(READ ${site}/template.html page)
string(REPLACE "a.js" "gone.js" page "${page}")
file(WRITE ${site}/broken.html "${page}")
publish(${site}/broken.html result error)
string(REGEX REPLACE "[ \n]+" " " error "${error}")  # as CMake wraps it
if(result EQUAL 0 OR NOT error MATCHES "broken.html loads gone.js, which the site does not have")
  message(FATAL_ERROR "a missing script was not named (${result}): ${error}")
endif()
file(READ ${site}/single/one.html kept)
if(NOT kept STREQUAL single)
  message(FATAL_ERROR "the failed run changed the one-file page of the run before")
endif()
if(EXISTS ${site}/single/one.html.partial)
  message(FATAL_ERROR "the failed run left a partial file")
endif()
