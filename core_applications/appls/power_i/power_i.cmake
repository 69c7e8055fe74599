# The power state application (object 0x88): the start's state query to
# the terminal-control server, the power panel and the report of the
# phone's start to the host, the switch-off and switch-on requests.
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/power_i_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/power_i_panels.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(core_appls PUBLIC srvtone_kmf simlib)

# The application as an object: the server's answers and indications in,
# requests, tones, panel requests and timer starts recorded.
r740_test(NAME power_i_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/power_i_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)

# The application on a running UI task with the panel server: its panels
# under their parents and the timed panel's time on the phone's clock.
r740_test(NAME power_i_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/power_i_ui_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start group_starter ppmgen_lib r740_standins)
if(TARGET power_i_ui_tests)
  target_include_directories(power_i_ui_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(power_i_ui_tests language_pack)
endif()

# The message-in and events under arbitrary payloads and keys; seeds
# replayed as a test, the libFuzzer target with -DR740_FUZZ=ON:
#   cmake --preset fuzz && cmake --build --preset fuzz --target power_i_fuzz
#   build/fuzz/core_applications/appls/power_i_fuzz SEEDS -max_total_time=600
# (SEEDS: a folder the seed test writes with R740_WRITE_FUZZ_SEEDS set).
r740_test(NAME power_i_fuzz_seed_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/power_i_seed_replay_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/power_i_fuzz.cpp
  LIBS core_appls r740_standins)
if(TARGET power_i_fuzz_seed_tests)
  target_include_directories(power_i_fuzz_seed_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
endif()
if(R740_FUZZ)
  add_executable(power_i_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/power_i_fuzz_main.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/power_i_fuzz.cpp)
  target_include_directories(power_i_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  target_compile_options(power_i_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(power_i_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(power_i_fuzz PRIVATE core_appls r740_standins)
endif()
