# OBEX header items of resource 0x36: their unit tests (pure library code on
# phone memory, no started OS) with the seed replay of the item fuzz target,
# and the libFuzzer target itself (-DR740_FUZZ=ON, the fuzz preset):
#   cmake --preset fuzz && cmake --build --preset fuzz --target obex_items_fuzz
#   mkdir -p obex-items-corpus
#   R740_WRITE_FUZZ_SEEDS=$PWD/obex-items-corpus build/coresw/ConnMed/obex/obex_headers_tests \
#     --gtest_filter='ObexItemsFuzz*'
#   build/fuzz/coresw/ConnMed/obex/obex_items_fuzz obex-items-corpus -max_total_time=60
set(OBEX_FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
r740_test(NAME obex_headers_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_headers_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_items_fuzz_seed_test.cpp ${OBEX_FUZZ_DIR}/obex_items_fuzz.cpp
  LIBS obex_server)
if(TARGET obex_headers_tests)
  target_include_directories(obex_headers_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests ${OBEX_FUZZ_DIR})
endif()
r740_fuzz_target(NAME obex_items_fuzz
  SOURCES ${OBEX_FUZZ_DIR}/obex_items_fuzz_main.cpp ${OBEX_FUZZ_DIR}/obex_items_fuzz.cpp
  INCLUDES ${OBEX_FUZZ_DIR} LIBS obex_server COVERAGE obex_server)
