# The start-up presentation (object 0x8D): tone, lights, the security wait
# and the start-up picture and texts.
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_panels.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(core_appls PUBLIC gsm_sec_msg srvtone_kmf)

# The sequence as an object with its requests, timer and panel commands
# recorded.
r740_test(NAME startup_app_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/startup_app_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)

# The presentation on a running UI task: the real panel server, the phone's
# timers and keys through the keyboard server.
r740_test(NAME startup_ui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/startup_ui_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS core_appls phone_start group_starter ppmgen_lib r740_standins)
if(TARGET startup_ui_test)
  target_include_directories(startup_ui_test PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(startup_ui_test language_pack)
endif()

# The message-in under arbitrary payloads, keys, timer and panel events;
# the seeds replayed as a test, the libFuzzer target with the fuzz preset:
#   cmake --build --preset fuzz --target startup_fuzz
#   build/fuzz/core_applications/appls/startup_fuzz -max_total_time=300
r740_test(NAME startup_fuzz_seed_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/startup_fuzz_replay_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/startup_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)
if(TARGET startup_fuzz_seed_tests)
  target_include_directories(startup_fuzz_seed_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
endif()
r740_fuzz_target(NAME startup_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/startup_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/startup_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz
  LIBS core_appls r740_standins COVERAGE core_appls)
