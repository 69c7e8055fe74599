# The security messages of resource 8: their records with one pack and one
# unpack operation per message, the byte-order operations of UCS-2 strings
# inside KMF messages and the SIM server's phonebook entry body. On the
# framework's messages and the base libraries' UCS-2 type.
add_library(gsm_sec_msg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_msg.cpp)
target_include_directories(gsm_sec_msg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_msg PUBLIC corelibs framework phone_os)
# The UI task's start table creates the security server.
target_link_libraries(phone_start PUBLIC gsm_sec_msg)

# The messages' unit tests; the program also replays the fuzz target's
# entry (fuzz/). The framework's messages link with the phone's start and
# the stand-ins, whose services the framework names.
r740_test(NAME gsm_sec_msg_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_msg_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sec_msg_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/sec_msg_fuzz_entry.cpp
  LIBS gsm_sec_msg phone_start r740_standins)
if(TARGET gsm_sec_msg_tests)
  target_include_directories(gsm_sec_msg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Every unpack of resource 8 and the phonebook entry body's under libFuzzer
# (the fuzz preset):
#   cmake --build --preset fuzz --target gsm_sec_msg_fuzz
#   mkdir -p sec-msg-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/servers/gsm_sec_msg_fuzz sec-msg-corpus -max_total_time=600 -max_len=300
r740_fuzz_target(NAME gsm_sec_msg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/sec_msg_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/sec_msg_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS gsm_sec_msg phone_start r740_standins COVERAGE gsm_sec_msg)
if(TARGET gsm_sec_msg_fuzz)
  target_compile_options(gsm_sec_msg_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
