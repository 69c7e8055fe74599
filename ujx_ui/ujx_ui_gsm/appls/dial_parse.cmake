# gsm_dial_parse: the dial string parser with the SS field checks and the
# number conversions. The SS request it builds is laid out as the SS
# messages' header gives it; the SS server's call count it reads is kept by
# the SS server's network side (gsm_ss_net).
add_library(gsm_dial_parse STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gsm_dial_string.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gsm_ss_field.cpp)
target_include_directories(gsm_dial_parse PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_dial_parse PUBLIC gsm_ss_net gsm_ss_msg framework corelibs phone_os)

# The dialling applications, the SIM toolkit and the SIM server's call
# control (through the UI task's start) call it.
target_link_libraries(phone_start PUBLIC gsm_dial_parse)

# The parser's tests: the edge cases in tables, the number bytes against
# libosmocore's BCD coding (when libosmocore-dev is installed), strings that
# end where their memory ends, and the replay of the fuzz entry (fuzz/).
set(GSM_DIAL_PARSE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gsm_dial_string_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gsm_ss_field_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gsm_dial_string_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/gsm_dial_string_fuzz_entry.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp)
set(GSM_DIAL_PARSE_TEST_LIBS gsm_dial_parse)
if(OSMOGSM_FOUND)
  list(APPEND GSM_DIAL_PARSE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gsm_ss_field_osmocore_test.cpp)
  list(APPEND GSM_DIAL_PARSE_TEST_LIBS PkgConfig::OSMOGSM)
else()
  message(STATUS "libosmogsm not found: the number coding's comparison with it is left out")
endif()
r740_test(NAME gsm_dial_parse_tests SOURCES ${GSM_DIAL_PARSE_TEST_SOURCES} LIBS ${GSM_DIAL_PARSE_TEST_LIBS})
if(TARGET gsm_dial_parse_tests)
  target_include_directories(gsm_dial_parse_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing (gsm_dial_string_fuzz_entry.cpp, replayed by gsm_dial_parse_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_dial_string_parse_fuzz
#   mkdir -p gsm-dial-string-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_dial_string_parse_fuzz gsm-dial-string-corpus -max_total_time=600 -max_len=128
r740_fuzz_target(NAME gsm_dial_string_parse_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/gsm_dial_string_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/gsm_dial_string_fuzz_entry.cpp
  LIBS gsm_dial_parse COVERAGE gsm_dial_parse)
if(TARGET gsm_dial_string_parse_fuzz)
  target_compile_options(gsm_dial_string_parse_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
