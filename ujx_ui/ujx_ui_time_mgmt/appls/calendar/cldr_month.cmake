# The month view: its application, its dates (ISO week numbers, weeks and
# columns, the month's grid) and its panel. On the UI platform (PanelApp,
# the panel widgets), the calendar's messages and the time-server library.
add_library(cldr_month STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_month.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_month_grid.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_month_panel.cpp)
target_include_directories(cldr_month PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_month PUBLIC cldr_msg cldr_time_msg ui_core corelibs framework phone_os)

if(BUILD_TESTING)
  # The month's grid and week numbers against Python's calendar and
  # datetime: the script writes the table (CTest runs it first, the fixture
  # orders it), the program reads and compares.
  set(CLDR_MONTH_TABLE ${CMAKE_CURRENT_BINARY_DIR}/cldr_month_table.txt)
  find_program(R740_MONTH_PYTHON3 python3 REQUIRED)
  add_test(NAME cldr_month_table COMMAND ${R740_MONTH_PYTHON3}
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_month_oracle.py ${CLDR_MONTH_TABLE})
  set_tests_properties(cldr_month_table PROPERTIES FIXTURES_SETUP cldr_month_table LABELS cldr_month_grid_tests)
endif()
r740_test(NAME cldr_month_grid_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_month_grid_test.cpp
  LIBS cldr_month phone_start r740_standins)
if(TARGET cldr_month_grid_tests)
  target_compile_definitions(cldr_month_grid_tests PRIVATE CLDR_MONTH_TABLE="${CLDR_MONTH_TABLE}")
  # The one case that reads the table waits for the script.
  set(fixture ${CMAKE_CURRENT_BINARY_DIR}/cldr_month_fixture.cmake)
  file(WRITE ${fixture} "set_tests_properties(MonthOracle.GridAndWeeksAsPython PROPERTIES FIXTURES_REQUIRED cldr_month_table)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${fixture})
endif()

# The month view on a running UI task with the panel server (the common
# dialogs' harness), the real calendar server on a fake time server, the
# keys through the keyboard server; the panel compared with golden pictures.
find_package(PNG REQUIRED)
r740_test(NAME cldr_month_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_month_test.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_month cldr_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET cldr_month_tests)
  target_include_directories(cldr_month_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(cldr_month_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(cldr_month_tests language_pack)
endif()
