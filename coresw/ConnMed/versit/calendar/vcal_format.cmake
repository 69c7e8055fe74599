# The vCalendar format's writer beside its reader (vcal_format.cpp); bad
# entries are logged through the simulation's trace.
target_sources(vcal_codec PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/vcal_write.cpp)
target_link_libraries(vcal_codec PRIVATE simlib)

# The format's unit tests: the date, repeat, icon, birth-year and number
# helpers, entries parsed through the calendar template and written back;
# the program also replays the fuzz target's entry and its seeds.
r740_test(NAME vcal_format_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_format_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_fuzz_entry.cpp
  LIBS vcal_codec phone_start r740_standins)
if(TARGET vcal_format_tests)
  target_include_directories(vcal_format_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(vcal_format_tests PRIVATE
    R740_VCAL_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_seeds")
endif()

# What the phone writes read by libical's vCalendar 1.0 reader
# (libicalvcal) and converted to iCalendar; what libicalvcal writes read by
# the phone. The oracle is for the tests only.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VCAL_LIBICAL QUIET IMPORTED_TARGET libical)
endif()
find_library(VCAL_ICALVCAL icalvcal)
if(VCAL_ICALVCAL AND VCAL_LIBICAL_FOUND)
  r740_test(NAME vcal_oracle_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_oracle_test.cpp
    LIBS vcal_codec phone_start ${VCAL_ICALVCAL} PkgConfig::VCAL_LIBICAL r740_standins)
else()
  message(STATUS "vcal_oracle_tests: libical's vCalendar parser not found (scripts/install-deps.sh)")
endif()

# Arbitrary bytes in arbitrary chunks through the calendar template into
# the entry reader and the writer (the fuzz preset):
#   cmake --build --preset fuzz --target vcal_fuzz
#   build/fuzz/coresw/ConnMed/versit/calendar/vcal_fuzz coresw/ConnMed/versit/calendar/fuzz/vcal_seeds \
#     -max_total_time=60 -max_len=4000
r740_fuzz_target(NAME vcal_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcal_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS vcal_codec phone_start r740_standins COVERAGE vcal_codec versit_text)
if(TARGET vcal_fuzz)
  target_compile_options(vcal_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
