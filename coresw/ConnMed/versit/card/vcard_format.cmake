# The vCard format's tests: the unit tests with the fuzz entry's replay, and
# the oracle cases against Debian's vCard readers and writers (python3-vobject
# for 3.0, libical's libicalvcal for 2.1) and Python's codecs.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VCARD_LIBICAL QUIET IMPORTED_TARGET libical)
endif()
find_library(VCARD_ICALVCAL icalvcal)
find_program(VCARD_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(VCARD_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_format_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_test_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_fuzz_entry.cpp)
set(VCARD_TEST_LIBS vcard_codec phone_start r740_standins)
if(VCARD_ICALVCAL AND VCARD_LIBICAL_FOUND)
  list(APPEND VCARD_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_oracle_test.cpp)
  list(APPEND VCARD_TEST_LIBS ${VCARD_ICALVCAL} PkgConfig::VCARD_LIBICAL)
endif()
r740_test(NAME vcard_format_tests SOURCES ${VCARD_TEST_SOURCES} LIBS ${VCARD_TEST_LIBS})
if(TARGET vcard_format_tests)
  target_include_directories(vcard_format_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(vcard_format_tests PRIVATE R740_DEBIAN_PYTHON="${VCARD_DEBIAN_PYTHON3}")
endif()

# Arbitrary bytes in arbitrary chunks through the parser into an entry and
# written again (the fuzz preset):
#   cmake --build --preset fuzz --target vcard_fuzz
#   mkdir -p vcard-corpus
#   build/fuzz/coresw/ConnMed/versit/card/vcard_fuzz vcard-corpus -max_total_time=60 -max_len=4000
r740_fuzz_target(NAME vcard_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS vcard_codec phone_start r740_standins COVERAGE vcard_codec versit_text)
if(TARGET vcard_fuzz)
  target_compile_options(vcard_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
if(TARGET vcard_format_tests)
  target_compile_definitions(vcard_format_tests PRIVATE VCARD_FUZZ_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds")
endif()
