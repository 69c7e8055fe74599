# wimi_wm_store: the lookups in the card tables (keys, certificates and the
# WIM interface's identifiers) and the certificates on the card (read,
# store, delete, with the certificate directories' free areas and the
# unused-space file), over the dispatcher and the tables (wimi_wm_tab).
add_library(wimi_wm_store STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_lookup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_store.cpp)
target_include_directories(wimi_wm_store PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_store PUBLIC wimi_wm_tab wimi_der wim_pemba simlib r740_host)

# Against the simulated WIM card, in APPL_PROT_TASK with the real card
# delegate; the card's content from tests/make_wim_card.py with directory
# and unused-space files the tests add.
r740_test(NAME wimi_wm_store_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_store_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_store_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_store_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_wm_store wimi_wm_tab wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_store_tests)
  target_include_directories(wimi_wm_store_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(wimi_wm_store_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()

# Fuzzing the unused-space file and the certificate directory's parsing:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimi_store_fuzz
#   build/fuzz/wap_services/servers/wim/wimi/wimi_store_fuzz corpus -max_total_time=600 -max_len=4096
r740_fuzz_target(NAME wimi_store_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_store_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_store_fuzz_entry.cpp
  LIBS wimi_wm_store corelibs phone_os r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wimi_wm_store)
if(TARGET wimi_store_fuzz)
  target_compile_options(wimi_store_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
