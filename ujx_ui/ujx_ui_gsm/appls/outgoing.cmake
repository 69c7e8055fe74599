# gsm_outgoing_app: "Outgoing call" (0xB8), the screen of an outgoing call
# until it makes progress, connects or ends, and its call register entry.
# It asks Dial GSM Common (0xB7) for the call's caller-identity prefix by
# the object's number, so it links no dialling library.
add_library(gsm_outgoing_app STATIC ${CMAKE_CURRENT_SOURCE_DIR}/outgoing_call.cpp)
target_include_directories(gsm_outgoing_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_outgoing_app PUBLIC gsm_pb_notes ui_services ui_core call_server corelibs framework phone_os)

# The UI task's start table creates it.
target_link_libraries(phone_start PUBLIC gsm_outgoing_app)

# On a running UI task (the dialog harness) with the tests' call server, a
# time server of the test's own and the tests' phonebook (resource 3).
r740_test(NAME gsm_outgoing_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/outgoing_call_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/outgoing_call_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/outgoing_call_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_outgoing_app call_test_server time_server phone_start group_starter ppmgen_lib
    pnd_test_responder r740_standins)
if(TARGET gsm_outgoing_app_tests)
  target_include_directories(gsm_outgoing_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(gsm_outgoing_app_tests language_pack)
endif()

# Fuzzing the time server's answer as the register entry reads it
# (outgoing_call_fuzz_entry.cpp, replayed by gsm_outgoing_app_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_outgoing_call_fuzz
#   mkdir -p gsm-outgoing-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_outgoing_call_fuzz gsm-outgoing-corpus -max_total_time=600 -max_len=64
r740_fuzz_target(NAME gsm_outgoing_call_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/outgoing_call_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/outgoing_call_fuzz_entry.cpp
  LIBS gsm_outgoing_app r740_standins COVERAGE gsm_outgoing_app)
if(TARGET gsm_outgoing_call_fuzz)
  target_compile_options(gsm_outgoing_call_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
