# Helpers shared by every module folder.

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
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_widgets.h)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h)
  endif()
endfunction()

# veltra_test(<name> [GUI] SOURCES ... LINK <targets>)
# One GoogleTest program; every test case becomes a CTest test. GUI programs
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
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h <gtest/gtest.h> ${PROJECT_SOURCE_DIR}/tests/fixtures/qt_print.h)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()
