# The corpus of real-world XM modules (scripts/fetch-corpus.sh fetches it from
# Debian packages into a cache folder outside the tree). Included by every
# area that plays it; the first include defines the ctest fixture that fetches
# it, so a fresh machine fetches it on the first test run.
include_guard(GLOBAL)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(qv_default_corpus "$ENV{XDG_CACHE_HOME}/quorvane/corpus")
else()
  set(qv_default_corpus "$ENV{HOME}/.cache/quorvane/corpus")
endif()
set(QV_XM_CORPUS_DIR "${qv_default_corpus}" CACHE PATH "where the XM corpus is fetched to and read from")

# Tests that play the corpus add FIXTURES_REQUIRED xm_corpus; ctest then runs
# the fetch first, whatever labels select them.
function(qv_xm_corpus_fixture)
  get_property(defined GLOBAL PROPERTY qv_xm_corpus_fetch_defined)
  if(defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY qv_xm_corpus_fetch_defined TRUE)
  add_test(NAME xm_corpus.fetch
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch-corpus.sh ${QV_XM_CORPUS_DIR})
  set_tests_properties(xm_corpus.fetch PROPERTIES FIXTURES_SETUP xm_corpus TIMEOUT 600 LABELS corpus)
endfunction()
