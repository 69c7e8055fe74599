# The WIM's signed-text and certificate decoding and its pending-request
# lists (wimi_ds): on the DER and X.509 readers, the crypto layer and the
# WIM service layer (memory, time, freers: wim_pemba). The server functions
# it calls (digests, the signer certificate lookup, the interface's key
# lookup) are named, not linked: the programs that use the library bring
# them (standins/ until the WIM server is built).
add_library(wimi_ds STATIC wimi_ds_req.cpp wimi_ds_sign.cpp wimi_ds_cert.cpp)
target_include_directories(wimi_ds PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(wimi_ds PRIVATE ${PROJECT_SOURCE_DIR}/standins)
# r740_host: the report of a failed assertion.
target_link_libraries(wimi_ds PUBLIC wimi_der wim_crypto wim_pemba r740_host)

# The test programs of the WIM's layers take the server calls and the key
# lookup from the stand-ins (r740_standins, which the framework under the
# phone clock needs anyway), with phone memory.
set(WIMI_SERVICE_SOURCES ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp)

# Certificates, keys and oracles are made at test time by openssl and
# Debian's python3 (tests/make_wimi_certs.py). The fuzz entry is replayed
# as a case.
r740_test(NAME wimi_ds_tests
  SOURCES tests/wimi_ds_test.cpp tests/wimi_ds_sign_test.cpp tests/wimi_ds_cert_test.cpp
    tests/wimi_ds_fuzz_replay_test.cpp fuzz/wimi_ds_cert_fuzz_entry.cpp ${WIMI_SERVICE_SOURCES}
  LIBS wimi_ds corelibs phone_os r740_standins)
if(TARGET wimi_ds_tests)
  target_include_directories(wimi_ds_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(wimi_ds_tests PRIVATE
    WIMI_TEST_SCRIPT_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
endif()

if(R740_FUZZ)
  # Certificate decoding of arbitrary bytes, both forms, every output:
  #   cmake --preset fuzz
  #   cmake --build --preset fuzz --target wimi_ds_cert_fuzz
  #   build/fuzz/wap_services/servers/wim/wimi/wimi_ds_cert_fuzz corpus -max_total_time=600 -max_len=3000
  r740_fuzz_target(NAME wimi_ds_cert_fuzz
    SOURCES fuzz/wimi_ds_cert_fuzz.cpp fuzz/wimi_ds_cert_fuzz_entry.cpp
    LIBS wimi_ds corelibs phone_os r740_standins
    INCLUDES ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    COVERAGE wimi_ds)
  if(TARGET wimi_ds_cert_fuzz)
    target_compile_options(wimi_ds_cert_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endif()
