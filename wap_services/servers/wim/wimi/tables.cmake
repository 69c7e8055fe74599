# wimi_wm_tab: the WIM interface's card-access dispatcher (card answers
# routed by phase and step, the reader scan, the application open and
# close, the status translations) and the card tables read from the WIM
# application's PKCS#15 token, over the command layer and the DER reader.
add_library(wimi_wm_tab STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_disp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_init.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_keyid.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_holder.cpp)
target_include_directories(wimi_wm_tab PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_tab PUBLIC wimi_wm_sl wimi_wm_pinsign wimi_ds wimi_der wim_pemba simlib r740_host)

# The dispatcher and the tables against the simulated WIM card, in
# APPL_PROT_TASK with the real card delegate; the card's content from
# tests/make_wim_card.py, or PKCS#15 files the tests write themselves.
r740_test(NAME wimi_wm_tab_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_tab_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_wm_tab wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_tab_tests)
  target_include_directories(wimi_wm_tab_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(wimi_wm_tab_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()


# The fuzz entry (fuzz/wimi_tab_fuzz_entry.cpp) replayed, outside any task,
# on phone memory.
r740_test(NAME wimi_wm_tab_fuzz_replay_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_tab_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_tab_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wimi_wm_tab corelibs phone_os r740_standins)
if(TARGET wimi_wm_tab_fuzz_replay_tests)
  target_include_directories(wimi_wm_tab_fuzz_replay_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing card answers and PKCS#15 directory files into the initialisation:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimi_tab_fuzz
#   build/fuzz/wap_services/servers/wim/wimi/wimi_tab_fuzz corpus -max_total_time=600 -max_len=4096
r740_fuzz_target(NAME wimi_tab_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_tab_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_tab_fuzz_entry.cpp
  LIBS wimi_wm_tab corelibs phone_os r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wimi_wm_tab)
if(TARGET wimi_tab_fuzz)
  target_compile_options(wimi_tab_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
