# The object templates' parser, built into versit_text beside the template
# slots (versit_template.cpp).
target_sources(versit_text PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/versit_parse.cpp)

# The unit tests of the templates and the parser, the parser against
# python3-vobject's reader (run as the Debian interpreter); the program also
# replays the fuzz target's seeds and a fixed series of chunked inputs
# through the fuzz entry (fuzz/versit_parse_fuzz_entry.cpp).
r740_test(NAME versit_parse_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_parse_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_parse_oracle_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/versit_parse_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_parse_fuzz_entry.cpp
  LIBS versit_text phone_start r740_standins)
if(TARGET versit_parse_tests)
  target_include_directories(versit_parse_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  find_program(R740_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  target_compile_definitions(versit_parse_tests PRIVATE
    VERSIT_PARSE_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_parse_seeds" R740_DEBIAN_PYTHON="${R740_DEBIAN_PYTHON3}")
endif()

# Arbitrary bytes in arbitrary chunks into a vCard, a calendar and a message
# template (the fuzz preset):
#   cmake --build --preset fuzz --target versit_parse_fuzz
#   mkdir -p versit-parse-corpus
#   build/fuzz/coresw/ConnMed/versit/versit_parse_fuzz versit-parse-corpus \
#     coresw/ConnMed/versit/fuzz/versit_parse_seeds -max_total_time=60 -max_len=4000
r740_fuzz_target(NAME versit_parse_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_parse_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/versit_parse_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS versit_text phone_start r740_standins COVERAGE versit_text)
if(TARGET versit_parse_fuzz)
  target_compile_options(versit_parse_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
