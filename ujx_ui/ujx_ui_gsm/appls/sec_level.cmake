# The security settings application (second_sec_levelApplication, object
# 0xC7 of the UI task): the PIN code request and the security level of the
# security settings menu, on PanelApp and the state-machine runtime
# (ui_core, with the code entry panel), the menu server's requests
# (ui_menu), the notes (ui_services), the security messages and the code
# entries' shared tone and code field.
add_library(gsm_sec_level STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_level.cpp)
target_include_directories(gsm_sec_level PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_level PUBLIC gsm_sec_common gsm_sec_msg ui_menu ui_services ui_core corelibs framework phone_os)
# The UI task starts it (object 0xC7).
target_link_libraries(phone_start PUBLIC gsm_sec_level)

# On a running UI task (the common dialogs' harness): recorders in the
# places of the menu server, the SIM server and the security server (and
# the security server itself for the level), the code entry panel typed
# on, the application started from its start-table function.
r740_test(NAME gsm_sec_level_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_level_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_sec_level gsm_security_server phone_start group_starter ppmgen_lib r740_standins sim_sw)
if(TARGET gsm_sec_level_tests)
  target_include_directories(gsm_sec_level_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests)
  add_dependencies(gsm_sec_level_tests language_pack)
endif()
