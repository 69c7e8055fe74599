# Tests of the MMS folder dialog: the dialog on the running phone (the UI
# task with the panel server, the note service and the real options list;
# the message engine's store in MESSAGING_TASK over the file services of a
# fresh data folder), messages stored into the folders as message files,
# the phonebook's names from the tests' phonebook's table, the viewer stood in for
# by a test object.
# What the user sees is compared with golden pictures (tests/golden).
find_package(PNG REQUIRED)
r740_test(NAME msg_mms_folder_tests
  SOURCES tests/mms_folder_test.cpp ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests/engine_dialog_phone.cpp tests/mms_folder_answer_test.cpp fuzz/mms_folder_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS msg_mms_dialogs msg_engine_start phone_start group_starter ppmgen_lib PNG::PNG pnd_test_responder r740_standins)
if(TARGET msg_mms_folder_tests)
  target_include_directories(msg_mms_folder_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(msg_mms_folder_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(msg_mms_folder_tests language_pack)
endif()

# The dialog's reading of phonebook answers over arbitrary bytes under
# libFuzzer (the entry is replayed by msg_mms_folder_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target mms_folder_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/mms/mms_folder_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME mms_folder_fuzz
  SOURCES fuzz/mms_folder_fuzz.cpp fuzz/mms_folder_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS msg_mms_dialogs r740_standins COVERAGE msg_mms_dialogs)
if(TARGET mms_folder_fuzz)
  target_compile_options(mms_folder_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
