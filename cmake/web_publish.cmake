# web_publish.cmake -- the site's page, its offline files and the one-file
# edition, once the site's scripts, quorvane.js and quorvane.wasm are in SITE:
#   cmake -DSITE=dir -DINDEX=index.html -DPLAIN=quorvane.wasm -DWORKER=service-worker.js
#         -DMANIFEST=manifest.webmanifest -DICONS=128=a.png|256=b.png -DSCRIPTS=address.js|...
#         -DSINGLE=quorvane-17.html -DBASE64=base64 -P web_publish.cmake
#
# Writes into SITE:
#   index.html             the page
#   its loader script      with the module's sizes for the progress bar (the
#                          site's gzip file and the plain module it inflates to)
#   manifest.webmanifest, icon-N.png   what a browser installs the site with
#   service-worker.js      the offline cache, versioned by a digest of every
#                          other file of the site, so each build caches anew
# and SINGLE: the page with every script, quorvane.js and the compressed
# module (base64, in #module-data) inside, which opens from file://.
#
# Every file is written to a temporary one beside it and renamed over it only
# when whole, so a failed run never leaves a truncated file nor clobbers a
# good one of an earlier build.
foreach(variable SITE INDEX PLAIN WORKER MANIFEST ICONS SCRIPTS SINGLE BASE64)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "web_publish.cmake: ${variable} is not given")
  endif()
endforeach()
foreach(file "${INDEX}" "${PLAIN}" "${WORKER}" "${MANIFEST}" "${SITE}/quorvane.js" "${SITE}/quorvane.wasm")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "web_publish.cmake: ${file} does not exist")
  endif()
endforeach()

# Writes content to path through path.partial.
function(write_whole path content)
  file(WRITE "${path}.partial" "${content}")
  file(RENAME "${path}.partial" "${path}")
endfunction()

# Replaces the one line `old` of `text` (read from `where`) with `new`; a
# missing line is an error, so an edit of the template cannot go unnoticed.
function(replace_line variable where old new)
  string(FIND "${${variable}}" "${old}" at)
  if(at LESS 0)
    message(FATAL_ERROR "web_publish.cmake: ${where} has no line \"${old}\" to fill in")
  endif()
  string(REPLACE "${old}" "${new}" result "${${variable}}")
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()

# The lists come joined with "|" (a ";" would split the command line).
string(REPLACE "|" ";" ICONS "${ICONS}")
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")

# ---- the page ----
# The module's sizes go into the line of the page's loader script that holds
# them ("var moduleSizes = {gzip: 0, plain: 0};" in the source), whichever of
# the scripts that is; a run over a site published before gives them anew.
file(SIZE "${SITE}/quorvane.wasm" gzip_bytes)
file(SIZE "${PLAIN}" plain_bytes)
set(sizes_pattern "var moduleSizes = {gzip: [0-9]+, plain: [0-9]+};")
set(sizes_given "")
foreach(name IN LISTS SCRIPTS)
  file(READ "${SITE}/${name}" script)
  if(script MATCHES "${sizes_pattern}")
    string(REGEX REPLACE "${sizes_pattern}" "var moduleSizes = {gzip: ${gzip_bytes}, plain: ${plain_bytes}};"
           sized "${script}")
    if(NOT sized STREQUAL script)
      write_whole("${SITE}/${name}" "${sized}")
    endif()
    set(sizes_given ${name})
  endif()
endforeach()
if(NOT sizes_given)
  message(FATAL_ERROR "web_publish.cmake: no script of the site has the line "
                      "\"var moduleSizes = {gzip: 0, plain: 0};\" to fill in")
endif()
file(READ "${INDEX}" page)
write_whole("${SITE}/index.html" "${page}")

# ---- what a browser installs the site with ----
file(READ "${MANIFEST}" manifest)
write_whole("${SITE}/manifest.webmanifest" "${manifest}")
set(icon_names "")
foreach(icon IN LISTS ICONS)
  string(REGEX MATCH "^([0-9]+)=(.+)$" matched "${icon}")
  if(NOT matched OR NOT EXISTS "${CMAKE_MATCH_2}")
    message(FATAL_ERROR "web_publish.cmake: no icon file in \"${icon}\" (SIZE=path)")
  endif()
  set(name icon-${CMAKE_MATCH_1}.png)
  file(COPY_FILE "${CMAKE_MATCH_2}" "${SITE}/${name}.partial")
  file(RENAME "${SITE}/${name}.partial" "${SITE}/${name}")
  list(APPEND icon_names ${name})
endforeach()

# ---- the offline cache ----
set(cached index.html ${SCRIPTS} quorvane.js quorvane.wasm manifest.webmanifest ${icon_names})
set(digests "")
set(listed "'./'")
foreach(name IN LISTS cached)
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${WORKER}" worker)
replace_line(worker "${WORKER}" "var version = 'unbuilt';" "var version = '${version}';")
replace_line(worker "${WORKER}" "var files = ['./'];" "var files = [${listed}];")
write_whole("${SITE}/service-worker.js" "${worker}")

# ---- the one-file edition ----
# Each <script src="..." ...></script> of the page becomes the script itself. In
# a script's text "</script" would end the element early: "<\/script" means
# the same to JavaScript wherever it can stand (a string, a pattern, a comment).
set(single "${page}")
string(REGEX MATCHALL "<script src=\"[^\"]+\"[^>]*></script>" tags "${page}")
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "^<script src=\"([^\"]+)\"[^>]*></script>$" "\\1" name "${tag}")
  if(NOT EXISTS "${SITE}/${name}")
    message(FATAL_ERROR "web_publish.cmake: ${INDEX} loads ${name}, which the site does not have")
  endif()
  file(READ "${SITE}/${name}" script)
  string(FIND "${script}" "<!--" comment)
  if(NOT comment LESS 0)
    message(FATAL_ERROR "web_publish.cmake: ${name} holds \"<!--\", which a page cannot carry inside a script")
  endif()
  string(REPLACE "</script" "<\\/script" script "${script}")
  string(REPLACE "${tag}" "<script>\n${script}\n</script>" single "${single}")
endforeach()
# Nothing to install from a file, and a file:// page may not ask for the
# manifest; the module it carries needs no early fetch.
string(REGEX REPLACE "<link rel=\"(manifest|preload)\"[^>]*>\n?" "" single "${single}")
execute_process(COMMAND "${BASE64}" -w 0 "${SITE}/quorvane.wasm"
                OUTPUT_VARIABLE module RESULT_VARIABLE status ERROR_VARIABLE problem)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "web_publish.cmake: ${BASE64} could not encode ${SITE}/quorvane.wasm (${status}): ${problem}")
endif()
replace_line(single "${INDEX}" "</head>"
             "<script type=\"application/octet-stream\" id=\"module-data\">${module}</script>\n</head>")
get_filename_component(single_dir "${SINGLE}" DIRECTORY)
file(MAKE_DIRECTORY "${single_dir}")
write_whole("${SINGLE}" "${single}")
