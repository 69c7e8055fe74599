# The storage engine's ports: the observer call objects, the command port
# and command queue, the event port and the view bundle with the MMS client
# engine's components in their least form. On the engine's base.
add_library(msg_storage_ports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/observer_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_command_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_event_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_view_bundle.cpp)
target_include_directories(msg_storage_ports PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(msg_storage_ports PUBLIC msg_appl_engine)

# Their tests run in the engine's test program.
if(TARGET msg_appl_engine_tests)
  file(GLOB STORAGE_PORTS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/ports_*.cpp)
  target_sources(msg_appl_engine_tests PRIVATE ${STORAGE_PORTS_TESTS})
  target_link_libraries(msg_appl_engine_tests PRIVATE msg_storage_ports)
endif()
