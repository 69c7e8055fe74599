# The WIM's TLS session and handshake-context tables (wimi_tls): the
# contexts sit in a pending-request list of wimi_ds, the key-exchange key is
# the crypto layer's; memory and the clock are the WIM service layer's.
add_library(wimi_tls STATIC wimi_tls.cpp)
target_include_directories(wimi_tls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(wimi_tls PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(wimi_tls PUBLIC wimi_ds wim_crypto wim_pemba)

# The tables on the phone clock, which the tests move.
r740_test(NAME wimi_tls_tests SOURCES tests/wimi_tls_test.cpp ${WIMI_SERVICE_SOURCES}
  LIBS wimi_tls corelibs phone_os r740_standins)
if(TARGET wimi_tls_tests)
  target_include_directories(wimi_tls_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/servers/time)
endif()
