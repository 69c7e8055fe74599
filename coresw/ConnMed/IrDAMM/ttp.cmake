# TinyTP and the IrDA manager: their tests on a running kernel (the kernel's
# start comes with phone_start; the stack's users watched through their
# entries' traces).
r740_test(NAME irda_ttp_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tinytp_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_mgr_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/tinytp_seed_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_user_calls.cpp ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_ttp_tests)
  target_include_directories(irda_ttp_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# TinyTP's parsing of the peer's PDUs under libFuzzer (clang, -DR740_FUZZ=ON);
# its seeds run in irda_ttp_tests (TinyTPFuzzSeeds).
if(R740_FUZZ)
  add_executable(tinytp_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/tinytp_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
  target_include_directories(tinytp_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_options(tinytp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(tinytp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(tinytp_fuzz PRIVATE framework phone_start r740_standins GTest::gtest)
endif()
