# The handshake messages of a connection (ssl_hs_msgs): the client's
# messages built, the server's checked and taken apart, the handshake hashes,
# the alerts and the pending keys, over the record layer's events and key
# records, the cipher suites, the crypto layer (hashes, RSA, ciphers), the
# WIM server's message layouts, the WAP common library and the phone OS.
set(SSL_HS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/ssl_srv)
add_library(ssl_hs_msgs STATIC ${SSL_HS_DIR}/ssl_hs_msgs.cpp)
target_include_directories(ssl_hs_msgs PUBLIC ${SSL_HS_DIR})
target_include_directories(ssl_hs_msgs PRIVATE ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
target_link_libraries(ssl_hs_msgs PUBLIC ssl_record_layer ssl_cipher ssl_cert wim_crypto wap_common phone_os)

# The routines over hand-built connection records, with server messages as
# a real server sends them (certificates made by openssl at test time and
# parsed by the certificate library), libcrypto as the oracle of hashes,
# signatures and ciphers; the fuzz entry replayed.
r740_test(NAME ssl_hs_msgs_tests
  SOURCES ${SSL_HS_DIR}/tests/hs_msgs_test.cpp
    ${SSL_HS_DIR}/tests/hs_fuzz_replay_test.cpp ${SSL_HS_DIR}/fuzz/hs_fuzz_entry.cpp
    ${SSL_HS_DIR}/fuzz/hs_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS ssl_hs_msgs OpenSSL::Crypto phone_start r740_standins)
if(TARGET ssl_hs_msgs_tests)
  target_include_directories(ssl_hs_msgs_tests PRIVATE ${SSL_HS_DIR}/tests ${SSL_HS_DIR}/fuzz ${PROJECT_SOURCE_DIR}/protocols/ssl/wapcommon/tests
    ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
endif()

# Each server handshake message (and alerts, ChangeCipherSpec) into its
# routine over a connection in the matching phase:
#   cmake --preset fuzz && cmake --build --preset fuzz --target ssl_hs_msgs_fuzz
#   mkdir -p ssl-hs-corpus
#   build/fuzz/protocols/ssl/ssl_hs_msgs_fuzz ssl-hs-corpus -max_total_time=600
r740_fuzz_target(NAME ssl_hs_msgs_fuzz
  SOURCES ${SSL_HS_DIR}/fuzz/hs_fuzz.cpp ${SSL_HS_DIR}/fuzz/hs_fuzz_entry.cpp ${SSL_HS_DIR}/fuzz/hs_support.cpp
  INCLUDES ${SSL_HS_DIR}/fuzz ${PROJECT_SOURCE_DIR}/wap_services/servers/wim
  LIBS ssl_hs_msgs phone_start r740_standins COVERAGE ssl_hs_msgs)
if(TARGET ssl_hs_msgs_fuzz)
  target_compile_options(ssl_hs_msgs_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
