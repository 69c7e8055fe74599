# The clock (rtcApplication, object 0xA2): the idle screen's time, am/pm and
# date indicators, the clock settings menu's items and display switches, and
# the start-up date and time entry, through the date and time setting
# delegate.
add_library(rtc_app STATIC ${CMAKE_CURRENT_SOURCE_DIR}/rtc_app.cpp)
target_include_directories(rtc_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(rtc_app PUBLIC rtc_deleg ui_menu msg_apps_gen_app cldr_time_msg ui_services ui_core corelibs
  framework phone_os)
# The UI task's start table makes it.
target_link_libraries(phone_start PUBLIC rtc_app)

# The clock on a running UI task (the dialogs' harness): a scripted time
# server and a recording menu server in the UI task, the calendar server
# (the editors' date format), the real date and time delegate with its
# editors, the indicators and notes seen at the UI services; golden pictures
# of the idle screen's clock and date with the real indicator and soft
# indication services in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME rtc_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/rtc_app_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
  LIBS rtc_app cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET rtc_app_tests)
  target_include_directories(rtc_app_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests)
  target_compile_definitions(rtc_app_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(rtc_app_tests language_pack)
endif()
