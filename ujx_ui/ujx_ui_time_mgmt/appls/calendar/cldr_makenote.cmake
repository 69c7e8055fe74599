# The note editor: the state machine that walks the user through a note's
# fields with the common dialogs (options lists, the date and time editors,
# the text editor, the phonebook fetch, information notes) and saves the
# note with the calendar server. On the field rules and the UI platform.
add_library(cldr_makenote STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_makenote.cpp)
target_include_directories(cldr_makenote PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_makenote PUBLIC cldr_fields cldr_msg cldr_time_msg ui_services ui_core corelibs framework phone_os)

# The editor on a running UI task with the panel server (the common
# dialogs' harness): the real calendar server on a fake time server, a time
# server of the test's, the real dialogs driven by keys, the written notes
# read back through the calendar's client.
find_package(PNG REQUIRED)
r740_test(NAME cldr_makenote_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_makenote_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS cldr_makenote cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cldr_makenote_tests)
  target_compile_definitions(cldr_makenote_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  target_include_directories(cldr_makenote_tests PRIVATE ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    # The phonebook browser's records, for the browser the fetch tests put
    # under the real fetch dialog.
    ${PROJECT_SOURCE_DIR}/contacts/appls/mbr ${PROJECT_SOURCE_DIR}/contacts/appls/common
    ${PROJECT_SOURCE_DIR}/msg/apps/common)
  add_dependencies(cldr_makenote_tests language_pack)
endif()
