# The SMS folder and message list (sms_fcdApplication): its reply readers
# and line rules, the list's state machine and its panel (the row panel
# with the list's own lines widget). On the SMS message library (headers,
# addresses, e-mail fields), the wait note, the generated application
# skeleton and the UI services.
add_library(msg_apps_sms_fcd STATIC sms_fcd.cpp sms_fcd_lines.cpp sms_fcd_panels.cpp)
target_include_directories(msg_apps_sms_fcd PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(msg_apps_sms_fcd PUBLIC msg_sms msg_sms_waitnote msg_apps_gen_app ui_services ui_core
  framework corelibs phone_os)


# The reply readers and line rules over recorded replies, and the replay of
# the fuzz entry.
r740_test(NAME msg_apps_sms_fcd_lines_tests
  SOURCES tests/sms_fcd_lines_test.cpp fuzz/sms_fcd_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS msg_apps_sms_fcd r740_standins)
if(TARGET msg_apps_sms_fcd_lines_tests)
  target_include_directories(msg_apps_sms_fcd_lines_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests)
endif()

# Line preparation from arbitrary 0x0F, 0x13, 0x21 and 0x34 replies (the
# entry is replayed by msg_apps_sms_fcd_lines_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target sms_fcd_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/sms/sms_fcd_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME sms_fcd_fuzz
  SOURCES fuzz/sms_fcd_fuzz.cpp fuzz/sms_fcd_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS msg_apps_sms_fcd r740_standins COVERAGE msg_apps_sms_fcd)
if(TARGET sms_fcd_fuzz)
  target_compile_options(sms_fcd_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The list on a running UI task (the common dialogs' harness) with the real
# wait note and list panel (what it shows compared with golden pictures in
# tests/golden), recorders answering in the places of the SMS
# memory server, the SIM server and the phonebook, driven by keys.
find_package(PNG REQUIRED)
r740_test(NAME msg_apps_sms_fcd_tests
  SOURCES tests/sms_fcd_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS msg_apps_sms_fcd phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET msg_apps_sms_fcd_tests)
  target_include_directories(msg_apps_sms_fcd_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(msg_apps_sms_fcd_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(msg_apps_sms_fcd_tests language_pack)
endif()

# The list on the real SMS memory server in the UI task (messages written
# through the server into a fresh data folder), the real list panel by keys,
# the inbox compared with a golden picture.
r740_test(NAME msg_apps_sms_fcd_store_tests
  SOURCES tests/sms_fcd_store_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS msg_apps_sms_fcd msg_sms_memory phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET msg_apps_sms_fcd_store_tests)
  target_include_directories(msg_apps_sms_fcd_store_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(msg_apps_sms_fcd_store_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(msg_apps_sms_fcd_store_tests language_pack)
endif()
