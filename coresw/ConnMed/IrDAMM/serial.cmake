# IrCOMM and IrDIAL: their tests on a running kernel with a real terminal
# adapter, and the fuzz target of IrCOMM's receive path and parameter parser.
r740_test(NAME irda_serial_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ircomm_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irdial_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ircomm_fuzz_seed_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_kernel_start.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS irda_stack)
if(TARGET irda_serial_tests)
  target_include_directories(irda_serial_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${PROJECT_SOURCE_DIR}/host/tests/shared
    ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The IrCOMM fuzz target (clang, -DR740_FUZZ=ON; the fuzz preset), its seeds
# replayed above (IrCommFuzzSeeds):
#   cmake --preset fuzz && cmake --build --preset fuzz --target ircomm_fuzz
#   mkdir -p ircomm-corpus
#   R740_WRITE_FUZZ_SEEDS=$PWD/ircomm-corpus build/coresw/ConnMed/IrDAMM/irda_serial_tests --gtest_filter='IrCommFuzz*'
#   build/fuzz/coresw/ConnMed/IrDAMM/ircomm_fuzz ircomm-corpus -max_total_time=60
r740_fuzz_target(NAME ircomm_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ircomm_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_kernel_start.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS irda_stack GTest::gtest)
