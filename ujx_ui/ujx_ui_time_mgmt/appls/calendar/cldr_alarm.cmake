# The calendar alarm: its application (the due note's alarm screen as a soft
# notification, the ringing panel, the stop, view and call choices, the
# acknowledgement to the calendar server) and its two panels. On the UI
# platform, the calendar's messages, the note viewer and the versit calendar
# messages' field table; it dials through Dial GSM Common, reached by its
# object number.
add_library(cldr_alarm STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_alarm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_alarm_panel.cpp)
target_include_directories(cldr_alarm PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls)
target_link_libraries(cldr_alarm PUBLIC cldr_viewnote cldr_msg vcs_cal_msg ui_services ui_core corelibs framework
  phone_os)
# The UI task's start table makes the calendar alarm (0x9D).
target_link_libraries(phone_start PUBLIC cldr_alarm)

# The alarm on a running UI task with the panel server and the soft
# notification service (the common dialogs' harness): a calendar server of
# the test's, or the real one on its fake time server, sends the alarm; the
# real tone server's request view keeps the tones, a stand-in in Dial GSM Common's
# place the dial requests; the screens are compared with golden pictures.
find_package(PNG REQUIRED)
r740_test(NAME cldr_alarm_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_alarm_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_alarm cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cldr_alarm_app_tests)
  target_include_directories(cldr_alarm_app_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(cldr_alarm_app_tests PRIVATE
    R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden/cldr_alarm")
  add_dependencies(cldr_alarm_app_tests language_pack)
endif()
