# Copy to calendar (cldr_copytoApplication): the date picker, the date
# editor (the multipart dialog), the calendar's note id and note write, and
# the outcome notes, on the application skeleton. The calendar's note
# messages and the note types' icon table come from the calendar messages'
# family, the default note type from the note editor's field rules.
add_library(msg_apps_cldr_copyto STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_copyto.cpp)
target_include_directories(msg_apps_cldr_copyto PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(msg_apps_cldr_copyto PUBLIC cldr_fields cldr_msg rtc_deleg msg_apps_gen_app ui_core ui_services corelibs
  framework phone_os)

# The dialog on a running UI task with the panel server, the note service
# and the real multipart dialog (the dialogs' harness); the real calendar
# server answers in the UI task on the permanent memory of a test folder,
# beside the calendar tests' fake time server and client; the date
# picker is the real date and time delegate on a scripted phone clock.
r740_test(NAME msg_apps_cldr_copyto_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_copyto_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_copyto_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_copyto_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/appls/clock/tests/rtc_deleg_test_clock.cpp
  LIBS msg_apps_cldr_copyto cldr_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET msg_apps_cldr_copyto_tests)
  target_include_directories(msg_apps_cldr_copyto_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/appls/clock/tests)
  add_dependencies(msg_apps_cldr_copyto_tests language_pack)
endif()

# The dialog's reading of arbitrary calendar answers and the unpacking of
# arbitrary note writes (the entry is replayed by msg_apps_cldr_copyto_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target cldr_copyto_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/sms/cldr_copyto_fuzz corpus -max_len=600 -max_total_time=600
r740_fuzz_target(NAME cldr_copyto_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_copyto_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_copyto_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/standins
  LIBS msg_apps_cldr_copyto r740_standins COVERAGE msg_apps_cldr_copyto)
