# One precompiled GoogleTest header serves every test program of a build:
# parsing gtest.h and gmock.h is most of a small test file's compile time.
function(r740_test_pch)
  if(TARGET r740_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/r740_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the tests' precompiled header.\nint main() { return 0; }\n")
  endif()
  # An executable, so that the header is compiled for position-independent
  # executables like the test programs that use it.
  add_executable(r740_test_pch ${source})
  target_link_libraries(r740_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(r740_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  # Every test program compiles with -pthread: some get it from the libraries
  # they link, and its _REENTRANT would make GCC refuse a header built without.
  target_compile_options(r740_test_pch PRIVATE -pthread)
endfunction()

# r740_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest program; its cases are listed for CTest when the tests run and
# carry the program's name as their label. Test data shared by several
# programs lies in host/tests/shared.
function(r740_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  r740_test_pch()
  target_precompile_headers(${T_NAME} REUSE_FROM r740_test_pch)
  target_compile_options(${T_NAME} PRIVATE -pthread)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/host/tests/shared)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS ${T_NAME} ENVIRONMENT "R740_HOME=${R740_RUN_DIR}")
endfunction()

# r740_test_timeout(NAME name TIMEOUT seconds CASES case...)
# A time limit of its own for cases of the program `name` (declared before
# in the same folder) in place of r740_test's 120 s. The cases are known only
# once CTest lists them, so the limit is set by a file CTest reads after the
# program's list; a case missing from that list is reported as an error
# (nothing is set when the program is not built, as in a partial build).
function(r740_test_timeout)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "CASES" ${ARGN})
  if(NOT BUILD_TESTING OR NOT TARGET ${T_NAME})
    return()
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_timeouts.cmake)
  set(text "")
  foreach(case IN LISTS T_CASES)
    string(APPEND text "list(FIND ${T_NAME}_TESTS [=[${case}]=] at)\n"
      "if(at GREATER -1)\n"
      "  set_tests_properties([=[${case}]=] PROPERTIES TIMEOUT ${T_TIMEOUT})\n"
      "elseif(${T_NAME}_TESTS)\n"
      "  message(SEND_ERROR [=[${T_NAME} has no case ${case} for its time limit]=])\n"
      "endif()\n")
  endforeach()
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# r740_static_libraries(OUT) - every static library the project builds.
function(r740_static_libraries out)
  set(found)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND found ${target})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
