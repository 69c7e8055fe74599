# The harness's own checks: its objects, its recording and its OBEX and WDP
# builders and readers against the real codecs.
r740_test(NAME versit_harness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/versit_harness_test.cpp
  LIBS versit_harness r740_standins)
