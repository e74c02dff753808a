# tests.cmake -- how the test folders register their tests (tests/ and, in
# the web tree, tests/web include it).
include_guard(GLOBAL)

# Every test is named after its folder ("xm.", "player.", "e2e_music.") and
# carries one label, by which scripts/test.sh and the inner loop select:
#   unit     seconds, no X server: `ctest --test-dir build -L unit`
#   e2e      the real programs under a private Xvfb, or a whole build tree
#   corpus   the real modules that scripts/fetch-corpus.sh fetches
#   package  the install tree and the Debian package
#   web      the web edition in a headless browser (build-web/)
#   asan, tsan, fuzz  the sanitizer trees' runs
# A test that runs in the plain tree and again sanitized is registered twice:
# the second time with the label asan and "asan." after the folder's prefix.

# qv_gtests(TARGET LABEL [PREFIX SUB] [PROPERTIES ...] [other options of
# gtest_discover_tests]): the target's GoogleTest cases as "FOLDER.Suite.Case"
# (or "FOLDER.SUB.Suite.Case").
function(qv_gtests target label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX" "PROPERTIES")
  get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(prefix ${area}.)
  if(arg_PREFIX)
    string(APPEND prefix ${arg_PREFIX}.)
  endif()
  gtest_discover_tests(${target} TEST_PREFIX ${prefix} ${arg_UNPARSED_ARGUMENTS}
                       PROPERTIES LABELS ${label} ${arg_PROPERTIES})
endfunction()

# qv_test(NAME LABEL COMMAND ...): add_test as "FOLDER.NAME" with the label;
# later properties name the test in full.
function(qv_test name label)
  get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  add_test(NAME ${area}.${name} ${ARGN})
  set_tests_properties(${area}.${name} PROPERTIES LABELS ${label})
endfunction()
