# The cipher suites and the record MAC (over the crypto layer's hashes and
# HMAC, the sequence number as the record layer keeps it; the SSL 3.0 pads in
# a phone memory block).
add_library(ssl_cipher STATIC ${CMAKE_CURRENT_SOURCE_DIR}/record/ssl_cipher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/record/ssl_record_mac.cpp)
target_include_directories(ssl_cipher PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/record)
target_link_libraries(ssl_cipher PUBLIC ssl_record wim_crypto phone_os)

# The MACs against Debian's python3 (hmac and hashlib) at test time.
r740_test(NAME ssl_cipher_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record/tests/ssl_cipher_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/record/tests/ssl_record_mac_test.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp LIBS ssl_cipher)
if(TARGET ssl_cipher_tests)
  target_compile_definitions(ssl_cipher_tests PRIVATE R740_PYTHON3="/usr/bin/python3"
    R740_SSL_RECORD_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/record/tests")
endif()
