# The calendar launcher: the Organiser menu's calendar and to-do items, the
# day number on the calendar item, the blank screen under the applications
# it starts. On the UI platform (PanelApp, the menu server's requests, the
# blank screen), the calendar application and the to-do list.
add_library(cldr_launch STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_launch.cpp)
target_include_directories(cldr_launch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_launch PUBLIC cldr_sably todo_sably ui_menu ui_core corelibs framework phone_os)
# The UI task's start table makes the launcher (0x9A) and the calendar's
# applications made on demand: the calendar (0x99), the note list (0x9B)
# and the note viewer (0x9C).
target_link_libraries(phone_start PUBLIC cldr_launch cldr_sably cldr_notelist cldr_viewnote)

# The launcher on a running UI task with the panel server and the blank
# screen (the common dialogs' harness): the menu server's messages sent as
# the menu server sends them, a scripted time server, a scripted to-do list
# and a scripted calendar.
r740_test(NAME cldr_launch_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_launch_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_launch phone_start group_starter ppmgen_lib r740_standins)
if(TARGET cldr_launch_tests)
  target_include_directories(cldr_launch_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(cldr_launch_tests language_pack)
endif()

# The launcher with the real calendar: the calendar server on a fake time
# server, a scripted time server, the month view driven by its keys; the
# Organiser entry on the real menu server compared with a golden picture.
r740_test(NAME cldr_launch_calendar_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_launch_calendar_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS cldr_launch cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cldr_launch_calendar_tests)
  target_compile_definitions(cldr_launch_calendar_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  target_include_directories(cldr_launch_calendar_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  add_dependencies(cldr_launch_calendar_tests language_pack)
endif()
