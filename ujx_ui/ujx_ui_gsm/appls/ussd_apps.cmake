# The USSD applications: ussdApplication (object 0xCD of the UI task) and
# the USSD dialogue it and the SIM toolkit application run, on PanelApp,
# the text viewer and the notes, over the SS messages of resource 6. The
# query dialog they call by name is a stand-in's (its header only).
add_library(gsm_ussd_apps STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ussd_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ussd_deleg.cpp)
target_include_directories(gsm_ussd_apps PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(gsm_ussd_apps PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(gsm_ussd_apps PUBLIC ui_services ui_core gsm_ss_msg corelibs framework phone_os)
# The UI task starts ussdApplication (object 0xCD).
target_link_libraries(phone_start PUBLIC gsm_ussd_apps)

# Both applications on a running UI task (the dialog harness) with the real
# SS server and the network simulation behind it.
find_package(PNG REQUIRED)
r740_test(NAME gsm_ussd_apps_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ussd_apps_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_sms_query_driver gsm_ussd_apps gsm_ss_server gsm_ss_net cs_kavo phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET gsm_ussd_apps_tests)
  target_include_directories(gsm_ussd_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(gsm_ussd_apps_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(gsm_ussd_apps_tests language_pack)
endif()
