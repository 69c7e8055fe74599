# wimi_wm_pinsign: the PIN operations (VERIFY, CHANGE REFERENCE DATA, RESET
# RETRY COUNTER, ENABLE and DISABLE VERIFICATION) and the signing operation
# (MSE RESTORE and SET, PSO COMPUTE DIGITAL SIGNATURE) over the card command
# layer.
add_library(wimi_wm_pinsign STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_pin.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_sign.cpp ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_pinsign_entries.cpp)
target_include_directories(wimi_wm_pinsign PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_pinsign PUBLIC wimi_wm_sl)

r740_test(NAME wimi_wm_pinsign_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_route.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_wm_tab wimi_wm_pinsign wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_pinsign_tests)
  target_include_directories(wimi_wm_pinsign_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(wimi_wm_pinsign_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()

# The fuzz entry (fuzz/wimi_pinsign_fuzz_entry.cpp) replayed, outside any
# task, on phone memory.
r740_test(NAME wimi_wm_pinsign_fuzz_replay_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_pinsign_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_route.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wimi_wm_tab wimi_wm_pinsign wimi_sim_card corelibs phone_os r740_standins)
if(TARGET wimi_wm_pinsign_fuzz_replay_tests)
  target_include_directories(wimi_wm_pinsign_fuzz_replay_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing the card's answers into the PIN and signing operations:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimi_pinsign_fuzz
#   build/fuzz/wap_services/servers/wim/wimi/wimi_pinsign_fuzz corpus -max_total_time=600 -max_len=2048
r740_fuzz_target(NAME wimi_pinsign_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_pinsign_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_pinsign_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_route.cpp
  LIBS wimi_wm_tab wimi_wm_pinsign wimi_sim_card corelibs phone_os r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wimi_wm_pinsign wimi_wm_sl)
if(TARGET wimi_pinsign_fuzz)
  target_compile_options(wimi_pinsign_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
