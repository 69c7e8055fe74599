# gsm_ss_net: the SS server's network side, the one state of the step
# under way and the receivers the simulated network calls by name with its
# answers, each posted to the UI task as an event: on the SS messages'
# records, framework, phone_os. The network's record layouts come from the
# network simulation's header (nothing of it is called).
add_library(gsm_ss_net STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ss_server_net.cpp)
target_include_directories(gsm_ss_net PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/cs_simulation/kavo)
target_link_libraries(gsm_ss_net PUBLIC gsm_ss_msg framework phone_os)

# gsm_ss_server: the SS server of resource 6 (SS_Server), its SS strings
# and the call count the dial string parser reads: it calls the simulated
# network by name and checks strings against the phonebook's fixed
# dialling numbers through the message parameters.
add_library(gsm_ss_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ss_server.cpp)
target_include_directories(gsm_ss_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_ss_server PUBLIC gsm_ss_net cs_kavo gsm_dial_parse gsm_ss_msg corelibs framework phone_os)

# The server's requests, checks, network steps and answers with the network
# simulation, a test client on resource 6 and a phonebook on resource 3,
# the SS strings, and the replay of the fuzz entry (fuzz/).
r740_test(NAME gsm_ss_server_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_server_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/ss_server_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ss_server_fuzz_entry.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS gsm_ss_server gsm_ss_net cs_kavo gsm_dial_parse gsm_ss_msg gsm_lib corelibs framework phone_os)
if(TARGET gsm_ss_server_tests)
  target_include_directories(gsm_ss_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/standins)
  # The GSM alphabet comes from the run folder's language pack.
  add_dependencies(gsm_ss_server_tests language_pack)
endif()

# Fuzzing the server's message-in (resource 6 and the phonebook's answer)
# and ss_string_build (ss_server_fuzz_entry.cpp, replayed by
# gsm_ss_server_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_ss_server_fuzz
#   mkdir -p ss-server-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/servers/gsm_ss_server_fuzz ss-server-corpus -max_total_time=600 -max_len=600
if(R740_FUZZ)
  r740_fuzz_target(NAME gsm_ss_server_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ss_server_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ss_server_fuzz_entry.cpp
    INCLUDES ${PROJECT_SOURCE_DIR}/standins
    LIBS gsm_ss_server gsm_ss_net cs_kavo gsm_lib corelibs framework phone_os COVERAGE gsm_ss_server)
  target_include_directories(gsm_ss_server_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
