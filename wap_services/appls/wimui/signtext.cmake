# The helpers the WIM's screens share, and the PIN unblock application.
add_library(wimui_common STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_common.cpp)
target_include_directories(wimui_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
target_link_libraries(wimui_common PUBLIC wim_pemba wim_crypto browser_wml browser_app ui_core framework)

add_library(wimui_unblk STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_unblk.cpp)
target_link_libraries(wimui_unblk PUBLIC wimui_common ui_core)

# The PIN unblock application on a running UI task (the common dialogs'
# harness): the real query, wait panel and notes; a recorded WIM server in
# the UI task answers its requests as the test sets.
r740_test(NAME wimui_unblk_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimui_unblk_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_peer.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimui_unblk msg_sms_query_driver phone_start group_starter ppmgen_lib r740_standins)
if(TARGET wimui_unblk_tests)
  target_include_directories(wimui_unblk_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(wimui_unblk_tests language_pack)
endif()

# Crypto.signText's entry from the script engine and its answer back to the
# engine's task: the engine calls it by name, so it links it.
add_library(wimui_scrcrpt STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_scrcrpt_if.cpp)
target_include_directories(wimui_scrcrpt PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimui_scrcrpt PUBLIC browser_base framework)
target_link_libraries(browser_wmlscript PUBLIC wimui_scrcrpt)

# The sign-text flow and the WAP security interface (object 0x6A of the UI
# task's start table).
add_library(wimui_signtext STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wap_sec_if.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimui_cryptomgr.cpp)
target_link_libraries(wimui_signtext PUBLIC wimui_scrcrpt wimui_unblk wimui_common ui_core framework)
target_link_libraries(phone_start PUBLIC wimui_signtext)

# The sign-text flow on a running UI task (the common dialogs' harness):
# the real text viewer, options list, query, wait panel and notes, and the
# real PIN unblock application; a recorded WIM server in the UI task.
r740_test(NAME wimui_signtext_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimui_signtext_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_peer.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimui_signtext msg_sms_query_driver phone_start group_starter ppmgen_lib r740_standins)
if(TARGET wimui_signtext_tests)
  target_include_directories(wimui_signtext_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(wimui_signtext_tests language_pack)
endif()

# The request's and the answer's way between QN_WAE1_TASK and the UI task
# on running phone tasks (the browser's runtime harness).
r740_test(NAME wimui_scrcrpt_task_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimui_scrcrpt_task_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/ujx/tests/browser_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/ujx/tests/runtime_harness.cpp
    ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/ujx/tests/msg_recorder.cpp
  LIBS wimui_scrcrpt browser_base phone_start group_starter wap_conn_script r740_standins)
if(TARGET wimui_scrcrpt_task_tests)
  target_include_directories(wimui_scrcrpt_task_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/ujx/tests)
  add_dependencies(wimui_scrcrpt_task_tests language_pack)
endif()

# The shared helpers without a phone: the conversions, the release helpers,
# and the label decoding's fuzz entry replayed.
r740_test(NAME wimui_common_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimui_common_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimui_label_fuzz_entry.cpp
  LIBS wimui_common r740_standins)
if(TARGET wimui_common_tests)
  target_include_directories(wimui_common_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing the label decoding (wimui_label_fuzz_entry.cpp, replayed by
# wimui_common_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimui_label_fuzz
#   build/fuzz/wap_services/appls/wimui/wimui_label_fuzz -max_total_time=600 -max_len=512
r740_fuzz_target(NAME wimui_label_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimui_label_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimui_label_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS wimui_common r740_standins COVERAGE wimui_common)
if(TARGET wimui_label_fuzz)
  target_compile_options(wimui_label_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
