# The crypto adaptation layer (wim_crypto): the one way from the phone
# software to libcrypto. It links libcrypto only; the library's deprecated
# calls (RSA from n and e, RC4) are made in its own sources alone.
add_library(wim_crypto STATIC cryptolib.cpp cryptolib_cipher.cpp)
target_include_directories(wim_crypto PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wim_crypto PUBLIC OpenSSL::Crypto)

# The layer against the published vectors and its peers at test time:
# openssl (keys, encryption, signatures) and Debian's python3 (hmac and
# cryptography). The fuzz target's entry is replayed as a case.
r740_test(NAME wim_crypto_tests
  SOURCES tests/cryptolib_test.cpp tests/cryptolib_cipher_test.cpp tests/cryptolib_test_support.cpp
    tests/cryptolib_fuzz_replay_test.cpp fuzz/cryptolib_key_fuzz_entry.cpp
  LIBS wim_crypto)
if(TARGET wim_crypto_tests)
  target_include_directories(wim_crypto_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

if(R740_FUZZ)
  r740_fuzz_target(NAME cryptolib_key_fuzz SOURCES fuzz/cryptolib_key_fuzz.cpp fuzz/cryptolib_key_fuzz_entry.cpp
    LIBS wim_crypto COVERAGE wim_crypto)
  target_include_directories(cryptolib_key_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
