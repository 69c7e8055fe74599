# The Java UI helpers: the text ids of loader errors and HTTP statuses (a
# library of their own below the browser's user agent, which shows the same
# texts), the MIDlet icon loader and the download-link store (in java_apps).
add_library(java_ui_text_ids STATIC ${CMAKE_CURRENT_SOURCE_DIR}/helpers/java_ui_text_ids.cpp)
target_include_directories(java_ui_text_ids PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/helpers)
target_link_libraries(java_apps PUBLIC java_ui_text_ids jam image_engine grafor_gdi pmm corelibs)
# The link store's record set joins the non-volatile data server's list of
# sets (a stand-in, called by name).
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/standins)

# The helpers' tests run in java_apps_tests (their suites stored in the file
# services on a fresh folder); the icon loader's fuzz seeds replay there too.
if(TARGET java_apps_tests)
  target_sources(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_icon_fuzz.cpp)
  target_include_directories(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/tests ${PROJECT_SOURCE_DIR}/host/tests/shared)
endif()

# The icon loader over arbitrary archive entries. Needs clang and
# -DR740_FUZZ=ON:
#   cmake --build --preset fuzz --target java_icon_fuzz
#   mkdir -p corpus && R740_WRITE_FUZZ_SEEDS=corpus build/fuzz/java/eldric_ui/java_apps_tests \
#     --gtest_filter='JavaMidletIconTest.FuzzSeeds*'
#   build/fuzz/java/eldric_ui/java_icon_fuzz corpus -max_total_time=600
if(R740_FUZZ)
  add_executable(java_icon_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_icon_fuzz_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_icon_fuzz.cpp)
  target_compile_options(java_icon_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(java_icon_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(java_icon_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/tests)
  target_link_libraries(java_icon_fuzz PRIVATE java_apps r740_standins)
endif()
