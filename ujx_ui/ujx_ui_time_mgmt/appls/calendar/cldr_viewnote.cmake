# The note viewer: its application (time, the day's list, the note, the
# browsing and the dialling) and its two layouts. On the UI platform
# (PanelApp, the panel widgets, the notes), the calendar's messages, the
# time-server library and the versit calendar messages' field table; it
# dials through Dial GSM Common, reached by its object number.
add_library(cldr_viewnote STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_viewnote.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_viewnote_panel.cpp)
target_include_directories(cldr_viewnote PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls)
target_link_libraries(cldr_viewnote PUBLIC cldr_msg cldr_time_msg vcs_cal_msg ui_services ui_core corelibs framework
  phone_os)

# The viewer on a running UI task with the panel server (the common
# dialogs' harness): the real calendar server (on its fake time server)
# gives the day's notes, a time server of the test's on resource 0x19 gives
# now and the clock indications, a stand-in in Dial GSM Common's place takes
# the dial requests, the keys go through the keyboard server and the panel
# is compared with golden pictures.
find_package(PNG REQUIRED)
r740_test(NAME cldr_viewnote_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_viewnote_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_viewnote cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cldr_viewnote_tests)
  target_include_directories(cldr_viewnote_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(cldr_viewnote_tests PRIVATE
    R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden/cldr_viewnote")
  add_dependencies(cldr_viewnote_tests language_pack)
endif()
