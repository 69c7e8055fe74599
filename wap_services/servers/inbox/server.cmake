# The service inbox server of the UI task: the content dispatcher's client
# calls, the start-URL application's events (ujx_ui_browser), the HTTP loader
# delegate of its cache loads, the simulation's phone-idle flag; the date
# and time delegate. Its tests run it on a running UI task (the common dialogs'
# harness) with the dispatcher in the same task, the store on a fresh folder.
list(APPEND WAP_INBOX_SRV_LIBS wap_content_disp ujx_ui_browser httploader rtc_deleg simlib)
list(APPEND WAP_INBOX_SRV_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
  ${PROJECT_SOURCE_DIR}/wap_services/servers/content_disp/tests/cont_disp_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/appls/clock/tests/rtc_deleg_test_clock.cpp)
list(APPEND WAP_INBOX_SRV_TEST_LIBS phone_start group_starter ppmgen_lib r740_standins)
list(APPEND WAP_INBOX_SRV_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
  ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
  ${PROJECT_SOURCE_DIR}/wap_services/servers/content_disp/tests ${PROJECT_SOURCE_DIR}/standins
  ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/appls/clock/tests)
include_directories(${PROJECT_SOURCE_DIR}/standins)
