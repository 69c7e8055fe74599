# cdtimer: the countdown timer (int_cdtimerApplication, object 0xA0): the
# countdown of up to 99:59:59 on its own one-second timer, its menu items
# in the menu server, its alarm panel and soft notification, and the
# interval timer sets stored in permanent memory group 24 with the panel
# that lists a set's timers. On the
# application skeleton, the multipart time editor, the text query, the
# confirmation query, the options list, the text editor, the menu server's
# requests and the UI services.
add_library(cdtimer STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cdtimer_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cdtimer_sets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cdtimer_panels.cpp)
target_include_directories(cdtimer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cdtimer PUBLIC msg_apps_gen_app msg_apps_confq ui_menu ui_services ui_core pmm corelibs
  framework phone_os)
# The UI task's start table makes it.
target_link_libraries(phone_start PUBLIC cdtimer)

# The countdown on a running UI task (the dialogs' harness) with the real
# permanent memory on a test folder, a menu server (0x18) and a call server
# (0x01) that record what they are told, the real idle editor, time editor,
# text query, confirmation query, options list and text editor; notes,
# indicators and soft notifications seen at the recording services. The
# countdown's timer is fired by the test as its expiry. Golden pictures of
# the set list panel in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME cdtimer_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cdtimer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cdtimer_record_fuzz_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cdtimer_record_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS cdtimer phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cdtimer_tests)
  target_include_directories(cdtimer_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(cdtimer_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(cdtimer_tests language_pack)
endif()

# The interval sets' records of group 24 from arbitrary bytes (the fuzz
# preset):
#   cmake --build --preset fuzz --target cdtimer_record_fuzz
#   mkdir -p cdtimer-record-corpus
#   build/fuzz/ujx_ui/ujx_ui_time_mgmt/appls/cdtimer/cdtimer_record_fuzz cdtimer-record-corpus -max_total_time=60 -max_len=80
r740_fuzz_target(NAME cdtimer_record_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cdtimer_record_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cdtimer_record_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS cdtimer phone_start r740_standins COVERAGE cdtimer)
if(TARGET cdtimer_record_fuzz)
  target_compile_options(cdtimer_record_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
