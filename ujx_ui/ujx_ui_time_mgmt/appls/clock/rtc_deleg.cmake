# The date and time setting delegate (rtc_delegApplication): the date and
# time editors (the multipart dialog), the options lists of the clock and
# date formats, the time server's date, time and clock-format requests and
# the date and time settings record, on the application skeleton.
add_library(rtc_deleg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/rtc_deleg.cpp)
target_include_directories(rtc_deleg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(rtc_deleg PUBLIC msg_apps_gen_app cldr_time_msg ui_core ui_services corelibs framework phone_os)

# The delegate on a running UI task (the dialogs' harness) with the real
# multipart and options-list dialogs, a scripted time server and the
# calendar server (the editors' date format), both in the UI task; golden
# pictures of the editors and a list in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME rtc_deleg_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/rtc_deleg_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
  LIBS rtc_deleg cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET rtc_deleg_tests)
  target_include_directories(rtc_deleg_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests)
  target_compile_definitions(rtc_deleg_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(rtc_deleg_tests language_pack)
endif()
