# The managers beside each logical memory: free-location bitmap, caller
# groups and order lists, with the bitmap and caller-group table saved as
# auxiliary data records of a physical memory. On the records (a physical
# result's record is deleted), the collation (whether the Chinese orders
# are available) and the framework.
add_library(pnd_managers STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pb_managers.cpp)
target_include_directories(pnd_managers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_managers PUBLIC pnd_records pnd_collate framework phone_os)

# The managers' events over doubles of a physical memory (on the real
# permanent memory) and of order lists, in tests/.
r740_test(NAME pnd_managers_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_managers_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_managers_double.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_managers pmm ppmgen_collate r740_standins)
if(TARGET pnd_managers_tests)
  target_include_directories(pnd_managers_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
