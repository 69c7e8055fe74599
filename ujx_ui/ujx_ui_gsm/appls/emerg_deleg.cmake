# gsm_emerg_deleg: the emergency call delegate (object 0xC0, created on
# demand), which collects keys while another application holds them, asks
# the call server for an emergency number and hands it to Dial GSM Common.
add_library(gsm_emerg_deleg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/emerg_deleg.cpp)
target_include_directories(gsm_emerg_deleg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_emerg_deleg PUBLIC gsm_dial_request call_server ui_core corelibs framework phone_os)
# The UI task's start table names it (object 0xC0, on demand).
target_link_libraries(phone_start PUBLIC gsm_emerg_deleg)

# On a running UI task (the dialog harness) with the call server's and
# Dial GSM Common's test objects; golden pictures in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME gsm_emerg_deleg_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/emerg_deleg_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/line_emerg_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/line_emerg_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_emerg_deleg gsm_als_app phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET gsm_emerg_deleg_tests)
  target_include_directories(gsm_emerg_deleg_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(gsm_emerg_deleg_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(gsm_emerg_deleg_tests language_pack)
endif()

# Fuzzing the info server's answer as the line selection reads it and the
# call server's check answer as the delegate reads it
# (fuzz/line_emerg_fuzz_entry.cpp, replayed by gsm_emerg_deleg_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_line_emerg_fuzz
#   mkdir -p line-emerg-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_line_emerg_fuzz line-emerg-corpus -max_total_time=600 -max_len=64
r740_fuzz_target(NAME gsm_line_emerg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/line_emerg_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/line_emerg_fuzz_entry.cpp
  LIBS gsm_emerg_deleg gsm_als_app r740_standins COVERAGE gsm_emerg_deleg gsm_als_app)
if(TARGET gsm_line_emerg_fuzz)
  target_compile_options(gsm_line_emerg_fuzz PRIVATE -fno-sanitize-recover=undefined)
  target_include_directories(gsm_line_emerg_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
