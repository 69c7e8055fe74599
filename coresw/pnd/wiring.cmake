# Where the phonebook's parts find the server object and the memory tables.
add_library(pnd_wiring STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pb_wiring.cpp)
target_include_directories(pnd_wiring PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_wiring PUBLIC pnd_memif pnd_physmem sbc)
