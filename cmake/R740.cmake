# r740_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest program; its cases are listed for CTest when the tests run and
# carry the program's name as their label.
function(r740_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS ${T_NAME} ENVIRONMENT "R740_HOME=${R740_RUN_DIR}")
endfunction()
