# Tests of the MMS folder dialog: the dialog on the running phone (the UI
# task with the panel server, the note service and the real options list;
# the message engine's store in MESSAGING_TASK over the file services of a
# fresh data folder), messages stored into the folders as message files,
# the phonebook's names from the stand-in's table, the viewer stood in for
# by a test object.
# What the user sees is compared with golden pictures (tests/golden).
find_package(PNG REQUIRED)
r740_test(NAME msg_mms_folder_tests
  SOURCES tests/mms_folder_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS msg_mms_dialogs msg_engine_start phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET msg_mms_folder_tests)
  target_include_directories(msg_mms_folder_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(msg_mms_folder_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(msg_mms_folder_tests language_pack)
endif()
