# The versit server in the started phone OS, reached by OpenOBEX over the
# test peer on the simulated infrared line: the boot with the infrared
# stack, OBEX_TASK, VERSIT_TASK's and PND_TASK's own entries and the
# servers' parties (the support is shared with the phonebook GET benchmark). OpenOBEX
# (libopenobex2-dev) is used by the tests only; without it they are left out.
if(NOT TARGET PkgConfig::OPENOBEX)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(OPENOBEX QUIET IMPORTED_TARGET GLOBAL openobex)
  endif()
endif()
if(NOT TARGET PkgConfig::OPENOBEX)
  return()
endif()

set(VERSIT_IRMC_OBEX ${PROJECT_SOURCE_DIR}/coresw/ConnMed/obex/tests)
set(VERSIT_IRMC_IRDA ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM/tests)
set(VERSIT_IRMC_CLDR ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests)
add_library(versit_irmc_support OBJECT EXCLUDE_FROM_ALL ${VERSIT_DIR}/tests/versit_irmc_support.cpp
  ${VERSIT_IRMC_CLDR}/cldr_test_peers.cpp
  ${VERSIT_IRMC_OBEX}/obex_irda_support.cpp ${VERSIT_IRMC_OBEX}/obex_bridge.cpp ${VERSIT_IRMC_OBEX}/obex_peer_server.cpp
  ${VERSIT_IRMC_IRDA}/irda_pipe_end.cpp ${VERSIT_IRMC_IRDA}/irda_link_support.cpp
  ${VERSIT_IRMC_IRDA}/irda_peer.cpp ${VERSIT_IRMC_IRDA}/irda_peer_station.cpp
  ${VERSIT_IRMC_IRDA}/irda_scenario_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
target_include_directories(versit_irmc_support PUBLIC ${VERSIT_DIR}/tests ${VERSIT_IRMC_OBEX} ${VERSIT_IRMC_IRDA}
  ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
  ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo/ext_simulation_if ${PROJECT_SOURCE_DIR}/coresw/ConnMed
  ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM ${PROJECT_SOURCE_DIR}/coresw/servers/tasks)
target_include_directories(versit_irmc_support PUBLIC ${PROJECT_SOURCE_DIR}/coresw/pnd/sim/tests ${PROJECT_SOURCE_DIR}/coresw/pnd/tests
  ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${VERSIT_IRMC_CLDR})
target_link_libraries(versit_irmc_support PUBLIC versit_server vcard_codec vcal_codec cldr_server pnd_server pnd_lmem
  pnd_sim_fake pmm
  ppmgen_collate phone_start r740_standins PkgConfig::OPENOBEX GTest::gtest)

r740_test(NAME versit_irmc_tests SOURCES ${VERSIT_DIR}/tests/versit_irmc_test.cpp
  LIBS versit_irmc_support versit_server phone_start r740_standins PkgConfig::OPENOBEX)
if(TARGET versit_irmc_tests)
  # libical's vCalendar 1.0 reader (libicalvcal) reads the calendar the
  # phone gives beside vobject.
  pkg_check_modules(VERSIT_IRMC_LIBICAL QUIET IMPORTED_TARGET libical)
  find_library(VCAL_ICALVCAL icalvcal)
  if(VCAL_ICALVCAL AND VERSIT_IRMC_LIBICAL_FOUND)
    target_link_libraries(versit_irmc_tests PRIVATE ${VCAL_ICALVCAL} PkgConfig::VERSIT_IRMC_LIBICAL)
    target_compile_definitions(versit_irmc_tests PRIVATE VERSIT_IRMC_ICALVCAL=1)
  endif()
  # One boot carries the whole IrMC session over the simulated line.
  r740_test_timeout(NAME versit_irmc_tests TIMEOUT 300 CASES VersitIrmc.StartedPhoneServesIrmcOverInfrared)
endif()
