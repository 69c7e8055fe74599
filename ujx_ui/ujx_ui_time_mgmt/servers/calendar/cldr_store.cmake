# The calendar notes in permanent memory (group 0x33) with their sorted
# index, the calendar's settings records (group 0x38) and the conversions
# between note messages and note records.
if(TARGET cldr_msg AND TARGET cldr_date)
  add_library(cldr_store STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_store.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_store_index.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_store_note.cpp)
  target_include_directories(cldr_store PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(cldr_store PUBLIC cldr_msg cldr_date pmm corelibs phone_os)

  # The store on the real permanent memory in a test folder; the program
  # also replays the fuzz target's entry (fuzz/).
  r740_test(NAME cldr_store_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_store_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_store_note_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_store_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_store_fuzz_entry.cpp
    LIBS cldr_store phone_start r740_standins)
  if(TARGET cldr_store_tests)
    target_include_directories(cldr_store_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  endif()

  # The full read of a note record over arbitrary record bytes (the fuzz
  # preset):
  #   cmake --build --preset fuzz --target cldr_store_fuzz
  #   build/fuzz/ujx_ui/ujx_ui_time_mgmt/servers/calendar/cldr_store_fuzz -max_total_time=60
  r740_fuzz_target(NAME cldr_store_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_store_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_store_fuzz_entry.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    LIBS cldr_store phone_start r740_standins COVERAGE cldr_store)
  if(TARGET cldr_store_fuzz)
    target_compile_options(cldr_store_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endif()
