# keyguard: the keyguard (keyguardApplication, object 0x86): the keypad
# lock with its panels, notes and idle indicator, the unlock sequence, the
# emergency check of the keys typed while locked, the suspension for calls
# and calendar alarms, and the automatic keyguard with its settings items
# and delay editor. Its settings are the default-backed record set of group
# 0xCB (standins/SettingsRecordSets).
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/keyguard_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyguard_panels.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(core_appls PRIVATE ${PROJECT_SOURCE_DIR}/standins
  ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls)
target_link_libraries(core_appls PUBLIC call_server pmm)

# The keyguard on a running UI task (the dialogs' harness) with the real
# panel server, note and indicator services, idle editor, multipart editor
# and menu server with the phone's tree, the real permanent memory on a test
# folder, a call server (0x01) and an accessory server (0x1C) that record
# what they are told and answer as the test sets, and a dialler double; keys
# through the keyboard server; a golden picture of the locked keypad in
# tests/golden. The stored delay's decoder from arbitrary bytes: its seeds
# replayed here, the libFuzzer target below.
find_package(PNG REQUIRED)
r740_test(NAME keyguard_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/keyguard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyguard_delay_fuzz_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/keyguard_delay_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS core_appls phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET keyguard_tests)
  target_include_directories(keyguard_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests
    ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  target_compile_definitions(keyguard_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")
  add_dependencies(keyguard_tests language_pack)
endif()

# The stored delay text from arbitrary bytes (the fuzz preset):
#   cmake --build --preset fuzz --target keyguard_delay_fuzz
#   build/fuzz/core_applications/appls/keyguard_delay_fuzz -max_total_time=60 -max_len=16
r740_fuzz_target(NAME keyguard_delay_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/keyguard_delay_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/keyguard_delay_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz
  LIBS core_appls phone_start r740_standins COVERAGE core_appls)
if(TARGET keyguard_delay_fuzz)
  target_compile_options(keyguard_delay_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
