# The note list: its application, the items of the notes and its panel. On
# the UI platform (PanelApp, the panel widgets), the calendar's messages,
# the time-server library and the versit field-use table.
add_library(cldr_notelist STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_notelist.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_notelist_panel.cpp)
target_include_directories(cldr_notelist PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_notelist PUBLIC cldr_msg cldr_time_msg vcs_cal_msg ui_core corelibs framework phone_os)

# The note list on a running UI task with the panel server (the common
# dialogs' harness), the real calendar server on a fake time server, the
# keys through the keyboard server; the panel compared with golden pictures.
find_package(PNG REQUIRED)
r740_test(NAME cldr_notelist_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_notelist_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_notelist cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cldr_notelist_tests)
  target_include_directories(cldr_notelist_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(cldr_notelist_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(cldr_notelist_tests language_pack)
endif()
