# The WTA manager server, its dispatcher and the state-machine runtime: the
# browser packs the string lists of its script requests with the runtime's
# packer.
target_link_libraries(browser_app PUBLIC wap_wta)

# The server's and the library's tests share a fixture: the server on the UI
# task with a test requester and a test UI client.
if(TARGET wap_wta_tests)
  target_sources(wap_wta_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/wta_fixture.cpp)
endif()

# The fuzz targets' inputs, and the replay of their seeds as test cases.
if(TARGET wap_wta_tests)
  target_sources(wap_wta_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz/wta_fuzz.cpp)
  target_include_directories(wap_wta_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/tests/wta_server_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    R740_WTA_SEED_DIR="${CMAKE_CURRENT_LIST_DIR}/fuzz/seeds")
endif()
if(R740_FUZZ)
  # After the library is made (the fuzz targets instrument it).
  cmake_language(DEFER CALL include ${CMAKE_CURRENT_LIST_DIR}/fuzz/CMakeLists.txt)
endif()
