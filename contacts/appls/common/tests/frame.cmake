# The frame on test applications (a static one and a delegate) in a running
# UI task (the common dialogs' harness): creation, the routing of messages
# by state, the menu server's messages, the end; the fuzz entry's replay.
r740_test(NAME contacts_frame_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/contacts_frame_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/contacts_frame_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_frame phone_start group_starter ppmgen_lib r740_standins)
if(TARGET contacts_frame_tests)
  target_include_directories(contacts_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_frame_tests language_pack)
endif()

# The routing over arbitrary keys, states and payloads (the entry is
# replayed by contacts_frame_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_frame_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/common/contacts_frame_fuzz corpus -max_len=64 -max_total_time=60
r740_fuzz_target(NAME contacts_frame_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/contacts_frame_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/contacts_frame_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_frame r740_standins COVERAGE contacts_frame)
if(TARGET contacts_frame_fuzz)
  target_compile_options(contacts_frame_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
