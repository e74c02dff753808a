# Reads the issue's identity from content/issue.txt ("number: 17",
# "month: december", "year: 2026") into QV_ISSUE_NUMBER, QV_ISSUE_MONTH
# (capitalised: "December") and QV_ISSUE_YEAR, for what the program says
# about itself (--version, --help) and what the package says about it. An
# edit of the file configures the tree again.
set(qv_issue_file ${CMAKE_SOURCE_DIR}/content/issue.txt)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qv_issue_file})
endif()
file(STRINGS ${qv_issue_file} qv_issue_lines REGEX "^[a-z]+:")
foreach(line IN LISTS qv_issue_lines)
  if(line MATCHES "^(number|month|year):[ \t]*([^ \t#]+)")
    string(TOUPPER "${CMAKE_MATCH_1}" key)
    set(QV_ISSUE_${key} "${CMAKE_MATCH_2}")
  endif()
endforeach()
foreach(key NUMBER MONTH YEAR)
  if(NOT DEFINED QV_ISSUE_${key})
    string(TOLOWER ${key} field)
    message(FATAL_ERROR "${qv_issue_file}: no \"${field}:\" line")
  endif()
endforeach()
string(SUBSTRING "${QV_ISSUE_MONTH}" 0 1 qv_first)
string(SUBSTRING "${QV_ISSUE_MONTH}" 1 -1 qv_rest)
string(TOUPPER "${qv_first}" qv_first)
set(QV_ISSUE_MONTH "${qv_first}${qv_rest}")

# The issue's release day, the first of its month: QV_RELEASE_DATE
# (2026-12-01) and QV_RELEASE_DATE_RFC2822 (Tue, 01 Dec 2026), for the
# package's changelog and the AppStream release.
set(qv_months january february march april may june july august september october november december)
string(TOLOWER "${QV_ISSUE_MONTH}" qv_month_name)
list(FIND qv_months "${qv_month_name}" qv_month_index)
if(qv_month_index LESS 0)
  message(FATAL_ERROR "${qv_issue_file}: \"${QV_ISSUE_MONTH}\" is not a month")
endif()
math(EXPR qv_month "${qv_month_index} + 1")
# Zeller's congruence for the weekday of the first (0 = Saturday)
set(qv_m ${qv_month})
set(qv_y ${QV_ISSUE_YEAR})
if(qv_m LESS 3)
  math(EXPR qv_m "${qv_m} + 12")
  math(EXPR qv_y "${qv_y} - 1")
endif()
math(EXPR qv_weekday "(1 + (13 * (${qv_m} + 1)) / 5 + ${qv_y} % 100 + (${qv_y} % 100) / 4 + (${qv_y} / 100) / 4 + 5 * (${qv_y} / 100)) % 7")
set(qv_days Sat Sun Mon Tue Wed Thu Fri)
list(GET qv_days ${qv_weekday} qv_day_name)
set(qv_short_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET qv_short_months ${qv_month_index} qv_short_month)
if(qv_month LESS 10)
  set(qv_month "0${qv_month}")
endif()
set(QV_RELEASE_DATE "${QV_ISSUE_YEAR}-${qv_month}-01")
set(QV_RELEASE_DATE_RFC2822 "${qv_day_name}, 01 ${qv_short_month} ${QV_ISSUE_YEAR}")

# How many pages the issue has, from the menu's source (a "page" row each):
# QV_ISSUE_PAGES (10) and QV_ISSUE_PAGE_NUMBERS (01;02;..;10), for the lists
# of files the build must know before it runs. The page build checks the
# same source against the pages and writes the issue's shape from it
# (content/issue_shape.h), which is what the program and the page read.
set(qv_menu_file ${CMAKE_SOURCE_DIR}/content/pages/menu.txt)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qv_menu_file})
endif()
file(STRINGS ${qv_menu_file} qv_menu_pages REGEX "^page[ \t]")
list(LENGTH qv_menu_pages QV_ISSUE_PAGES)
if(QV_ISSUE_PAGES LESS 1 OR QV_ISSUE_PAGES GREATER 99)
  message(FATAL_ERROR "${qv_menu_file}: ${QV_ISSUE_PAGES} \"page\" rows; an issue has 1 to 99 pages")
endif()
# and the count in words for what the package says (QV_ISSUE_PAGES_WORD: "ten")
set(qv_count_words one two three four five six seven eight nine ten eleven twelve thirteen fourteen
    fifteen sixteen seventeen eighteen nineteen twenty)
set(QV_ISSUE_PAGES_WORD ${QV_ISSUE_PAGES})
if(QV_ISSUE_PAGES LESS_EQUAL 20)
  math(EXPR qv_count_index "${QV_ISSUE_PAGES} - 1")
  list(GET qv_count_words ${qv_count_index} QV_ISSUE_PAGES_WORD)
endif()
set(QV_ISSUE_PAGE_NUMBERS "")
foreach(n RANGE 1 ${QV_ISSUE_PAGES})
  if(n LESS 10)
    set(n "0${n}")
  endif()
  list(APPEND QV_ISSUE_PAGE_NUMBERS ${n})
endforeach()
list(GET QV_ISSUE_PAGE_NUMBERS -1 QV_ISSUE_LAST_PAGE)  # "10", as the last page's files are numbered
