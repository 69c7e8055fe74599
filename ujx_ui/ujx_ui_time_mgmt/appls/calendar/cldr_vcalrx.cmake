# The reception of calendar objects (vcalreceiveApplication): the
# acknowledgements to the versit server, the queue, the announcement with
# its tone, the date and time check, the view and the save through the note
# viewer and the note editor. The tone server's requests are reached by
# their functions, which the program links.
add_library(cldr_vcalrx STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_vcalrx.cpp)
target_include_directories(cldr_vcalrx PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(cldr_vcalrx PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(cldr_vcalrx PUBLIC cldr_makenote cldr_viewnote rtc_deleg vcs_cal_msg cldr_msg cldr_date
  msg_apps_confq msg_apps_gen_app ui_services ui_core corelibs framework phone_os)
# The UI task's start table makes the calendar-object reception (0x9E).
target_link_libraries(phone_start PUBLIC cldr_vcalrx)

# The reception on a running UI task with the panel server (the common
# dialogs' harness): the versit server's stand-in, the real tone server, a
# scripted time server, the real calendar server on its fake time server,
# the real date and time delegate, note editor and note viewer, the view
# compared with a golden picture; the note mapping's table of cases; the
# fuzz entry replayed. The main object's fields come from a vCalendar text
# read by libical's vCalendar parser (libicalvcal, the test's oracle only).
find_package(PNG REQUIRED)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VCALRX_LIBICAL QUIET IMPORTED_TARGET libical)
endif()
find_library(VCALRX_ICALVCAL icalvcal)
if(VCALRX_ICALVCAL AND VCALRX_LIBICAL_FOUND)
  r740_test(NAME cldr_vcalrx_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_vcalrx_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_vcalrx_fuzz_replay_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_vcalrx_fuzz_entry.cpp
      ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
      ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/appls/clock/tests/rtc_deleg_test_clock.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
      ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
      ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    LIBS cldr_vcalrx cldr_server versit_peers phone_start group_starter ppmgen_lib PNG::PNG ${VCALRX_ICALVCAL}
      PkgConfig::VCALRX_LIBICAL r740_standins)
  if(TARGET cldr_vcalrx_tests)
    target_include_directories(cldr_vcalrx_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
      ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests
      ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/appls/clock/tests
      ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
      ${PROJECT_SOURCE_DIR}/standins)
    target_compile_definitions(cldr_vcalrx_tests PRIVATE
      R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden/cldr_vcalrx")
    add_dependencies(cldr_vcalrx_tests language_pack)
  endif()
else()
  message(STATUS "cldr_vcalrx_tests: libical's vCalendar parser not found (scripts/install-deps.sh)")
endif()

# A received object of arbitrary bytes through the unpacking, the note
# mapping and the received-note save rule (the fuzz preset):
#   cmake --build --preset fuzz --target cldr_vcalrx_fuzz
#   build/fuzz/ujx_ui/ujx_ui_time_mgmt/appls/calendar/cldr_vcalrx_fuzz -max_total_time=60
r740_fuzz_target(NAME cldr_vcalrx_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_vcalrx_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cldr_vcalrx_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS cldr_vcalrx cldr_fields phone_start r740_standins COVERAGE cldr_vcalrx)
if(TARGET cldr_vcalrx_fuzz)
  target_compile_options(cldr_vcalrx_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The received note's tone: play and stop requests of the tone server's messages.
target_link_libraries(cldr_vcalrx PRIVATE srvtone_kmf)
