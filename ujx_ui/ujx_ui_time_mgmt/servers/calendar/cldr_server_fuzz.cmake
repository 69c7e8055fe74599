# Whole requests through the calendar server's dispatcher and its handler
# table, with a time server answering at once, on a permanent memory held in
# memory (fuzz/cldr_mem_store.h, shared with the server's benchmark); the
# test program replays the fuzz target's entry.
if(TARGET cldr_server)
  r740_test(NAME cldr_server_fuzz_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_server_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_mem_store.cpp
    LIBS cldr_server phone_start r740_standins)
  if(TARGET cldr_server_fuzz_tests)
    target_include_directories(cldr_server_fuzz_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  endif()

  #   cmake --build --preset fuzz --target cldr_server_fuzz
  #   build/fuzz/ujx_ui/ujx_ui_time_mgmt/servers/calendar/cldr_server_fuzz -max_total_time=60
  r740_fuzz_target(NAME cldr_server_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_server_fuzz.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_server_fuzz_entry.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_mem_store.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    LIBS cldr_server phone_start r740_standins COVERAGE cldr_server)
  if(TARGET cldr_server_fuzz)
    target_compile_options(cldr_server_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endif()
