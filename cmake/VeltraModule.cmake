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
  target_precompile_headers(${name} REUSE_FROM veltra_pch_test)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()
