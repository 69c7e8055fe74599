# The message reader (smsreadApplication): its four starts, the servers it
# asks (calendar, time, SMS memory, SIM, phonebook), the detail items, the
# re-read on a new part, the message panel and its blank waiting panel.
add_library(msg_apps_smsread STATIC smsread.cpp smsread_panel.cpp smsread_detail.cpp)
target_include_directories(msg_apps_smsread PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(msg_apps_smsread PRIVATE ${PROJECT_SOURCE_DIR}/coresw/pnd)
target_link_libraries(msg_apps_smsread PUBLIC msg_apps_gen_app msg_sms msg_sms_waitnote ui_services ui_core
  framework corelibs phone_os)

# The reader on a running UI task (the dialogs' harness) with the real
# calendar server (on the permanent memory of a test folder, beside the
# calendar tests' fake time server and client) and the tests' own servers
# for the time, the SMS memory, the SIM and the phonebook, which record its
# requests and answer as each test says. What
# the user sees is compared with golden pictures (tests/golden).
find_package(PNG REQUIRED)
r740_test(NAME msg_apps_smsread_tests
  SOURCES tests/smsread_reader_test.cpp tests/smsread_panel_test.cpp tests/smsread_detail_test.cpp
    tests/smsread_servers.cpp tests/smsread_test_support.cpp tests/smsread_fuzz_replay_test.cpp fuzz/smsread_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms/mt/tests/sms_mt_tpdu.cpp ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_apps_smsread cldr_server phone_start group_starter ppmgen_lib PNG::PNG pnd_test_responder r740_standins)
if(TARGET msg_apps_smsread_tests)
  target_include_directories(msg_apps_smsread_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/coresw/pnd ${PROJECT_SOURCE_DIR}/msg/sms/mt/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests)
  target_compile_definitions(msg_apps_smsread_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(msg_apps_smsread_tests language_pack)
endif()

# The reader's detail building from arbitrary read replies (0x23) and SIM
# string answers (0x34); the entry is replayed by msg_apps_smsread_tests:
#   cmake --preset fuzz && cmake --build --preset fuzz --target smsread_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/sms/smsread_fuzz corpus -max_len=800 -max_total_time=600
r740_fuzz_target(NAME smsread_fuzz
  SOURCES fuzz/smsread_fuzz.cpp fuzz/smsread_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/coresw/pnd
  LIBS msg_apps_smsread r740_standins COVERAGE msg_apps_smsread)
if(TARGET smsread_fuzz)
  target_compile_options(smsread_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
