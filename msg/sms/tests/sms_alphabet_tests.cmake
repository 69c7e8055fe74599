# The tests of the alphabet, the message record and the requests, in one
# program: the tables' edge cases, the record's parts and sizes, the
# requests' bytes, the replay of the fuzz targets' seeds, and (with
# libosmocore installed) 7-bit packing and address fields against
# libosmocore's.
# The stand-ins these programs need (the tone server's request packer, and
# the terminal adapter ports the framework's media call), compiled in alone:
# the stand-ins' object library also holds a stand-in of this library's
# record functions.
set(MSG_SMS_ALPHABET_STANDINS ${PROJECT_SOURCE_DIR}/standins/ToneServer.cpp
  ${PROJECT_SOURCE_DIR}/standins/StandinServer.cpp ${PROJECT_SOURCE_DIR}/standins/TerminalAdapterPort.cpp)
set(MSG_SMS_ALPHABET_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/sms_alphabet_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_msg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_requests_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_alphabet_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_alphabet_fuzz_entry.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  ${MSG_SMS_ALPHABET_STANDINS})
set(MSG_SMS_ALPHABET_TEST_LIBS msg_sms)
if(TARGET PkgConfig::OSMOGSM)
  list(APPEND MSG_SMS_ALPHABET_TESTS ${CMAKE_CURRENT_LIST_DIR}/sms_osmocom_test.cpp)
  list(APPEND MSG_SMS_ALPHABET_TEST_LIBS PkgConfig::OSMOGSM)
else()
  message(STATUS "libosmogsm not found: the SMS alphabet's comparison with libosmocore left out")
endif()
r740_test(NAME msg_sms_alphabet_tests SOURCES ${MSG_SMS_ALPHABET_TESTS} LIBS ${MSG_SMS_ALPHABET_TEST_LIBS})
if(TARGET msg_sms_alphabet_tests)
  target_include_directories(msg_sms_alphabet_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../fuzz
    ${PROJECT_SOURCE_DIR}/host/tests/shared ${PROJECT_SOURCE_DIR}/standins)
  # The placeholder text of a missing part comes from the language pack.
  add_dependencies(msg_sms_alphabet_tests language_pack)
endif()

# The decoders of received bytes under libFuzzer (the fuzz preset):
#   cmake --build --preset fuzz --target sms_params_fuzz sms_gsm7_fuzz sms_cb_page_fuzz
#   mkdir -p sms-params-corpus
#   build/fuzz/msg/sms/sms_params_fuzz sms-params-corpus -max_total_time=600 -max_len=300
# The parameter sub-block 0x0B (sms_params_parse), septets to UCS-2
# (gsm7_to_ucs2, with the address fields beside it) and a cell broadcast
# page's text (cb_page_text_decode); their entries
# (fuzz/sms_alphabet_fuzz_entry.cpp) are replayed by msg_sms_alphabet_tests.
foreach(target sms_params_fuzz sms_gsm7_fuzz sms_cb_page_fuzz)
  r740_fuzz_target(NAME ${target}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/${target}.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_alphabet_fuzz_entry.cpp
      ${MSG_SMS_ALPHABET_STANDINS}
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../fuzz ${PROJECT_SOURCE_DIR}/standins
    LIBS msg_sms COVERAGE msg_sms)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE -fno-sanitize-recover=undefined)
  endif()
endforeach()
