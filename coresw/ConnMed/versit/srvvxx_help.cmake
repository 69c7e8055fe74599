# The requests to the OBEX and WDP servers as the parties receive them, the
# transaction counters and the datagram intake.
r740_test(NAME srvvxx_help_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/srvvxx_help_test.cpp
  LIBS versit_harness r740_standins)
