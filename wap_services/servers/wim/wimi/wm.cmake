# wimi_wm: the WIM interface the WIM server calls (start and stop, the
# completion of card answers, session close, PIN operations and status,
# signatures, certificate reads, the queries on the card tables and
# signText), over the lookups and certificate storage (wimi_wm_store), the
# PIN and signing operations (wimi_wm_pinsign), the dispatcher and tables
# (wimi_wm_tab) and the signed-text module (wimi_ds). The server functions
# it calls (digests) are named, not linked, as for wimi_ds.
add_library(wimi_wm STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_query.cpp)
target_include_directories(wimi_wm PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(wimi_wm PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(wimi_wm PUBLIC wimi_wm_store wimi_wm_pinsign wimi_wm_tab wimi_ds wim_crypto wim_pemba
  simlib r740_host)

# Against the simulated WIM card in APPL_PROT_TASK with the real card
# delegate, the answers routed back by request id as the WIM server does,
# and a recording callback table; the card's content from
# tests/make_wim_card.py. Signatures are checked with openssl.
r740_test(NAME wimi_wm_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_query_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_wm wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_tests)
  target_include_directories(wimi_wm_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(wimi_wm_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()

# The fuzz entry (fuzz/wimi_wm_fuzz_entry.cpp) replayed, outside any task,
# on phone memory.
r740_test(NAME wimi_wm_fuzz_replay_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_wm_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wimi_wm corelibs phone_os r740_standins)
if(TARGET wimi_wm_fuzz_replay_tests)
  target_include_directories(wimi_wm_fuzz_replay_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing card answers into the interface's operations:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimi_wm_fuzz
#   build/fuzz/wap_services/servers/wim/wimi/wimi_wm_fuzz corpus -max_total_time=600 -max_len=2048
r740_fuzz_target(NAME wimi_wm_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_wm_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_wm_fuzz_entry.cpp
  LIBS wimi_wm corelibs phone_os r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wimi_wm)
if(TARGET wimi_wm_fuzz)
  target_compile_options(wimi_wm_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
