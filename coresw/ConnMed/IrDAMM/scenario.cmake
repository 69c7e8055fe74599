# The test peer on the simulated infrared line: its own codec's tests, the
# scenarios of the started phone OS with the peer on the line, the fuzz
# target of the received-frame path and its seeds.

# The peer's codec alone: no phone code.
r740_test(NAME irda_peer_tests SOURCES tests/irda_peer_test.cpp tests/irda_peer.cpp)
if(TARGET irda_peer_tests)
  target_include_directories(irda_peer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The scenarios: the phone OS started in a child process with the stack's
# tasks, the peer on the simulated line.
r740_test(NAME irda_scenario_tests SOURCES tests/irda_scenario_test.cpp tests/irda_peer.cpp
  tests/irda_peer_station.cpp tests/irda_scenario_support.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_user_calls.cpp ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_scenario_tests)
  target_include_directories(irda_scenario_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The received-frame fuzz target's seeds, replayed on a running kernel.
r740_test(NAME irda_frame_seed_tests SOURCES tests/irda_frame_seed_test.cpp tests/irda_peer.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_frame_seed_tests)
  target_include_directories(irda_frame_seed_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The libFuzzer target (clang, -DR740_FUZZ=ON; the fuzz preset):
#   cmake --preset fuzz && cmake --build --preset fuzz --target irda_frame_fuzz
#   mkdir -p frame-corpus
#   R740_WRITE_FUZZ_SEEDS=frame-corpus build/coresw/ConnMed/IrDAMM/irda_frame_seed_tests
#   build/fuzz/coresw/ConnMed/IrDAMM/irda_frame_fuzz frame-corpus -max_len=530 -max_total_time=60
if(R740_FUZZ)
  # The stack's own code carries the fuzzer's coverage marks, so that the
  # inputs are steered by what they reach in the layers.
  target_compile_options(irda_stack PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(irda_frame_fuzz fuzz/irda_frame_fuzz.cpp ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
  target_include_directories(irda_frame_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_options(irda_frame_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(irda_frame_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(irda_frame_fuzz PRIVATE framework phone_start r740_standins GTest::gtest)
endif()
