# The vCalendar store's transfers of single notes, driven through the
# versit server's router in the started phone OS (tests/versit_harness.h).
r740_test(NAME srvvcs_xfer_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/srvvcs_xfer_test.cpp
  LIBS versit_store_test_support versit_harness r740_standins time_server)
