# The messages of resource 0x13 (one generated family: a field list per
# message type drives the engine's generic pack, unpack, length and clean,
# which the low-range set shares) and the note-type icon table beside them. On the framework's messages, the
# kernel's memory blocks and the base libraries' UCS-2 type.
add_library(cldr_msg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_msg_engine.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cldr_msg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_icon.cpp)
target_include_directories(cldr_msg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_msg PUBLIC corelibs framework phone_os)

# The family's unit tests; the program also replays the fuzz target's entry.
r740_test(NAME cldr_msg_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_msg_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_msg_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_msg_fuzz_entry.cpp
  LIBS cldr_msg phone_start r740_standins)
if(TARGET cldr_msg_tests)
  target_include_directories(cldr_msg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Every unpack of resource 0x13 under libFuzzer (the fuzz preset):
#   cmake --build --preset fuzz --target cldr_msg_fuzz
#   mkdir -p cldr-msg-corpus
#   build/fuzz/ujx_ui/ujx_ui_time_mgmt/servers/calendar/cldr_msg_fuzz cldr-msg-corpus -max_total_time=600 -max_len=8000
r740_fuzz_target(NAME cldr_msg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_msg_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_msg_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS cldr_msg phone_start r740_standins COVERAGE cldr_msg)
if(TARGET cldr_msg_fuzz)
  target_compile_options(cldr_msg_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The UI task's start table creates the calendar server's stand-in, whose
# header names the family's records.
target_link_libraries(phone_start PUBLIC cldr_msg)
