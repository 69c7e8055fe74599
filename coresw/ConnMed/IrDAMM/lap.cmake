# IrLAP: the frame codec's receive side and the link state machine's
# further sources, its unit tests and the classifier's fuzz target.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_lap/irlap_classify.cpp)

# The codec and the link machine's steps, without a running kernel.
r740_test(NAME irda_lap_tests SOURCES tests/irlap_codec_test.cpp tests/irlap_machine_test.cpp
  tests/irda_user_calls_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_user_calls.cpp ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
  LIBS irda_stack)
if(TARGET irda_lap_tests)
  target_include_directories(irda_lap_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The receive side under arbitrary frames; seeds replayed as a test, the
# libFuzzer target with -DR740_FUZZ=ON:
#   build/fuzz/coresw/ConnMed/IrDAMM/irlap_fuzz seeds -max_total_time=60
set(IRLAP_FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_lap/fuzz)
r740_test(NAME irda_lap_fuzz_seed_tests
  SOURCES ${IRLAP_FUZZ_DIR}/tests/irlap_seed_replay_test.cpp ${IRLAP_FUZZ_DIR}/irlap_fuzz.cpp
  LIBS irda_stack)
if(TARGET irda_lap_fuzz_seed_tests)
  target_include_directories(irda_lap_fuzz_seed_tests PRIVATE ${IRLAP_FUZZ_DIR})
endif()
r740_fuzz_target(NAME irlap_fuzz
  SOURCES ${IRLAP_FUZZ_DIR}/irlap_fuzz_main.cpp ${IRLAP_FUZZ_DIR}/irlap_fuzz.cpp
  INCLUDES ${IRLAP_FUZZ_DIR} LIBS irda_stack COVERAGE irda_stack)

# The machine as IRDA_TASK in a started phone OS with a primary of the test's
# own on the simulated line (the kernel without the phone's composition root).
r740_test(NAME irda_lap_line_tests SOURCES tests/irlap_line_test.cpp tests/irda_kernel_start.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_user_calls.cpp ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp LIBS irda_stack)
if(TARGET irda_lap_line_tests)
  target_include_directories(irda_lap_line_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
