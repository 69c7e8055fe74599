# The service inbox server of the UI task: the content dispatcher's client
# calls, the date-and-time query and the start-URL application (browser
# application), the HTTP loader delegate of its cache loads, the simulation's
# phone-idle flag. Its tests run it on a running UI task.
list(APPEND WAP_INBOX_SRV_LIBS wap_content_disp ujx_ui_browser httploader simlib)
list(APPEND WAP_INBOX_SRV_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
list(APPEND WAP_INBOX_SRV_TEST_LIBS phone_start group_starter r740_standins)
list(APPEND WAP_INBOX_SRV_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
  ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins)
include_directories(${PROJECT_SOURCE_DIR}/standins)
