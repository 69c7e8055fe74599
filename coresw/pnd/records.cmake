# Phonebook records and fields (Record and Field framework classes, the
# field definition table, field sub-blocks and record images) and the
# request protocol's header for clients, on the KMF message parameters,
# the UCS-2 and dial-string libraries and the object framework.
add_library(pnd_records STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_protocol.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_field.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_record.cpp)
target_include_directories(pnd_records PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_records PUBLIC corelibs framework phone_os)

# The protocol's tables against the codec, the records and fields, and the
# replay of both fuzz entries.
r740_test(NAME pnd_records_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_protocol_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_field_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_record_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_records_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_msg_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_image_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_records r740_standins)
if(TARGET pnd_records_tests)
  target_include_directories(pnd_records_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# libFuzzer targets (their entries are replayed by pnd_records_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target pb_msg_fuzz pb_image_fuzz
#   mkdir -p corpus && build/fuzz/coresw/pnd/pb_msg_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME pb_msg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_msg_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_msg_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS pnd_records r740_standins COVERAGE pnd_records)
r740_fuzz_target(NAME pb_image_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_image_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_image_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS pnd_records r740_standins COVERAGE pnd_records)
