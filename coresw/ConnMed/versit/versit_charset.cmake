# The charsets and transfer encodings of versit_text: their unit tests (with
# Python's codecs as the oracle, run as the Debian interpreter), the decoders'
# fuzz target and the replay of its seeds.
r740_test(NAME versit_charset_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_charset_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_decode_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_decode_fuzz_entry.cpp
  LIBS versit_text phone_start r740_standins)
if(TARGET versit_charset_tests)
  find_program(R740_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  target_compile_definitions(versit_charset_tests PRIVATE R740_DEBIAN_PYTHON="${R740_DEBIAN_PYTHON3}")
  target_include_directories(versit_charset_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Every decoder over arbitrary bytes in arbitrary chunks (the fuzz preset):
#   cmake --build --preset fuzz --target versit_decode_fuzz
#   mkdir -p versit-decode-corpus
#   build/fuzz/coresw/ConnMed/versit/versit_decode_fuzz versit-decode-corpus -max_total_time=60 -max_len=4000
r740_fuzz_target(NAME versit_decode_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_decode_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_decode_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS versit_text phone_start r740_standins COVERAGE versit_text)
if(TARGET versit_decode_fuzz)
  target_compile_options(versit_decode_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
