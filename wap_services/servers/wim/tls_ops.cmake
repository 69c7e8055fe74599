# The WIM server's TLS operations (wim_tls_ops): the capability table, the
# TLS contexts and sessions over the WIM interface's tables, and the secrets
# (PRF, master secret, key block, Finished) over the crypto layer. They
# answer through the callback table the access layer hands them.
add_library(wim_tls_ops STATIC wim_tls_secrets.cpp wim_tls_caps.cpp)
target_include_directories(wim_tls_ops PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wim_tls_ops PUBLIC wimi_tls wim_crypto wim_pemba)

# The operations against their peers at test time (tests/make_tls_oracles.py:
# openssl's key, decryption and TLS1-PRF, hashlib's SSL 3.0), answering
# through a recording callback table, on phone memory.
r740_test(NAME wim_tls_ops_tests
  SOURCES tests/wim_tls_ops_test.cpp tests/wim_tls_secrets_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests/cryptolib_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wim_tls_ops corelibs phone_os r740_standins)
if(TARGET wim_tls_ops_tests)
  target_include_directories(wim_tls_ops_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests)
  target_compile_definitions(wim_tls_ops_tests PRIVATE
    WIM_TLS_TEST_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_tls_oracles.py")
endif()
