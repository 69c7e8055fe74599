# The reading and browsing requests of the calendar server (0x73, 0x7D,
# 0x9E, 0xA0, 0xA8, 0xAF, 0xB1, 0xB3), with their tests on a test folder's
# permanent memory; the program also replays the fuzz target's entry.
if(TARGET cldr_server)
  target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_req_read.cpp)

  r740_test(NAME cldr_req_read_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_req_read_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_req_read_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_req_read_fuzz_entry.cpp
    LIBS cldr_server phone_start r740_standins)
  if(TARGET cldr_req_read_tests)
    target_include_directories(cldr_req_read_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  endif()

  # The eight requests over arbitrary request bytes on a calendar held in
  # memory (the fuzz preset):
  #   cmake --build --preset fuzz --target cldr_req_read_fuzz
  #   build/fuzz/ujx_ui/ujx_ui_time_mgmt/servers/calendar/cldr_req_read_fuzz -max_total_time=60
  r740_fuzz_target(NAME cldr_req_read_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_req_read_fuzz.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_req_read_fuzz_entry.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    LIBS cldr_server phone_start r740_standins COVERAGE cldr_server)
  if(TARGET cldr_req_read_fuzz)
    target_compile_options(cldr_req_read_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endif()
