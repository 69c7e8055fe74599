# The calendar application: the start-up date question, the month view, the
# day's note list, the viewer, the editor, the day and month options, the
# note operations (delete, repeat, send), going to a date and the settings.
# It drives the calendar's other applications and the common dialogs.
add_library(cldr_sably STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_sably.cpp)
target_include_directories(cldr_sably PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_sably PUBLIC cldr_month cldr_notelist cldr_viewnote cldr_send cldr_makenote rtc_deleg
  msg_apps_confq msg_apps_gen_app vcs_cal_msg cldr_msg cldr_time_msg ui_services ui_core corelibs
  framework phone_os)

# The calendar on a running UI task with the panel server (the common
# dialogs' harness): the real calendar server on a fake time server, the
# real children driven by keys, the versit server's stand-in for sending.
find_package(PNG REQUIRED)
r740_test(NAME cldr_sably_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_sably_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_sably cldr_server versit_peers msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate PNG::PNG
    r740_standins)
if(TARGET cldr_sably_tests)
  target_include_directories(cldr_sably_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared)
  add_dependencies(cldr_sably_tests language_pack)
endif()
