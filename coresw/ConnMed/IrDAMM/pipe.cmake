# The pipe end points over IrDA, the link messages over IrDA and the field
# test: their unit tests on phone memory without a running kernel (the
# edges they call recorded by tests/link_edges_fake.h), the link-message
# rebuilder's fuzz target and its seed replay.
set(IRPIPE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_kmf)
r740_test(NAME irda_pipe_tests
  SOURCES ${IRPIPE_DIR}/tests/irzn_test.cpp ${IRPIPE_DIR}/tests/irda_mm_pipe_test.cpp
    ${IRPIPE_DIR}/tests/irda_ftd_test.cpp ${IRPIPE_DIR}/tests/irzn_seed_test.cpp ${IRPIPE_DIR}/fuzz/irzn_fuzz.cpp
  LIBS irda_stack)
if(TARGET irda_pipe_tests)
  target_include_directories(irda_pipe_tests PRIVATE ${IRPIPE_DIR}/tests ${IRPIPE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/host/tests/shared ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(irda_pipe_tests PRIVATE IRZN_FUZZ_SEEDS="${IRPIPE_DIR}/fuzz/seeds")
endif()

# The rebuilder under arbitrary SDUs (clang, -DR740_FUZZ=ON):
#   cmake --preset fuzz && cmake --build --preset fuzz --target irzn_fuzz
#   build/fuzz/coresw/ConnMed/IrDAMM/irzn_fuzz coresw/ConnMed/IrDAMM/IrDA_kmf/fuzz/seeds -max_total_time=60
r740_fuzz_target(NAME irzn_fuzz
  SOURCES ${IRPIPE_DIR}/fuzz/irzn_fuzz_main.cpp ${IRPIPE_DIR}/fuzz/irzn_fuzz.cpp
  INCLUDES ${IRPIPE_DIR}/fuzz ${IRPIPE_DIR}/tests
  LIBS irda_stack COVERAGE irda_stack)
