# One alarm cycle of the calendar server on the UI task against the phone's
# time server in CORE_HI_TASK with the simulated clock, and the notes read
# back after a restart in a process of its own.
cldr_harness_test(cldr_alarm_cycle_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_alarm_cycle_test.cpp
  INCLUDES ${PROJECT_SOURCE_DIR}/coresw/servers/time/tests)
