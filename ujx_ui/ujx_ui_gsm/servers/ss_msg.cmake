# gsm_ss_msg: the SS messages of resource 6 (their records, the pack and
# unpack operations, the requests as new messages) and the USSD string
# packing and decoding, over the GSM helper library's 7-bit packing and
# alphabet.
add_library(gsm_ss_msg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ss_msg.cpp)
target_include_directories(gsm_ss_msg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_ss_msg PUBLIC gsm_lib framework phone_os simlib)

# The messages' layouts and limits in tables, the USSD strings against
# libosmocore (when libosmocore-dev is installed) and the replay of the fuzz
# entry (fuzz/).
set(GSM_SS_MSG_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_msg_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_msg_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ss_msg_fuzz_entry.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp)
set(GSM_SS_MSG_TEST_LIBS gsm_ss_msg gsm_lib framework phone_os r740_standins)
if(OSMOGSM_FOUND)
  list(APPEND GSM_SS_MSG_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_msg_osmocore_test.cpp)
  list(APPEND GSM_SS_MSG_TEST_LIBS PkgConfig::OSMOGSM)
else()
  message(STATUS "libosmogsm not found: the USSD string comparison tests left out")
endif()
r740_test(NAME gsm_ss_msg_tests SOURCES ${GSM_SS_MSG_TEST_SOURCES} LIBS ${GSM_SS_MSG_TEST_LIBS})
if(TARGET gsm_ss_msg_tests)
  target_include_directories(gsm_ss_msg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # The GSM alphabet comes from the run folder's language pack.
  add_dependencies(gsm_ss_msg_tests language_pack)
endif()

# Fuzzing every unpack of resource 6 and the USSD string decoding
# (ss_msg_fuzz_entry.cpp, replayed by gsm_ss_msg_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_ss_msg_fuzz
#   mkdir -p ss-msg-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/servers/gsm_ss_msg_fuzz ss-msg-corpus -max_total_time=600 -max_len=600
if(R740_FUZZ)
  r740_fuzz_target(NAME gsm_ss_msg_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ss_msg_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ss_msg_fuzz_entry.cpp
    LIBS gsm_ss_msg r740_standins phone_start COVERAGE gsm_ss_msg)
  target_include_directories(gsm_ss_msg_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
