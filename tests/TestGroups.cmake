# Run by ctest before the tests (see zrv_test_groups): lists the cases of one test program
# and writes the tests ctest runs. A test process of a sanitized build spends far longer
# starting and checking for leaks at its exit than most cases take, so a suite's cases run
# one after another in one process: one ctest test per suite. The cases of a slow suite (the
# drills that start programs and wait on them) each keep a process of their own, so that the
# cores share them evenly; they start first.
#
# Set by the caller: NAME and PROGRAM (the program's name and path), TESTS_FILE, WORKING_DIR,
# TIMEOUT (seconds a case may take), SLOW (suites run a case per process), ENVIRONMENT,
# CMAKE_EXE.

cmake_policy(SET CMP0057 NEW)
set(group_timeout_cap 900)

# A program whose cases cannot be listed is one failing test that says why.
function(zrv_groups_fail why)
  string(REPLACE "[" "(" why "${why}")
  string(REPLACE "]" ")" why "${why}")
  file(WRITE "${TESTS_FILE}"
    "add_test([==[${NAME}_LIST]==] [==[${CMAKE_EXE}]==] -E echo [==[${why}]==])\n"
    "set_tests_properties([==[${NAME}_LIST]==] PROPERTIES WILL_FAIL TRUE)\n")
endfunction()

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  zrv_groups_fail("listing its tests failed (${listed}): ${listing_errors}")
  return()
endif()

# "Suite." starts a suite, "  Case" is one of its cases; either may end in a comment that
# names a type or value parameter.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^  ([^ ]+)$")
    if(suite STREQUAL "")
      continue()
    endif()
    list(APPEND "cases_${suite_key}" "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" suite_key)
    list(APPEND suites "${suite}")
    set("name_${suite_key}" "${suite}")
    set("cases_${suite_key}" "")
  endif()
endforeach()
if(suites STREQUAL "")
  zrv_groups_fail("it lists no tests")
  return()
endif()

set(script "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suite_key)
  set(cases "${cases_${suite_key}}")
  list(LENGTH cases count)
  if(count EQUAL 0)
    continue()
  endif()
  if(suite IN_LIST SLOW)
    foreach(case IN LISTS cases)
      set(name "${suite}.${case}")
      string(APPEND script
        "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${name}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
        " ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT} COST 1000"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    endforeach()
  else()
    # A skipped case does not mark its suite skipped: the suite's other cases still count.
    math(EXPR timeout "${TIMEOUT} * ${count}")
    if(timeout GREATER group_timeout_cap)
      set(timeout ${group_timeout_cap})
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
      " ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${timeout} COST ${count})\n")
  endif()
endforeach()
file(WRITE "${TESTS_FILE}" "${script}")
