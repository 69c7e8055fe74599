# Certificate chains and the store's certificate read (wim_cert_chain): the
# chain read from a verification request, the validity and issued-by tests,
# the statuses of the chain and of the candidate roots, over the
# certificate library and the phone store.
add_library(wim_cert_chain STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_cert_chain.cpp)
target_include_directories(wim_cert_chain PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(wim_cert_chain PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(wim_cert_chain PUBLIC ssl_cert wim_cert_store wim_pemba)

# The access layer reads certificates through it; the server's handlers of
# the certificate read, the chain verification and the multi-part
# transfers join the server.
target_link_libraries(wim_access PUBLIC wim_cert_chain)
target_sources(wim_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_cert.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_cert_parts.cpp)

# Chain verification and certificate read through the server outside any
# task, on phone memory and a fresh permanent-memory folder, with
# certificates made at test time (tests/make_chain_certs.py).
r740_test(NAME wim_cert_chain_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_cert_chain_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_core_state.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_chain_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_chain_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_chain_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_sim_deleg_double.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wim_server wim_access phone_start r740_standins)
if(TARGET wim_cert_chain_tests)
  target_include_directories(wim_cert_chain_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(wim_cert_chain_tests PRIVATE
    WIM_CHAIN_CERT_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_chain_certs.py")
endif()

# The multi-part transfers through the server in a running task beside the
# real card reader (tests/wim_card_phone.cpp), on a fresh permanent-memory
# folder; their timers are stepped inside the task.
r740_test(NAME wim_cert_parts_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_cert_parts_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wim_server wim_access cardread_server phone_start r740_standins)
if(TARGET wim_cert_parts_tests)
  target_include_directories(wim_cert_parts_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(wim_cert_parts_tests PRIVATE
    WIM_CHAIN_CERT_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_chain_certs.py")
endif()

# Fuzzing the chain intake of 0x20 (formats, entry lengths, format 5's short
# last entry) over arbitrary bytes (fuzz/wim_chain_fuzz_entry.cpp, replayed
# by wim_cert_chain_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wim_chain_fuzz
#   build/fuzz/wap_services/servers/wim/wim_chain_fuzz corpus -max_total_time=600 -max_len=4096
r740_fuzz_target(NAME wim_chain_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_chain_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_chain_fuzz_entry.cpp
  LIBS wim_cert_chain r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wim_cert_chain)
