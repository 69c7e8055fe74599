# gsm_dtmf_deleg: the DTMF sending delegate (DTMFDeleg, made by its
# requesters: the in-call application and the browser's call links), which
# cuts a string of tones into segments at its pauses, waits and speed-dial
# locations and sends them to the call server.
add_library(gsm_dtmf_deleg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/dtmf_deleg.cpp)
target_include_directories(gsm_dtmf_deleg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_dtmf_deleg PUBLIC call_server ui_services ui_core corelibs framework phone_os)
target_link_libraries(phone_start PUBLIC gsm_dtmf_deleg)

# On a running UI task (the dialog harness) with a test object in the call
# server's place and one in the phonebook server's; the cutting's fuzz seeds
# replayed.
r740_test(NAME gsm_dtmf_deleg_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dtmf_deleg_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/dtmf_deleg_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dtmf_deleg_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_dtmf_deleg pnd_entry phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_dtmf_deleg_tests)
  target_include_directories(gsm_dtmf_deleg_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(gsm_dtmf_deleg_tests PRIVATE
    R740_DTMF_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dtmf_deleg_seeds")
  add_dependencies(gsm_dtmf_deleg_tests language_pack)
endif()

# Fuzzing the cutting of DTMF strings (fuzz/dtmf_deleg_fuzz_entry.cpp, its
# seeds replayed by gsm_dtmf_deleg_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_dtmf_deleg_fuzz
#   mkdir -p dtmf-corpus && cp ujx_ui/ujx_ui_gsm/appls/fuzz/dtmf_deleg_seeds/* dtmf-corpus/
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_dtmf_deleg_fuzz dtmf-corpus -max_total_time=600 -max_len=256
r740_fuzz_target(NAME gsm_dtmf_deleg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dtmf_deleg_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dtmf_deleg_fuzz_entry.cpp
  LIBS gsm_dtmf_deleg r740_standins COVERAGE gsm_dtmf_deleg)
if(TARGET gsm_dtmf_deleg_fuzz)
  target_compile_options(gsm_dtmf_deleg_fuzz PRIVATE -fno-sanitize-recover=undefined)
  target_include_directories(gsm_dtmf_deleg_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
