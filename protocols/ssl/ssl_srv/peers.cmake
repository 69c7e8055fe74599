# The SSL server against real peers on 127.0.0.1: the UI task with its
# socket server, and APPL_PROT_TASK with the real WIM and SSL servers and
# the harness's client objects; the peers (openssl s_server, a Python ssl
# server, gnutls-serv, a scripted SSL 3.0 server) and the certificates are
# made at test time.
add_library(ssl_peer_harness STATIC ${SSL_SRV_DIR}/tests/peer_harness.cpp ${SSL_SRV_DIR}/tests/peer_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
target_include_directories(ssl_peer_harness PUBLIC ${SSL_SRV_DIR}/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
  ${PROJECT_SOURCE_DIR}/wap_services/servers/wim PRIVATE ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
# The stand-ins' objects go into the programs, never into this archive.
target_include_directories(ssl_peer_harness PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(ssl_peer_harness PUBLIC ssl_srv phone_start group_starter GTest::gtest)

r740_test(NAME ssl_peer_tests
  SOURCES ${SSL_SRV_DIR}/tests/peer_test.cpp
  LIBS ssl_peer_harness r740_standins)
if(TARGET ssl_peer_tests)
  target_compile_definitions(ssl_peer_tests PRIVATE SSL_PEER_SCRIPTS="${SSL_SRV_DIR}/tests")
endif()
