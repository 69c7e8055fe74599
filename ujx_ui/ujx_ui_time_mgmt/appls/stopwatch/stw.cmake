# stw: the stopwatch (stwApplication, object 0xA3, made when the menu
# server first addresses it): split and lap timing with up to 20 times,
# the running and stopped displays and its panel, the indicator while it
# runs in the background, and the saved results in permanent memory
# (group 180) with their lists, result view and deletions. On the
# application skeleton, the options list, the confirmation query, the name
# query, the UI services and the default-backed records.
add_library(stw STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/stw_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/stw_results.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/stw_panel.cpp)
target_include_directories(stw PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(stw PUBLIC msg_apps_gen_app msg_apps_confq ui_services ui_core pmm corelibs framework
  phone_os)
# The UI task's start table makes it.
target_link_libraries(phone_start PUBLIC stw)

# The stopwatch on a running UI task (the dialogs' harness) with the real
# permanent memory on a test folder, a recording stand-in of the menu
# server, the real options list, confirmation query and name query, the
# clock read through the test's time source and the refresh timer fired by
# the test.
r740_test(NAME stw_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/stw_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/stw_record_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/stw_record_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS stw phone_start group_starter ppmgen_lib r740_standins)
if(TARGET stw_tests)
  target_include_directories(stw_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(stw_tests language_pack)
endif()

# The saved-results record from arbitrary bytes (the fuzz preset):
#   cmake --build --preset fuzz --target stw_record_fuzz
#   mkdir -p stw-record-corpus
#   build/fuzz/ujx_ui/ujx_ui_time_mgmt/appls/stopwatch/stw_record_fuzz stw-record-corpus -max_total_time=60 -max_len=1200
r740_fuzz_target(NAME stw_record_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/stw_record_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/stw_record_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS stw phone_start r740_standins COVERAGE stw)
if(TARGET stw_record_fuzz)
  target_compile_options(stw_record_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
