# The SSL server: the header of its messages (resource 0x6C) for every
# client, and the server object with its connections, sessions and WIM
# requests over the record layer, the certificate library and the crypto
# layer, with the handshake messages, and the connection's state machine.
set(SSL_SRV_DIR ${CMAKE_CURRENT_SOURCE_DIR}/ssl_srv)
add_library(ssl_srv_if INTERFACE)
# The harness's switch between the double and the real state machine.
set(SSL_SM_WRAP "LINKER:--wrap=_Z22ssl_conn_state_machineP13SslConnectionP8WapEvent")
target_include_directories(ssl_srv_if INTERFACE ${SSL_SRV_DIR})

add_library(ssl_srv STATIC ${SSL_SRV_DIR}/ssl_srv.cpp ${SSL_SRV_DIR}/ssl_conn.cpp ${SSL_SRV_DIR}/ssl_wim_req.cpp
  ${SSL_SRV_DIR}/ssl_conn_sm.cpp)
target_include_directories(ssl_srv PUBLIC ${SSL_SRV_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
target_link_libraries(ssl_srv PUBLIC ssl_srv_if ssl_hs_msgs ssl_record_layer ssl_cert ssl_cipher wim_crypto wim_pemba wap_common
  framework phone_os)

# The server on an event harness: a socket-server stub, a scripted WIM peer,
# a recording client and user-interaction object, and a recording double of
# the connection's state machine in front of the real one (the link wraps
# the machine's symbol; a test chooses); the fuzz entry replayed.
r740_test(NAME ssl_srv_tests
  SOURCES ${SSL_SRV_DIR}/tests/srv_harness.cpp ${SSL_SRV_DIR}/tests/srv_test.cpp ${SSL_SRV_DIR}/tests/conn_test.cpp
    ${SSL_SRV_DIR}/tests/wim_req_test.cpp ${SSL_SRV_DIR}/tests/srv_fuzz_replay_test.cpp
    ${SSL_SRV_DIR}/tests/sm_test.cpp
    ${SSL_SRV_DIR}/fuzz/srv_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS ssl_srv OpenSSL::Crypto phone_start r740_standins)
if(TARGET ssl_srv_tests)
  target_include_directories(ssl_srv_tests PRIVATE ${SSL_SRV_DIR}/tests ${SSL_SRV_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
  target_link_options(ssl_srv_tests PRIVATE ${SSL_SM_WRAP})
endif()

# Arbitrary resource-0x6C messages into the server:
#   cmake --preset fuzz && cmake --build --preset fuzz --target ssl_srv_fuzz
#   mkdir -p ssl-srv-corpus && build/fuzz/protocols/ssl/ssl_srv_fuzz ssl-srv-corpus -max_total_time=600
r740_fuzz_target(NAME ssl_srv_fuzz
  SOURCES ${SSL_SRV_DIR}/fuzz/srv_fuzz.cpp ${SSL_SRV_DIR}/fuzz/srv_fuzz_entry.cpp ${SSL_SRV_DIR}/tests/srv_harness.cpp
  INCLUDES ${SSL_SRV_DIR}/fuzz ${SSL_SRV_DIR}/tests ${PROJECT_SOURCE_DIR}/wap_services/servers/wim
  LIBS ssl_srv OpenSSL::Crypto phone_start r740_standins COVERAGE ssl_srv)
if(TARGET ssl_srv_fuzz)
  target_link_options(ssl_srv_fuzz PRIVATE ${SSL_SM_WRAP})
endif()
