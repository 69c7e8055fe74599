# screen_saver: the screen saver (screen_saverApplication, object 0x8C):
# the time-out count on the idle screen, the clock panel with the time
# server's time, the image handed to the image panel, its menu under
# Settings and the settings of group 0xD5.
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/screen_saver_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_saver_panels.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(core_appls PUBLIC pmm fileserv)

# The screen saver on a running UI task (the dialogs' harness): the real
# permanent memory on a test folder with the settings' record set, a menu
# server (0x18), a time server (0x19) and a network server (0x0A) that
# record what they are told and answer as the test says, the real panel
# server with the clock and image panels, the real time editor and notes.
# Its long timers are read and ended by the test. Golden picture of the
# clock panel in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME scrsaver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/screen_saver_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/screen_saver_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/screen_saver_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS core_appls phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET scrsaver_tests)
  target_include_directories(scrsaver_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_LIST_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(scrsaver_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")
  add_dependencies(scrsaver_tests language_pack)
endif()

# The screen saver's message-in and stored record from arbitrary bytes (the
# fuzz preset):
#   cmake --build --preset fuzz --target scrsaver_fuzz
#   build/fuzz/core_applications/appls/scrsaver_fuzz corpus -max_total_time=60 -max_len=120
r740_fuzz_target(NAME scrsaver_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/screen_saver_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/screen_saver_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz
  LIBS core_appls phone_start r740_standins COVERAGE core_appls)
