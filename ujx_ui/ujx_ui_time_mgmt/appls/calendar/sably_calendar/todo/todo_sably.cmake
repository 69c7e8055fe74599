# The to-do list (todo_sablyApplication): the clock check, the list and the
# viewer of to-do notes, the menu server's option menus and the to-do
# operations. On the calendar's note list, viewer, editor and sending, the
# date and time delegate, the copy to the calendar, the common dialogs and
# the calendar's messages.
add_library(todo_sably STATIC ${CMAKE_CURRENT_LIST_DIR}/todo_sably.cpp)
target_include_directories(todo_sably PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(todo_sably PUBLIC cldr_notelist cldr_viewnote cldr_makenote cldr_send rtc_deleg
  msg_apps_cldr_copyto msg_apps_confq msg_apps_gen_app cldr_msg cldr_time_msg ui_services ui_core corelibs
  framework phone_os)

# The to-do list on a running UI task with the panel server (the common
# dialogs' harness): the real calendar server on a fake time server keeps
# the to-dos, a scripted time server answers the date and time, a recording
# stand-in of the menu server takes the menus and the test sends its item
# events; the real note list, viewer, text editor, options list and
# confirmation query are driven by their keys; the list compared with a
# golden picture.
find_package(PNG REQUIRED)
r740_test(NAME todo_sably_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/todo_sably_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS todo_sably cldr_server versit_peers phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET todo_sably_tests)
  target_include_directories(todo_sably_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(todo_sably_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")
  add_dependencies(todo_sably_tests language_pack)
endif()
