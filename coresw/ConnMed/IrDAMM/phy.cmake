# The physical layer's further sources, its tests, fuzz target and benchmark.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_phy/sir_framing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_phy/irda_mir.cpp ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_common/fifo_buffer.cpp)

# Framing, FIFO buffers, speed table and frame checks, without a running
# kernel; the FCS is checked against Debian's python3-crcmod.
r740_test(NAME irda_phy_tests SOURCES tests/irda_phy_test.cpp tests/sir_decode_seed_test.cpp
  LIBS irda_stack)
if(TARGET irda_phy_tests)
  target_include_directories(irda_phy_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The line, the SIR and MIR drivers, the HAL and IRDA_TASK's events in a
# started phone OS (kernel harness).
r740_test(NAME irda_line_tests SOURCES tests/irda_line_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_user_calls.cpp ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests/mon_trace_capture.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp tests/irda_kernel_start.cpp
  LIBS irda_stack)
if(TARGET irda_line_tests)
  target_include_directories(irda_line_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/servers/monitor/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The SIR decoder's libFuzzer target (clang, -DR740_FUZZ=ON; the fuzz preset),
# its seeds replayed in irda_phy_tests:
#   cmake --preset fuzz && cmake --build --preset fuzz --target sir_decode_fuzz
#   mkdir -p sir-corpus
#   R740_WRITE_FUZZ_SEEDS=sir-corpus build/coresw/ConnMed/IrDAMM/irda_phy_tests --gtest_filter='IrdaSirDecodeSeeds*'
#   build/fuzz/coresw/ConnMed/IrDAMM/sir_decode_fuzz sir-corpus -max_len=1100 -max_total_time=60
if(R740_FUZZ)
  add_executable(sir_decode_fuzz fuzz/sir_decode_fuzz.cpp)
  target_compile_options(sir_decode_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(sir_decode_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(sir_decode_fuzz PRIVATE irda_stack)
endif()
