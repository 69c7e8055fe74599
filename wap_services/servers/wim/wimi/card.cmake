# wimi_wm_sl: the WIM interface's card command layer (operation contexts
# and their shared card tables, the command APDUs with their answer
# handlers, the waiting queue), on the WIM service layer (wim_pemba). Its
# commands leave through the card-access table the WIM server installs.
add_library(wimi_wm_sl STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_sl.cpp)
target_include_directories(wimi_wm_sl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_sl PUBLIC wim_pemba simlib)

# The simulated WIM card of the tests (tests/wimi_sim_card.h) with its card
# reader object at resource 0x4C, the phone that hosts it in APPL_PROT_TASK
# beside the real card delegate (tests/wimi_card_phone.h), and the answer
# routing of the layer's phases (tests/wimi_sl_drive.h). The card signs
# through OpenSSL.
add_library(wimi_sim_card STATIC EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_sim_card.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_sl_drive.cpp)
target_include_directories(wimi_sim_card PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(wimi_sim_card PUBLIC wimi_wm_sl framework OpenSSL::Crypto)

r740_test(NAME wimi_wm_sl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_sl_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_sl_tests)
  target_include_directories(wimi_wm_sl_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(wimi_wm_sl_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()

# The fuzz entry (fuzz/wimi_sl_fuzz_entry.cpp) replayed, outside any task, on
# phone memory.
r740_test(NAME wimi_wm_sl_fuzz_replay_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_sl_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_sl_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wimi_sim_card corelibs phone_os r740_standins)
if(TARGET wimi_wm_sl_fuzz_replay_tests)
  target_include_directories(wimi_wm_sl_fuzz_replay_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing the card's answers into the command layer:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimi_sl_fuzz
#   build/fuzz/wap_services/servers/wim/wimi/wimi_sl_fuzz corpus -max_total_time=600 -max_len=2048
r740_fuzz_target(NAME wimi_sl_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_sl_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_sl_fuzz_entry.cpp
  LIBS wimi_sim_card corelibs phone_os r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wimi_wm_sl)
if(TARGET wimi_sl_fuzz)
  target_compile_options(wimi_sl_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The simulated card itself, on the content that tests/make_wim_card.py
# makes at test time with Debian's python3-cryptography.
r740_test(NAME wimi_sim_card_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_sim_card_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wimi_sim_card wimi_der corelibs phone_os r740_standins)
if(TARGET wimi_sim_card_tests)
  target_compile_definitions(wimi_sim_card_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()
