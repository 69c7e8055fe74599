# The note editor's field rules: the field tables of each note type, the
# type flags, the option lists and the records of the date, time and text
# editors and the phonebook fetch, and the rules that check and store what
# the user enters, start new notes and complete notes before they are
# written. Pure functions on the editor's working state; the dialogs'
# records come from the common dialogs' headers.
add_library(cldr_fields STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_fields.cpp)
target_include_directories(cldr_fields PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_fields PUBLIC cldr_msg cldr_date cldr_time_msg ui_core corelibs framework phone_os)

# The rules' tables of cases; the program also replays the fuzz entry. The
# default subjects are the language pack's texts.
r740_test(NAME cldr_fields_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_fields_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_fields_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_fields_fuzz_entry.cpp
  LIBS cldr_fields phone_start r740_standins)
if(TARGET cldr_fields_tests)
  target_include_directories(cldr_fields_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(cldr_fields_tests language_pack)
endif()

# The received-note save rule over arbitrary notes unpacked from the bytes
# (the fuzz preset):
#   cmake --build --preset fuzz --target cldr_fields_fuzz
#   mkdir -p cldr-fields-corpus
#   build/fuzz/ujx_ui/ujx_ui_time_mgmt/appls/calendar/cldr_fields_fuzz cldr-fields-corpus -max_total_time=600 -max_len=2000
r740_fuzz_target(NAME cldr_fields_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_fields_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_fields_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS cldr_fields phone_start r740_standins COVERAGE cldr_fields)
if(TARGET cldr_fields_fuzz)
  target_compile_options(cldr_fields_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
