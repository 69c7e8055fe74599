# The OBEX server's objects, session list, message handler and task: their
# scenarios in the started phone OS (the shared harness: the link layer,
# OBEX_TASK with the real server, and a test task playing the peer's pipe
# end point and a local OBEX user).
set(OBEX_HARNESS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_harness.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
set(OBEX_HARNESS_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/standins
  ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${CMAKE_CURRENT_SOURCE_DIR}/tests)

r740_test(NAME obex_mhr_tests SOURCES tests/obex_mhr_test.cpp ${OBEX_HARNESS_SOURCES}
  LIBS phone_start r740_standins)
if(TARGET obex_mhr_tests)
  target_include_directories(obex_mhr_tests PRIVATE ${OBEX_HARNESS_INCLUDES})
endif()

r740_test(NAME obex_session_tests SOURCES tests/obex_session_test.cpp ${OBEX_HARNESS_SOURCES}
  ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
  LIBS phone_start r740_standins)
if(TARGET obex_session_tests)
  target_include_directories(obex_session_tests PRIVATE ${OBEX_HARNESS_INCLUDES}
    ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests)
endif()

# The message handler under arbitrary messages (clang, -DR740_FUZZ=ON):
#   cmake --preset fuzz && cmake --build --preset fuzz --target obex_mhr_fuzz
#   build/fuzz/coresw/ConnMed/obex/obex_mhr_fuzz -max_len=301 -max_total_time=60
r740_fuzz_target(NAME obex_mhr_fuzz SOURCES fuzz/obex_mhr_fuzz.cpp ${OBEX_HARNESS_SOURCES}
  INCLUDES ${OBEX_HARNESS_INCLUDES} ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz
  LIBS framework phone_start r740_standins GTest::gtest COVERAGE obex_server)
