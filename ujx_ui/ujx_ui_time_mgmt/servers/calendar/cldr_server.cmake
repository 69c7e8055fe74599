# The calendar server's object, its ports, its request handlers and its alarm
# scheduling: one library, the parts in files of their own (the .cmake files
# included after this one add their sources).
add_library(cldr_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_ports.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_table.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_refuse.cpp)
target_include_directories(cldr_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_server PUBLIC cldr_lowrange cldr_lists cldr_store cldr_time_msg cldr_msg cldr_date pmm corelibs framework
  phone_os)
# The UI task's start table creates the server (object 0x44).
target_link_libraries(phone_start PUBLIC cldr_server)

# A program of the server on a running UI task (tests/cldr_server_harness.h:
# the dialogs' harness with a fake time server and a recording client), on
# the permanent memory of a test folder.
function(cldr_harness_test name)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDES" ${ARGN})
  r740_test(NAME ${name} SOURCES ${A_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    LIBS cldr_server phone_start group_starter ppmgen_lib r740_standins)
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${A_INCLUDES})
    add_dependencies(${name} language_pack)
  endif()
endfunction()
