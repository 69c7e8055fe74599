# The phone's certificate store in permanent memory and the parser of
# downloaded certificates and trusted-CA structures (wim_cert_store): on the
# WIM interface's certificate decoding (wimi_ds), the crypto layer and the
# WIM service layer. The WIM interface core it asks about the card
# (availability, WIM list) is named, not linked: the programs bring it
# (standins/ until its issue builds it).
add_library(wim_cert_store STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_cert_struct.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_cert_store.cpp)
target_include_directories(wim_cert_store PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(wim_cert_store PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(wim_cert_store PUBLIC wimi_ds wim_crypto wim_pemba wim_card pmm)

# The access layer answers the certificate requests from the store.
target_link_libraries(wim_access PUBLIC wim_cert_store)

# The store on a fresh permanent-memory folder and the parser, with
# certificates, keys and structures made at test time by openssl and
# python3-cryptography (tests/make_store_certs.py); the fuzz entry is
# replayed as a case.
r740_test(NAME wim_cert_store_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_cert_store_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_core_state.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_cert_struct_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_cert_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_cert_struct_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wim_cert_store ssl_cert phone_start r740_standins)
if(TARGET wim_cert_store_tests)
  target_include_directories(wim_cert_store_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(wim_cert_store_tests PRIVATE
    WIM_STORE_CERT_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_store_certs.py")
endif()

# Fuzzing the parse of the hashed, signed and response structures over
# arbitrary bytes (wim_cert_struct_fuzz_entry.cpp, replayed by
# wim_cert_store_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wim_cert_struct_fuzz
#   build/fuzz/wap_services/servers/wim/wim_cert_struct_fuzz corpus -max_total_time=600 -max_len=4096
r740_fuzz_target(NAME wim_cert_struct_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_cert_struct_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_cert_struct_fuzz_entry.cpp
  LIBS wim_cert_store r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wim_cert_store)
