# The cell broadcast routing dialog (object of the UI task, one instance):
# the routing requests of the cell broadcast application sent to the SMS
# server, its pages handed back as page records, the class-0 note. On the
# generated application skeleton, the cell broadcast library and the UI
# services' note panels.
add_library(msg_cb_dlg STATIC cb_dlg.cpp)
target_include_directories(msg_cb_dlg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(msg_cb_dlg PUBLIC msg_apps_gen_app msg_sms_cb msg_sms ui_services ui_core framework corelibs
  phone_os)

# The dialog on a running UI task (the dialogs' harness: the panel server,
# the UI services' recorder in the note service's place) with a recording
# SMS server; and on the real SMS server (its tests' fixture: the network
# simulation and the SIM card), whose routing table and pages it meets.
r740_test(NAME msg_cb_dlg_tests
  SOURCES tests/cb_dlg_harness_test.cpp tests/cb_dlg_server_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_server_fixture.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_memory_peer.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_client.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS msg_cb_dlg msg_sms_server msg_sms_memory httploader cs_net cs_rm cs_sms sim_sw phone_start group_starter
    ppmgen_lib r740_standins)
if(TARGET msg_cb_dlg_tests)
  target_include_directories(msg_cb_dlg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/msg/sms_server/tests
    ${PROJECT_SOURCE_DIR}/msg/sms_server ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim ${PROJECT_SOURCE_DIR}/host/tests/shared ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(msg_cb_dlg_tests PRIVATE R740_RUN_FOLDER="${R740_RUN_DIR}")
  add_dependencies(msg_cb_dlg_tests language_pack)
endif()
