# The power state application (object 0x88): the start's state query to
# the terminal-control server, the power panel and the report of the
# phone's start to the host, the switch-off and switch-on requests.
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/power_i_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/power_i_panels.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(core_appls PUBLIC srvtone_kmf simlib)
