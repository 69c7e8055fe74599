# The codec's sizes and bytes per message id, round trips, the reading's
# limits at the payload's end, and the fuzz entry's replay.
r740_test(NAME contacts_vcard_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_entry_data_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS contacts_vcard r740_standins)
if(TARGET contacts_vcard_tests)
  target_include_directories(contacts_vcard_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Any payload of any message id into the codec's reading, then the packing
# and freeing of what it filled (the entry is replayed by
# contacts_vcard_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_vcard_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/vcard/contacts_vcard_fuzz corpus -max_len=1024 -max_total_time=60
r740_fuzz_target(NAME contacts_vcard_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_vcard r740_standins COVERAGE contacts_vcard)
if(TARGET contacts_vcard_fuzz)
  target_compile_options(contacts_vcard_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
