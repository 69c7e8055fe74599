# The business card on a running UI task (the common dialogs' harness) with
# a phonebook of the test's own, the real versit server beside test objects
# in the place of the OBEX and WDP servers, the real options list and
# number query; its records' helpers.
r740_test(NAME contacts_bcard_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcard_test.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_bcard msg_sms_query_driver versit_peers phone_start group_starter ppmgen_lib ppmgen_collate
    r740_standins)
if(TARGET contacts_bcard_tests)
  target_include_directories(contacts_bcard_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared)
  add_dependencies(contacts_bcard_tests language_pack)
endif()

r740_test(NAME contacts_bcard_records_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcard_records_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS contacts_bcard pnd_entry r740_standins)

# A card sent by text message on the simulated card's phone (the SMS
# server's fixture): the centre from the card's parameter set through the
# real SMS server and message-centre number application, the recipient
# through the real number query, message 1 as the real versit server gets
# it and the datagram it sends to a test object in the WDP server's place.
r740_test(NAME contacts_bcard_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcard_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_server_fixture.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_memory_peer.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_client.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_bcard msg_sms_query_driver msg_sms_scnum msg_sms_server msg_sms_memory cs_net cs_rm cs_sms sim_sw
    versit_peers phone_start group_starter ppmgen_lib r740_standins)
if(TARGET contacts_bcard_sim_tests)
  target_include_directories(contacts_bcard_sim_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests ${PROJECT_SOURCE_DIR}/msg/sms_server ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/host/tests/shared ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim
    ${PROJECT_SOURCE_DIR}/msg/sms/tests ${PROJECT_SOURCE_DIR}/msg/sms_memory/tests ${PROJECT_SOURCE_DIR}/msg/sms/query/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared)
  target_compile_definitions(contacts_bcard_sim_tests PRIVATE R740_RUN_FOLDER="${R740_RUN_DIR}")
  add_dependencies(contacts_bcard_sim_tests language_pack)
  r740_test_timeout(NAME contacts_bcard_sim_tests TIMEOUT 300 CASES BcardSimCard.TextMessageCarriesTheCardsCentre)
endif()
