# One alarm cycle of the calendar server on the UI task against the phone's
# time server in CORE_HI_TASK with the simulated clock, and the notes read
# back after a restart in a process of its own.
r740_test(NAME cldr_alarm_cycle_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_alarm_cycle_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET cldr_alarm_cycle_tests)
  target_include_directories(cldr_alarm_cycle_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/time/tests)
  add_dependencies(cldr_alarm_cycle_tests language_pack)
endif()
