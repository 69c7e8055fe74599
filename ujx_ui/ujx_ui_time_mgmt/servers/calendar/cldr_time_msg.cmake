# The calendar's requests to the time server and the reading of its replies
# and indications (sub-block walks, the date-time sub-block), shared by the
# calendar server, the time management applications and the multipart
# editor's time helpers. On the framework's messages, the phone's memory
# blocks and the date library; the time server's message constants come
# with the base libraries' include folders.
add_library(cldr_time_msg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_time_msg.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cldr_time_sb.cpp)
target_include_directories(cldr_time_msg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_time_msg PUBLIC corelibs framework phone_os)
# The multipart editor's time helpers (ui_platform/dialogs/multipart/cldr.cpp)
# walk the time server's sub-blocks with this library: ui_core links it
# (ui_platform/dialogs/CMakeLists.txt).

# The unit tests; the program also replays the fuzz target's entry (fuzz/).
# The framework's messages link with the phone's start and the stand-ins,
# whose services the framework names.
r740_test(NAME cldr_time_msg_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_time_msg_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_time_msg_fuzz_entry.cpp
  LIBS cldr_time_msg phone_start r740_standins)
if(TARGET cldr_time_msg_tests)
  target_include_directories(cldr_time_msg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The readers of the time server's replies under arbitrary payloads in real
# KMF messages (the fuzz preset):
#   cmake --build --preset fuzz --target cldr_time_msg_fuzz
#   mkdir -p cldr-time-corpus
#   build/fuzz/ujx_ui/ujx_ui_time_mgmt/servers/calendar/cldr_time_msg_fuzz cldr-time-corpus -max_total_time=600 -max_len=300
r740_fuzz_target(NAME cldr_time_msg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_time_msg_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_time_msg_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS cldr_time_msg phone_start r740_standins COVERAGE cldr_time_msg)
if(TARGET cldr_time_msg_fuzz)
  target_compile_options(cldr_time_msg_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
