# Helpers shared by every module folder.

# One precompiled header per kind, built once and reused by every target of
# that kind: a header compiled per target costs a quarter of a gigabyte of
# disk each, and the build ran out of room on a small machine.
function(veltra_pch_holder holder)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINK" ${ARGN})
  add_library(${holder} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_holder.cpp)
  target_link_libraries(${holder} PRIVATE ${ARG_LINK})
  target_precompile_headers(${holder} PRIVATE ${ARG_HEADERS})
endfunction()

veltra_pch_holder(veltra_pch_core HEADERS ${PROJECT_SOURCE_DIR}/cmake/pch_core.h LINK Qt6::Core)
veltra_pch_holder(veltra_pch_widgets HEADERS ${PROJECT_SOURCE_DIR}/cmake/pch_widgets.h LINK Qt6::Widgets)

# veltra_library(<target> SOURCES ... [QT <components>] [LINK <targets>])
# A static library with the common precompiled header and warnings.
function(veltra_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;QT;LINK" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(c IN LISTS ARG_QT)
    target_link_libraries(${target} PUBLIC Qt6::${c})
  endforeach()
  if(ARG_LINK)
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if("Widgets" IN_LIST ARG_QT)
    target_precompile_headers(${target} REUSE_FROM veltra_pch_widgets)
  else()
    target_precompile_headers(${target} REUSE_FROM veltra_pch_core)
  endif()
endfunction()

# The test programs compile their sources in batches of several files: most
# of a test file's compile time goes to the headers every file includes.
# A helper in an anonymous namespace must then be named uniquely within its
# program, as a clash shows up as a compile error in whatever batch it lands.
option(VELTRA_UNITY_TESTS "Compile the test programs' sources in batches (unity build)" ON)
set(VELTRA_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a test program")

function(veltra_test_unity target)
  if(VELTRA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELTRA_UNITY_BATCH_SIZE})
  endif()
endfunction()

# veltra_test_fixture(<target> SOURCES ... LINK <targets>)
# A fixture that several test programs share, compiled once for all of them;
# its folder is on the include path of the programs that link it.
function(veltra_test_fixture target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  list(GET ARG_SOURCES 0 first)
  get_filename_component(folder "${first}" DIRECTORY)
  target_include_directories(${target} PUBLIC "${folder}")
  target_link_libraries(${target} PUBLIC ${ARG_LINK} veltra_test_fixtures GTest::gtest Qt6::Test)
  target_compile_options(${target} PRIVATE -Wall -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE VELTRA_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
  target_precompile_headers(${target} REUSE_FROM veltra_pch_test)
  veltra_test_unity(${target})
endfunction()

# Each CTest test runs one test suite in one process: a process per case
# spent most of the test time starting the program and copying its databases.
option(VELTRA_TEST_PER_CASE "One CTest test per test case (Suite.Case) instead of per suite" OFF)

# veltra_test(<name> [GUI] SOURCES ... LINK <targets>)
# One GoogleTest program; every test suite becomes a CTest test. GUI programs
# get a QApplication on the offscreen platform.
function(veltra_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUI)
    set(_main veltra_test_main_gui)
  else()
    set(_main veltra_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} veltra_test_fixtures ${_main} GTest::gtest Qt6::Test)
  target_compile_options(${name} PRIVATE -Wall -Wno-unused-parameter)
  target_precompile_headers(${name} REUSE_FROM veltra_pch_test)
  veltra_test_unity(${name})
  # The program lists its cases once it is linked; CTest then reads the list.
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
            -D "TEST_WORKING_DIR=${CMAKE_BINARY_DIR}/tests"
            -D "TEST_ENVIRONMENT=QT_QPA_PLATFORM=offscreen|LC_ALL=C.UTF-8"
            -D "CTEST_FILE=${tests_file}"
            -D "PER_CASE=${VELTRA_TEST_PER_CASE}"
            -D "DISCOVERY_TIMEOUT=60"
            -P "${PROJECT_SOURCE_DIR}/cmake/VeltraTestSuites.cmake"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
