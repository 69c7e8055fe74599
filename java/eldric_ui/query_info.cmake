# The confirmation query, the wait note and the MIDlet info delegate: their
# sources are in java_apps (the directory's glob), their tests in
# java_apps_tests, which compares their panels with golden pictures in
# tests/query_info_golden.
if(TARGET java_apps_tests AND NOT JAVA_APPS_TESTS_GOLDEN)
  set(JAVA_APPS_TESTS_GOLDEN ON)
  find_package(PNG REQUIRED)
  target_sources(java_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden_folder.cpp)
  target_include_directories(java_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_link_libraries(java_apps_tests PRIVATE PNG::PNG)
  target_compile_definitions(java_apps_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/query_info_golden")
endif()
