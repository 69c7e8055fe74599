# The tests of the SMS server and memory server messages, the store's
# records and the history collector, in one program; it also replays the
# fuzz entry of the memory server's request unpacking (fuzz/).
r740_test(NAME msg_sms_messages_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sms_server_msg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_store_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_mem_msg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_history_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_mem_msg_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_mem_msg_fuzz_entry.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS msg_sms r740_standins)
if(TARGET msg_sms_messages_tests)
  target_include_directories(msg_sms_messages_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../fuzz)
endif()

# The libFuzzer target of the request unpacking (the fuzz preset):
#   cmake --build --preset fuzz --target sms_mem_msg_fuzz
#   mkdir -p sms-mem-corpus
#   build/fuzz/msg/sms/sms_mem_msg_fuzz sms-mem-corpus -max_total_time=600 -max_len=700
r740_fuzz_target(NAME sms_mem_msg_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_mem_msg_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_mem_msg_fuzz_entry.cpp
  LIBS msg_sms r740_standins COVERAGE msg_sms)
