# The low-range messages of resource 0x13 (ids 0x01 to 0x45) and their
# translation to and from the high-range family, on the family and the
# date library.
if(TARGET cldr_msg)
  add_library(cldr_lowrange STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_lowrange.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_lowrange_translate.cpp)
  target_include_directories(cldr_lowrange PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(cldr_lowrange PUBLIC cldr_msg corelibs framework phone_os)

  # Layouts, translations and the replay of the fuzz target's entry.
  r740_test(NAME cldr_lowrange_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_lowrange_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_lowrange_fuzz_entry.cpp
    LIBS cldr_lowrange phone_start r740_standins)
  if(TARGET cldr_lowrange_tests)
    target_include_directories(cldr_lowrange_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  endif()

  # Every low-range unpack and the request translation (the fuzz preset):
  #   cmake --build --preset fuzz --target cldr_lowrange_fuzz
  #   build/fuzz/ujx_ui/ujx_ui_time_mgmt/servers/calendar/cldr_lowrange_fuzz -max_total_time=60
  r740_fuzz_target(NAME cldr_lowrange_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_lowrange_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_lowrange_fuzz_entry.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    LIBS cldr_lowrange phone_start r740_standins COVERAGE cldr_lowrange)
  if(TARGET cldr_lowrange_fuzz)
    target_compile_options(cldr_lowrange_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endif()
