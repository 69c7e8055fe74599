# The text buffer and the property-line reader of versit_text.
target_sources(versit_text PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/versit_line.cpp)

# The unit tests of the buffer, the reader and the text helpers, and the
# replay of the reader's fuzz seeds (fuzz/).
r740_test(NAME versit_buf_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_buf_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_line_fuzz_seed_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_line_oracle_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_line_fuzz_entry.cpp
  LIBS versit_text phone_start r740_standins)
if(TARGET versit_buf_tests)
  target_include_directories(versit_buf_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  # python3-vobject reads the same properties (the Debian interpreter).
  find_program(R740_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  target_compile_definitions(versit_buf_tests PRIVATE R740_DEBIAN_PYTHON="${R740_DEBIAN_PYTHON3}")
endif()

# Arbitrary bytes appended in arbitrary chunks and walked line by line (the
# fuzz preset):
#   cmake --build --preset fuzz --target versit_line_fuzz
#   mkdir -p versit-line-corpus
#   R740_WRITE_FUZZ_SEEDS=versit-line-corpus build/coresw/ConnMed/versit/versit_buf_tests --gtest_filter='VersitLineFuzz*'
#   build/fuzz/coresw/ConnMed/versit/versit_line_fuzz versit-line-corpus -max_total_time=60
r740_fuzz_target(NAME versit_line_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_line_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_line_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS versit_text phone_start r740_standins COVERAGE versit_text)
if(TARGET versit_line_fuzz)
  target_compile_options(versit_line_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
