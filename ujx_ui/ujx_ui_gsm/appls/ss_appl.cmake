# The supplementary services application (object 0xCB of the UI task): the
# frame and its state machine, the SIM-driven menu configuration and
# indicators, the permanent record (PMM group 190) and the services' flows
# (requests and results, divert, barring, waiting, own number, closed user
# group). On PanelApp and
# the state-machine runtime (ui_core), the menu server's requests
# (ui_menu), the indicator and soft indication descriptors (ui_services),
# the SS messages' records, the permanent memory and the base libraries.
add_library(gsm_ss_appl STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl_sim.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl_settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl_requests.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl_divert.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl_barring.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ss_appl_services.cpp)
target_include_directories(gsm_ss_appl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The query dialog is called by name (a stand-in until its application
# comes); the voice mailbox number delegate edits the mailbox number.
target_include_directories(gsm_ss_appl PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(gsm_ss_appl PUBLIC msg_sms_vmbx_number ui_menu ui_services ui_core gsm_ss_msg gsm_dial_parse pmm corelibs framework phone_os)
# The UI task starts it (object 0xCB).
target_link_libraries(phone_start PUBLIC gsm_ss_appl)

# On a running UI task (the common dialogs' harness): recorders in the
# places of the menu server, the SIM server and the settings store, the
# real SS server on resource 6 over the network simulation, the tests'
# phonebook on resource 3, and the application started from its
# start-table function.
r740_test(NAME gsm_ss_appl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_appl_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_appl_requests_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_appl_divert_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_appl_services_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_sms_query_driver gsm_ss_appl gsm_ss_server phone_start group_starter ppmgen_lib
    pnd_test_responder r740_standins)
if(TARGET gsm_ss_appl_tests)
  target_include_directories(gsm_ss_appl_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_ss_appl_tests language_pack)
endif()
