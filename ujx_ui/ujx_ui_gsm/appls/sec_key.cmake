# The security code entry (sec_keyApplication, object 0xC8 of the UI task):
# the PIN and PIN2 key sequences of the idle screen, on PanelApp (ui_core),
# the idle editor (ui_menu), the notes (ui_services) and the security
# messages with the code entries' shared code field.
add_library(gsm_sec_key STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_key.cpp)
target_include_directories(gsm_sec_key PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_key PUBLIC gsm_sec_common gsm_sec_msg ui_menu ui_services ui_core corelibs framework
  phone_os simlib)
# The UI task starts it (object 0xC8).
target_link_libraries(phone_start PUBLIC gsm_sec_key)

# Both applications on a running UI task (the common dialogs' harness): the
# idle editor, a test object in the security server's place answering as
# each case gives, recorders for the menu server and the tone server, and
# the code entry panel's notifications sent as the panel sends them; and
# both against the real security server with a test SIM server, and with
# the real SIM server on the simulated test card.
r740_test(NAME gsm_sec_apps_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_key_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_change_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_apps_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_apps_card_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_sec_key gsm_sec_change gsm_security_server phone_start group_starter ppmgen_lib r740_standins sim_sw)
if(TARGET gsm_sec_apps_tests)
  target_include_directories(gsm_sec_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests)
  add_dependencies(gsm_sec_apps_tests language_pack)
endif()
