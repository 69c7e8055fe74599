# The in-call application (object 0xC2 of the UI task) and its display: the
# call list, the in-call operations and dial strings, the result notes.
add_library(gsm_incall_app STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/incall_calls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/incall_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/incall_display.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/incall_entry.cpp)
target_include_directories(gsm_incall_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The phonebook's save application (operation 27).
target_link_libraries(gsm_incall_app PUBLIC contacts_msave)
# The number type dialog of the contacts applications (operation 28).
target_link_libraries(gsm_incall_app PUBLIC contacts_nbrtype)
target_link_libraries(gsm_incall_app PUBLIC gsm_dtmf_deleg gsm_hands_free gsm_incall_menu gsm_pb_notes gsm_sec_msg ui_services ui_core corelibs framework phone_os simlib)
target_link_libraries(phone_start PUBLIC gsm_incall_app)

# The call list outside any task; the application on a running UI task (the
# dialog harness) with a call server of the test's own on resource 0x01, the
# accessory and audio servers' places and the real in-call menu; the
# replay of the fuzz entry (fuzz/).
r740_test(NAME gsm_incall_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/incall_app_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/incall_calls_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/incall_display_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/incall_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/incall_status_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_incall_app contacts_mbr msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET gsm_incall_app_tests)
  target_include_directories(gsm_incall_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/contacts/appls/msave/tests
    ${PROJECT_SOURCE_DIR}/tools/ppmgen)
  add_dependencies(gsm_incall_app_tests language_pack)
endif()

# Fuzzing (fuzz/incall_status_fuzz_entry.cpp, replayed by gsm_incall_app_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_incall_status_fuzz
#   mkdir -p incall-status-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_incall_status_fuzz incall-status-corpus -max_total_time=600 -max_len=2200
r740_fuzz_target(NAME gsm_incall_status_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/incall_status_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/incall_status_fuzz_entry.cpp
  LIBS gsm_incall_app COVERAGE gsm_incall_app)
if(TARGET gsm_incall_status_fuzz)
  target_compile_options(gsm_incall_status_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
