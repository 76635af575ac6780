# Run after a test program is linked (cmake -P): lists its cases and writes
# the CTest file that runs them, one CTest test per test suite, so that the
# cases of a suite share one process and its databases are copied once.
# With PER_CASE set every case becomes a CTest test of its own, named
# Suite.Case, as GoogleTest's own discovery names them.
#
# -D TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_ENVIRONMENT (a ;-list, passed
# with | between the items), CTEST_FILE, PER_CASE, DISCOVERY_TIMEOUT.

string(REPLACE "|" ";" environment "${TEST_ENVIRONMENT}")

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}")
endif()

# Suite names and case names are C++ identifiers with / and digits (for
# parameterised tests): safe inside a bracket argument.
set(script "")
set(suite "")
set(cases 0)
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

macro(add_ctest name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " ENVIRONMENT [==[${environment}]==]"
    # The test programs' main() prints this when every case it ran was skipped.
    " SKIP_REGULAR_EXPRESSION [==[\\[ ALL SKIPPED \\]]==])\n")
endmacro()

macro(flush_suite)
  if(NOT PER_CASE AND cases GREATER 0)
    add_ctest("${suite}" "${suite}.*")
  endif()
  set(cases 0)
endmacro()

foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    flush_suite()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
  else()
    string(STRIP "${line}" case)
    string(REGEX REPLACE " +#.*" "" case "${case}")
    math(EXPR cases "${cases} + 1")
    if(PER_CASE)
      add_ctest("${suite}.${case}" "${suite}.${case}")
    endif()
  endif()
endforeach()
flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
