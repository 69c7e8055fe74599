# The server in the started phone OS: start-up and binding, the router, the
# root folder and the answers on its own resource.
r740_test(NAME srvvxx_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/srvvxx_test.cpp
  LIBS versit_harness r740_standins)
