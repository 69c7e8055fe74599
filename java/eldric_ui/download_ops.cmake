# The Java download operations: their code is in java_apps (the folder's
# glob), their tests in java_apps_tests. A file: URL of a download from the
# host is read through the browser's loader client (browser_hed, below the
# Java applications), and its scheme told by the browser's URL utilities.
target_link_libraries(java_apps PUBLIC browser_hed browser_base httploader)

# The operations' tests run in java_apps_tests on the file services of a
# fresh folder; the fuzz target's seeds replay there too.
if(TARGET java_apps_tests)
  target_sources(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_download_ops_fuzz.cpp)
  target_include_directories(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/tests ${PROJECT_SOURCE_DIR}/host/tests/shared)
endif()

# A JAD text to the URLs the download would load (the JAD's check, the JAR
# URL resolved against the download URL, the install-notify target, whether
# host files may be read), loading stubbed. Needs clang and -DR740_FUZZ=ON:
#   cmake --build --preset fuzz --target java_download_ops_fuzz
#   mkdir -p corpus && R740_WRITE_FUZZ_SEEDS=corpus build/fuzz/java/eldric_ui/java_apps_tests \
#     --gtest_filter='JavaDownloadOps.FuzzSeeds*'
#   build/fuzz/java/eldric_ui/java_download_ops_fuzz corpus -max_total_time=600
if(R740_FUZZ)
  add_executable(java_download_ops_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_download_ops_fuzz_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_download_ops_fuzz.cpp)
  target_compile_options(java_download_ops_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(java_download_ops_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(java_download_ops_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/tests)
  target_link_libraries(java_download_ops_fuzz PRIVATE java_apps r740_standins)
endif()
