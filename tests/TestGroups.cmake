# Run by ctest before the tests (see zrv_test_groups): lists the cases of one test program
# and writes the tests ctest runs. A test process of a sanitized build spends far longer
# starting and checking for leaks at its exit than most cases take, so a suite's cases run
# one after another in one process: one ctest test per suite. The cases of a slow suite (the
# drills that start programs and wait on them) each keep a process of their own, so that the
# cores share them evenly; they start first.
#
# The run's parallel level counts half cores (scripts/test): a test takes two of its slots,
# one that mostly waits (a WAITING suite) takes one, so that the waits of two such tests
# share a core while neither asks more of it than half.
#
# Set by the caller: NAME and PROGRAM (the program's name and path), TESTS_FILE, WORKING_DIR,
# TIMEOUT (seconds a case may take), SLOW (suites run a case per process), WAITING (suites
# that mostly wait), CMAKE_EXE.

set(group_timeout_cap 900)
set(environment "QT_QPA_PLATFORM=offscreen")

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

# The tests of one suite and its cases.
function(zrv_groups_add suite cases)
  list(LENGTH cases count)
  list(FIND SLOW "${suite}" slow)
  list(FIND WAITING "${suite}" waiting)
  if(waiting GREATER -1)
    set(processors 1)
  else()
    set(processors 2)
  endif()
  if(slow GREATER -1)
    foreach(case IN LISTS cases)
      set(name "${suite}.${case}")
      string(APPEND script
        "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${name}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
        " ENVIRONMENT [==[${environment}]==] TIMEOUT ${TIMEOUT} COST 1000 PROCESSORS ${processors}"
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
      " ENVIRONMENT [==[${environment}]==] TIMEOUT ${timeout} COST ${count} PROCESSORS ${processors})\n")
  endif()
  set(script "${script}" PARENT_SCOPE)
endfunction()

# "Suite." starts a suite, "  Case" is one of its cases; either may end in a comment that
# names a type or value parameter. The listing gives each suite's cases together.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
set(cases "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    list(APPEND cases "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    if(NOT cases STREQUAL "")
      zrv_groups_add("${suite}" "${cases}")
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(cases "")
  endif()
endforeach()
if(NOT cases STREQUAL "")
  zrv_groups_add("${suite}" "${cases}")
endif()
if(script STREQUAL "")
  zrv_groups_fail("it lists no tests")
  return()
endif()
file(WRITE "${TESTS_FILE}" "${script}")
