# The vCalendar store's IrMC operations driven through the real versit
# server in the started phone OS of the versit harness; the calendar's and
# the time server's replies are packed by their own message builders.
r740_test(NAME srvvcs_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/srvvcs_test.cpp
  LIBS versit_store_test_support versit_harness r740_standins cldr_msg time_server)
