# GSM Incoming call (object 0xB9 of the UI task): the ringing and waiting
# call panels, the caller lookup, the answers and the call register entry.
# Its readers of the messages of other tasks, plain functions on their own.
add_library(gsm_incoming_parse STATIC ${CMAKE_CURRENT_SOURCE_DIR}/incoming_parse.cpp)
target_include_directories(gsm_incoming_parse PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_library(gsm_incoming_app STATIC ${CMAKE_CURRENT_SOURCE_DIR}/incoming_app.cpp)
target_include_directories(gsm_incoming_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_incoming_app PUBLIC gsm_incoming_parse gsm_outgoing_app gsm_mctrl call_server ui_services ui_core grafor_gdi fileserv
  corelibs framework phone_os)
target_link_libraries(phone_start PUBLIC gsm_incoming_app)

# On a running UI task (the dialog harness) with servers of the test's own
# for the call, phonebook (the tests' phonebook), tone, accessory, time,
# light and menu resources.
r740_test(NAME gsm_incoming_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/incoming_app_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/incoming_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/incoming_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_incoming_app phone_start group_starter ppmgen_lib pnd_test_responder r740_standins)
if(TARGET gsm_incoming_app_tests)
  target_include_directories(gsm_incoming_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  # The tone server's settings in permanent memory on a fresh folder.
  target_include_directories(gsm_incoming_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_incoming_app_tests language_pack)
endif()

# Fuzzing (incoming_fuzz_entry.cpp, replayed by gsm_incoming_app_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_incoming_app_fuzz
#   mkdir -p gsm-incoming-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_incoming_app_fuzz gsm-incoming-corpus -max_total_time=600 -max_len=512
r740_fuzz_target(NAME gsm_incoming_app_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/incoming_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/incoming_fuzz_entry.cpp
  LIBS gsm_incoming_parse COVERAGE gsm_incoming_parse)
if(TARGET gsm_incoming_app_fuzz)
  target_compile_options(gsm_incoming_app_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The personal tone's tune requests and their answer: the tone server's messages.
target_link_libraries(gsm_incoming_app PRIVATE srvtone_kmf)
