# The harness's own checks: its objects, its recording and its OBEX and WDP
# builders and readers against the real codecs.
r740_test(NAME versit_harness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/versit_harness_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versit_harness_server_test.cpp LIBS versit_harness r740_standins)

# The intake fuzz target's seeds replayed through its entry (fuzz/).
set(VERSIT_INTAKE_FUZZ ${CMAKE_CURRENT_LIST_DIR}/../fuzz)
r740_test(NAME versit_intake_fuzz_replay_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/versit_intake_fuzz_replay_test.cpp ${VERSIT_INTAKE_FUZZ}/versit_intake_fuzz_entry.cpp
  LIBS versit_harness r740_standins)
if(TARGET versit_intake_fuzz_replay_tests)
  target_include_directories(versit_intake_fuzz_replay_tests PRIVATE ${VERSIT_INTAKE_FUZZ})
  target_compile_definitions(versit_intake_fuzz_replay_tests PRIVATE
    VERSIT_INTAKE_SEEDS="${VERSIT_INTAKE_FUZZ}/intake_seeds")
endif()

# Scripts of OBEX indications, WDP datagrams on the seven ports, the
# parties' answers and the applications' requests into the server in the
# started phone OS (the fuzz preset):
#   cmake --preset fuzz && cmake --build --preset fuzz --target versit_intake_fuzz
#   mkdir -p versit-intake-corpus
#   build/fuzz/coresw/ConnMed/versit/versit_intake_fuzz versit-intake-corpus \
#     coresw/ConnMed/versit/fuzz/intake_seeds -max_total_time=60 -max_len=4000
r740_fuzz_target(NAME versit_intake_fuzz
  SOURCES ${VERSIT_INTAKE_FUZZ}/versit_intake_fuzz.cpp ${VERSIT_INTAKE_FUZZ}/versit_intake_fuzz_entry.cpp
  INCLUDES ${VERSIT_INTAKE_FUZZ} ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz
  LIBS versit_harness r740_standins COVERAGE versit_server)
if(TARGET versit_intake_fuzz)
  target_compile_options(versit_intake_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
