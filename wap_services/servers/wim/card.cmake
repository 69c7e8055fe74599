# The WIM server's card path (wim_card): the card reader delegate
# WIMSimDeleg, the card operations, and the operation tables without work
# in this system (wim_card_base), over the WIM interface's card path
# (wimi_wm_card), gated on the WIM interface's state (wimi_wm). Tests
# that script the card path with a double of wimi_wm_card link
# wim_card_base and the double, not wim_card: the double defines every
# symbol of the card path, so its real object is never taken in.
add_library(wim_card_base STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_simdeleg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_card_ops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_unsupported.cpp)
target_include_directories(wim_card_base PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/pemba
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(wim_card_base PUBLIC wimi_wm wim_pemba framework mon_trace r740_host)
add_library(wim_card INTERFACE)
target_link_libraries(wim_card INTERFACE wim_card_base wimi_wm_card)

# The crypto layer's random seed keeper CryptolibAppl (wim_seed) of the UI
# task's start table: the seed in permanent-memory group 217.
add_library(wim_seed STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_seed.cpp)
target_include_directories(wim_seed PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wim_seed PUBLIC wim_crypto framework pmm)

# The card operations and the tables without work, over the scripted double
# of the card path (tests/wim_card_double.h: a busy WIM context, memory
# running out, chosen core statuses), on phone memory.
r740_test(NAME wim_card_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_ops_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_double.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_core_state.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wim_card_base phone_start r740_standins)

# The delegate's fuzz entry replayed (fuzz/wim_simdeleg_fuzz_entry.cpp); the
# entry runs the delegate out of event records, through the double.
r740_test(NAME wim_card_fuzz_replay_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_simdeleg_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_simdeleg_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_double.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wim_card_base phone_start r740_standins)
if(TARGET wim_card_fuzz_replay_tests)
  target_include_directories(wim_card_fuzz_replay_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# Fuzzing the delegate's intake of its client's requests and the card
# reader's messages:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wim_simdeleg_fuzz
#   build/fuzz/wap_services/servers/wim/wim_simdeleg_fuzz corpus -max_total_time=600 -max_len=512
r740_fuzz_target(NAME wim_simdeleg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_simdeleg_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_simdeleg_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_double.cpp
  LIBS wim_card_base phone_start r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests
  COVERAGE wim_card_base)

# The delegate against the real card reader server, and the seed keeper over
# the permanent memory, in a running task (wim_card_phone). wim_card_base
# comes first: its delegate is the one the program uses. The delegate runs
# out of event records through the card path's double.
r740_test(NAME wim_card_task_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_task_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_phone.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_double.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wim_card_base wim_seed cardread_server phone_start r740_standins)
if(TARGET wim_card_task_tests)
  target_include_directories(wim_card_task_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()

# The server's access layer creates the card reader delegate of wim_card.
target_link_libraries(wim_access PUBLIC wim_card)
# The access layer's and the handlers' tests run outside any task, where no
# card reader answers: they bring a double of the card side.
if(TARGET wim_access_tests)
  target_sources(wim_access_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_sim_deleg_double.cpp)
  target_include_directories(wim_access_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
