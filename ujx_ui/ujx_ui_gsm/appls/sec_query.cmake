# gsm_sec_query: sec_queryApplication (object 0xC6 of the UI task), the
# security code query: the code entry panel, the notes and the card state
# soft indications over the security messages of resource 8; it dials from
# the entry through Dial GSM Common by its object number.
add_library(gsm_sec_query STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_query.cpp)
target_include_directories(gsm_sec_query PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_query PUBLIC gsm_sec_common gsm_sec_msg gsm_dial_request ui_services ui_core corelibs
  framework phone_os)
# Created by the UI task's start table.
target_link_libraries(phone_start PUBLIC gsm_sec_query)

# On a running UI task (the dialog harness): with a test object in the
# security server's place, the real Dial GSM Common over a test call server
# and the real code entry panel; and with the real security server over a
# test SIM server, its records in a fresh data folder; and with the real
# security server over the real SIM server on the simulated test card.
r740_test(NAME gsm_sec_query_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_query_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_query_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_query_card_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_sec_query gsm_dial_apps gsm_security_server phone_start group_starter ppmgen_lib r740_standins sim_sw)
if(TARGET gsm_sec_query_tests)
  target_include_directories(gsm_sec_query_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(gsm_sec_query_tests language_pack)
endif()
