# The Java installer delegate: its code is in java_apps (the glob), its
# tests in java_apps_tests. It starts the confirmation query, the selection
# list and the text viewer.
target_link_libraries(java_apps PUBLIC ui_services)
# The install marker's text and reader: a library of their own, so that the
# reader's fuzz target needs nothing but the phone's memory blocks.
add_library(java_install_marker STATIC ${CMAKE_CURRENT_SOURCE_DIR}/installer/java_install_marker.cpp)
target_include_directories(java_install_marker PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/installer)
target_link_libraries(java_install_marker PUBLIC phone_os)
target_link_libraries(java_apps PUBLIC java_install_marker)

# The install marker reader's fuzz seeds replay in java_apps_tests.
if(TARGET java_apps_tests)
  target_sources(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_installer_marker_fuzz.cpp)
  target_include_directories(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/host/tests/shared)
endif()

# The install marker reader over arbitrary file data. Needs clang and
# -DR740_FUZZ=ON:
#   cmake --build --preset fuzz --target java_installer_marker_fuzz
#   mkdir -p corpus && R740_WRITE_FUZZ_SEEDS=corpus build/fuzz/java/eldric_ui/java_apps_tests \
#     --gtest_filter='JavaInstaller.MarkerReader*'
#   build/fuzz/java/eldric_ui/java_installer_marker_fuzz corpus -max_total_time=600
if(R740_FUZZ)
  add_executable(java_installer_marker_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_installer_marker_fuzz_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/java_installer_marker_fuzz.cpp)
  target_compile_options(java_installer_marker_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(java_installer_marker_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(java_installer_marker_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_link_libraries(java_installer_marker_fuzz PRIVATE java_install_marker)
endif()
target_link_libraries(java_apps PUBLIC msg_apps_mslist)
