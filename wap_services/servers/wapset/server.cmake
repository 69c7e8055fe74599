# The connection settings server: the bookmark store it starts and serves
# (wap_bookmarks), the trace (simlib). Its tests run it on a running UI task
# against the real stores, each on a fresh data folder; the bookmark store's
# own tests and the replay of the server's fuzz seeds join them.
list(APPEND WAPSET_LIBS wap_bookmarks framework simlib)
list(APPEND WAPSET_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/wap_services/bookmarks/tests/bookmark_store_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wap_conn_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
list(APPEND WAPSET_TEST_LIBS phone_start group_starter r740_standins)
list(APPEND WAPSET_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
if(BUILD_TESTING)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/server_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    R740_WAP_CONN_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds")
endif()
if(R740_FUZZ)
  # After the library is made (the fuzz target instruments it).
  cmake_language(DEFER CALL include ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
endif()
