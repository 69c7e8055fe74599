# The record layer of a connection: its internal events and records, the
# record receiver, the handshake-message reassembly, the send flow control
# and the record sender, over the cipher suites and record MAC, the crypto
# layer's bulk ciphers, the WAP common library's events and queues, and the
# framework's messages to the socket server.
set(SSL_REC_DIR ${CMAKE_CURRENT_SOURCE_DIR}/record)
add_library(ssl_record_layer STATIC ${SSL_REC_DIR}/ssl_events.cpp ${SSL_REC_DIR}/ssl_rec_process.cpp
  ${SSL_REC_DIR}/ssl_hs_msg.cpp ${SSL_REC_DIR}/ssl_flowctrl.cpp ${SSL_REC_DIR}/ssl_rec_send.cpp
  ${SSL_REC_DIR}/ssl_rec_keys.cpp)
target_include_directories(ssl_record_layer PUBLIC ${SSL_REC_DIR})
target_link_libraries(ssl_record_layer PUBLIC ssl_cipher wap_common wim_crypto framework phone_os)

# The objects on an event harness (a socket server stub, events posted into
# their queues); records made and opened by libcrypto itself as the oracle;
# the fuzz entry replayed.
r740_test(NAME ssl_record_layer_tests
  SOURCES ${SSL_REC_DIR}/tests/rec_harness.cpp ${SSL_REC_DIR}/tests/record_oracle.cpp
    ${SSL_REC_DIR}/tests/rec_process_test.cpp ${SSL_REC_DIR}/tests/hs_msg_test.cpp
    ${SSL_REC_DIR}/tests/rec_send_test.cpp ${SSL_REC_DIR}/tests/flowctrl_test.cpp
    ${SSL_REC_DIR}/tests/rec_keys_test.cpp ${SSL_REC_DIR}/tests/rec_fuzz_replay_test.cpp
    ${SSL_REC_DIR}/fuzz/rec_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS ssl_record_layer OpenSSL::Crypto phone_start r740_standins)
if(TARGET ssl_record_layer_tests)
  target_include_directories(ssl_record_layer_tests PRIVATE ${SSL_REC_DIR}/tests ${SSL_REC_DIR}/fuzz ${PROJECT_SOURCE_DIR}/protocols/ssl/wapcommon/tests)
endif()

# Server bytes into the record receiver and the reassembly, awaiting the
# ServerHello and in the session (null, AES and RC4 keys; records sealed for
# the AES keys from the input, so that deliveries past the MAC are reached):
#   cmake --preset fuzz && cmake --build --preset fuzz --target ssl_record_fuzz
#   mkdir -p ssl-record-corpus
#   build/fuzz/protocols/ssl/ssl_record_fuzz ssl-record-corpus -max_total_time=600
r740_fuzz_target(NAME ssl_record_fuzz
  SOURCES ${SSL_REC_DIR}/fuzz/rec_fuzz.cpp ${SSL_REC_DIR}/fuzz/rec_fuzz_entry.cpp ${SSL_REC_DIR}/tests/rec_harness.cpp
    ${SSL_REC_DIR}/tests/record_oracle.cpp
  INCLUDES ${SSL_REC_DIR}/fuzz ${SSL_REC_DIR}/tests
  LIBS ssl_record_layer OpenSSL::Crypto phone_start r740_standins COVERAGE ssl_record_layer)
if(TARGET ssl_record_fuzz)
  target_compile_options(ssl_record_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
