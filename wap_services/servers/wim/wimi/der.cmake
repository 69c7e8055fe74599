# wimi_der: the WIM's DER reader with its PKCS#15 record decoders and the
# X.509 field reader. Its only allocation (the authority key identifier's
# copy) is the WIM service layer's (wim_pemba).
add_library(wimi_der STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_der.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_p15.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_x509.cpp)
target_include_directories(wimi_der PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_der PUBLIC wim_pemba)

# The readers' tests, on DER records the tests build and on certificates
# made at test time by openssl and python3-cryptography
# (tests/make_x509_certs.py); they also replay the fuzz entries (fuzz/). The
# stand-ins (r740_standins) come for the objects that the clock of the
# service layer's time (corelibs) needs.
r740_test(NAME wimi_der_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_der_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_p15_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_x509_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_der_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_der_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wimi_der corelibs phone_os r740_standins)
if(TARGET wimi_der_tests)
  target_include_directories(wimi_der_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(wimi_der_tests PRIVATE WIMI_TESTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
endif()

# Fuzzing (wimi_der_fuzz_entry.cpp, replayed by wimi_der_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wimi_p15_fuzz wimi_x509_fuzz
#   mkdir -p wimi-p15-corpus wimi-x509-corpus
#   build/fuzz/wap_services/servers/wim/wimi/wimi_p15_fuzz wimi-p15-corpus -max_total_time=600 -max_len=2048
#   build/fuzz/wap_services/servers/wim/wimi/wimi_x509_fuzz wimi-x509-corpus -max_total_time=600 -max_len=4096
foreach(entry p15 x509)
  r740_fuzz_target(NAME wimi_${entry}_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_${entry}_fuzz.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wimi_der_fuzz_entry.cpp
    INCLUDES ${PROJECT_SOURCE_DIR}/standins
    LIBS wimi_der corelibs phone_os r740_standins COVERAGE wimi_der)
  if(TARGET wimi_${entry}_fuzz)
    target_compile_options(wimi_${entry}_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endforeach()
