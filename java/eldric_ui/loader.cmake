# The Java content loader (java_loader_deleg.cpp, in java_apps by the
# folder's glob): it loads through the HTTP loader delegate, reads the
# running suite from the application manager and sends the SSL server the
# revocation of the Java client's sessions.
target_link_libraries(java_apps PUBLIC httploader jam_runtime)

# The net access of MIDlets' connections on the booted phone (the Java
# server's test program, made before this folder).
if(TARGET java_server_tests)
  target_sources(java_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/java_server/tests/java_consent_boot_test.cpp)
endif()

# The loader's tests run in java_apps_tests; the fuzz seeds of its readers
# replay there too.
if(TARGET java_apps_tests)
  target_sources(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_loader_fuzz.cpp)
  target_include_directories(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/host/tests/shared)
endif()

# The loader's status and header readers over arbitrary response records.
# Needs clang and -DR740_FUZZ=ON:
#   cmake --build --preset fuzz --target java_loader_fuzz
#   mkdir -p corpus && R740_WRITE_FUZZ_SEEDS=corpus build/fuzz/java/eldric_ui/java_apps_tests \
#     --gtest_filter='JavaLoaderReaders.FuzzSeeds*'
#   build/fuzz/java/eldric_ui/java_loader_fuzz corpus -max_total_time=600
if(R740_FUZZ)
  add_executable(java_loader_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_loader_fuzz_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_loader_fuzz.cpp)
  target_compile_options(java_loader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(java_loader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(java_loader_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_link_libraries(java_loader_fuzz PRIVATE java_apps r740_standins)
endif()
