# The certificate library (ssl_cert): WTLS and X.509 certificate objects,
# their names and extensions as component lists, on the crypto layer
# (signatures, keys, digests), the UI platform's DER element reader and the
# phone OS (memory blocks, the certificate lock).
add_library(ssl_cert STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cert/cert_object.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cert/cert_names.cpp)
target_include_directories(ssl_cert PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/cert)
target_link_libraries(ssl_cert PUBLIC wim_crypto ui_records phone_os)

# The library against certificates that openssl and Debian's python3 make
# at test time (tests/make_certs.py); the fuzz target's entry is replayed as
# a case; the certificate lock on a running kernel (the kernel harness).
r740_test(NAME ssl_cert_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cert/tests/cert_object_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cert/tests/cert_names_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cert/tests/cert_test_support.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cert/tests/cert_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cert/tests/cert_lock_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cert/fuzz/cert_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS ssl_cert phone_start r740_standins)
if(TARGET ssl_cert_tests)
  target_include_directories(ssl_cert_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cert/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/cert/fuzz ${PROJECT_SOURCE_DIR}/coresw/os/tests)
  target_compile_definitions(ssl_cert_tests PRIVATE
    CERT_TEST_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/cert/tests/make_certs.py")
endif()

if(R740_FUZZ)
  r740_fuzz_target(NAME ssl_cert_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cert/fuzz/cert_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cert/fuzz/cert_fuzz_entry.cpp
    LIBS ssl_cert COVERAGE ssl_cert)
  target_include_directories(ssl_cert_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cert/fuzz)
  target_compile_options(ssl_cert_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
