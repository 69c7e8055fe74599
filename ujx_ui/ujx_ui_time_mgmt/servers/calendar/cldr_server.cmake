# The calendar server's object, its ports, its request handlers and its alarm
# scheduling: one library, the parts in files of their own (the .cmake files
# included after this one add their sources).
add_library(cldr_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_ports.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_table.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_refuse.cpp)
target_include_directories(cldr_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_server PUBLIC cldr_lowrange cldr_lists cldr_store cldr_time_msg cldr_msg cldr_date pmm corelibs framework
  phone_os)
