# The WTA manager server, its dispatcher and the state-machine runtime: the
# browser packs the string lists of its script requests with the runtime's
# packer.
target_link_libraries(browser_app PUBLIC wap_wta)

# The server's and the library's tests share a fixture: the server on the UI
# task with a test requester and a test UI client.
if(TARGET wap_wta_tests)
  target_sources(wap_wta_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/wta_fixture.cpp)
endif()
