# gsm_security_server: the security server (object 0x47, resource 8): the
# security code with its wrong-entry count and waiting period, the security
# level, the power-on lock and the known SIMs in permanent memory, the PIN
# operations carried to the SIM server, the code query and the start-up
# checks. On the security messages, the production code check (mon_trace),
# the state control's states (mtc), pmm, corelibs, framework, phone_os and
# the default code setting (simlib).
set(SEC_DIR ${CMAKE_CURRENT_SOURCE_DIR}/security)
add_library(gsm_security_server STATIC ${SEC_DIR}/security_server.cpp)
target_include_directories(gsm_security_server PUBLIC ${SEC_DIR})
target_link_libraries(gsm_security_server PUBLIC gsm_sec_msg mtc mon_trace pmm corelibs framework phone_os simlib)
# The UI task's start table creates the server.
target_link_libraries(phone_start PUBLIC gsm_security_server)

# The server's edge cases on a running UI task (the dialog harness) with a
# test SIM server on resource 9 and a test client, the permanent records in
# a fresh data folder; and the replay of the fuzz entries (fuzz/).
r740_test(NAME gsm_security_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/security_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/security_server_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/security_server_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_security_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_security_server_tests)
  target_include_directories(gsm_security_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/cs_simulation/kavo)
  add_dependencies(gsm_security_server_tests language_pack)
endif()

# The server's message-in for every key of resources 8 and 9 and the stored
# records of groups 35, 94, 95 and 118 from arbitrary bytes, under
# libFuzzer (the fuzz preset):
#   cmake --build --preset fuzz --target gsm_security_server_fuzz
#   mkdir -p security-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/servers/gsm_security_server_fuzz security-corpus -max_total_time=600 -max_len=200
if(R740_FUZZ)
  r740_fuzz_target(NAME gsm_security_server_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/security_server_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/security_server_fuzz_entry.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    LIBS gsm_security_server phone_start r740_standins COVERAGE gsm_security_server)
endif()
