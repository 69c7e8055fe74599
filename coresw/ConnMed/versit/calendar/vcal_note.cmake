# The vCalendar store's helpers: the note mappings onto the calendar
# server's notes and the versit note messages, the calendar and time
# requests with their reply readers, the status replies to applications,
# the next occurrence of yearly notes and the IrMC information text.
target_sources(vcal_codec PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/vcal_note.cpp)

r740_test(NAME vcal_note_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_note_test.cpp
  LIBS vcal_codec phone_start r740_standins)
if(TARGET vcal_note_tests)
  target_sources(vcal_note_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_note_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_note_fuzz_entry.cpp)
  target_include_directories(vcal_note_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Every reply reader under arbitrary payloads in real KMF messages (the fuzz
# preset):
#   cmake --build --preset fuzz --target vcal_note_fuzz
#   mkdir -p vcal-note-corpus
#   build/fuzz/coresw/ConnMed/versit/calendar/vcal_note_fuzz vcal-note-corpus -max_total_time=60 -max_len=600
r740_fuzz_target(NAME vcal_note_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_note_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_note_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS vcal_codec phone_start r740_standins COVERAGE vcal_codec)
if(TARGET vcal_note_fuzz)
  target_compile_options(vcal_note_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The requests answered by the phone's real calendar server (on the UI task,
# its tests' harness) and time server (CORE_HI_TASK with the simulated
# clock), the replies read back by the helpers.
set(VCAL_NOTE_CLDR ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar)
r740_test(NAME vcal_note_server_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_note_server_test.cpp
  ${VCAL_NOTE_CLDR}/tests/cldr_server_harness.cpp ${VCAL_NOTE_CLDR}/tests/cldr_test_peers.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS vcal_codec cldr_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET vcal_note_server_tests)
  target_include_directories(vcal_note_server_tests PRIVATE ${VCAL_NOTE_CLDR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/time/tests)
  add_dependencies(vcal_note_server_tests language_pack)
endif()
