# IrLMP with the IAS: the connection control beside the PDUs and primitives,
# their tests and fuzz targets.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/irlmp_cc.cpp)

# IrLMP and the IAS in a started phone OS (kernel harness): the lookup and
# the answer parser, the LM-PDU classes, the answers, the primitives and the
# machines with the frames they queue.
r740_test(NAME irda_lmp_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/irlmp_parse_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irlmp_machine_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irlmp_fuzz_seed_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_user_calls.cpp ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp 
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_kernel_start.cpp LIBS irda_stack)
if(TARGET irda_lmp_tests)
  target_include_directories(irda_lmp_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The fuzz target of IrLMP's and the IAS's readers (clang, -DR740_FUZZ=ON;
# the fuzz preset), its seeds replayed above (IrlmpFuzzSeeds):
#   cmake --preset fuzz && cmake --build --preset fuzz --target irlmp_fuzz
#   mkdir -p irlmp-corpus
#   R740_WRITE_FUZZ_SEEDS=$PWD/irlmp-corpus build/coresw/ConnMed/IrDAMM/irda_lmp_tests --gtest_filter='IrlmpFuzz*'
#   build/fuzz/coresw/ConnMed/IrDAMM/irlmp_fuzz irlmp-corpus -max_total_time=60
if(R740_FUZZ)
  add_executable(irlmp_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/irlmp_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_kernel_start.cpp)
  target_include_directories(irlmp_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_options(irlmp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(irlmp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(irlmp_fuzz PRIVATE irda_stack GTest::gtest)
endif()
