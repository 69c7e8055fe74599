# The cipher suites and the record MAC (over the crypto layer's hashes and
# HMAC, the sequence number as the record layer keeps it).
add_library(ssl_cipher STATIC ${CMAKE_CURRENT_SOURCE_DIR}/record/ssl_cipher.cpp)
target_include_directories(ssl_cipher PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/record)
target_link_libraries(ssl_cipher PUBLIC ssl_record)

r740_test(NAME ssl_cipher_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record/tests/ssl_cipher_test.cpp LIBS ssl_cipher)
