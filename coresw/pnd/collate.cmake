# Name collation: names compared in the sort language's order through the
# language pack's collation tables, and in the Chinese orders through the
# predictive engine's Chinese database. On the language pack reader, the
# engine and the phone's memory blocks.
add_library(pnd_collate STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pb_collate.cpp)
target_include_directories(pnd_collate PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_collate PUBLIC ui_langpack t9 phone_os)

# The comparisons over tables of the tests' own, the tables of the pack
# generator, and the replay of the fuzz entry.
r740_test(NAME pnd_collate_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_collate_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_collate_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_collate_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_collate ppmgen_lib ppmgen_collate)
if(TARGET pnd_collate_tests)
  target_include_directories(pnd_collate_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests)
  add_dependencies(pnd_collate_tests language_pack)
endif()

# The comparisons over arbitrary names and tables under libFuzzer (the
# entry is replayed by pnd_collate_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target pb_collate_fuzz
#   mkdir -p corpus && build/fuzz/coresw/pnd/pb_collate_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME pb_collate_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_collate_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_collate_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS pnd_collate COVERAGE pnd_collate)
