# The copy of one entry: its name fitting and numbering as tables, and the
# delegate on a running UI task (the common dialogs' harness) with the
# phonebook server's task and the real options list; the fuzz entry's
# replay.
r740_test(NAME contacts_mcopy_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcopyone_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mcopyone_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mcopy_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mcopy phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_mcopy_tests)
  target_include_directories(contacts_mcopy_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_mcopy_tests language_pack)
endif()

# The phonebook's replies (entry read 0x08, write 0x0C, field erase 0x1D,
# field limits 0x26) into the copy delegate's reading (the entry is
# replayed by contacts_mcopy_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_mcopy_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/mcopy/contacts_mcopy_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_mcopy_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mcopyone_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mcopyone_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_mcopy r740_standins COVERAGE contacts_mcopy)
if(TARGET contacts_mcopy_fuzz)
  target_compile_options(contacts_mcopy_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The phonebook's replies (memory status 0x04, entry read 0x08, property
# 0x22) into the copy menu's own reading (the entry is replayed by
# contacts_mcopy_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_mcopy_menu_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/mcopy/contacts_mcopy_menu_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_mcopy_menu_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mcopy_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mcopy_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_mcopy r740_standins COVERAGE contacts_mcopy)
if(TARGET contacts_mcopy_menu_fuzz)
  target_compile_options(contacts_mcopy_menu_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The copy to the SIM memory of the phonebook server, made in the UI task,
# over the SIM server's dialling-number services on the simulated test card
# (the SIM tasks in the run's process); the security server scripted.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_mcopy_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcopyone_sim_test.cpp
  LIBS contacts_mcopy
  CASES McopyoneSimCard.MovedAndCopiedToTheSimOnTheCard)

# The copy menu on the phonebook server over the SIM server on the
# simulated card of 80 free records (the SIM tasks in the run's process):
# the copy-all run to the SIM (the card's numbers decoded with libosmocore),
# the empty source, the full target, the copy-all run whose reads fail.
if(TARGET PkgConfig::OSMOGSM)
  r740_test(NAME contacts_mcopy_menu_sim_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcopy_sim_test.cpp
      ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests/erase_servers.cpp
      ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
      ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
      ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
      ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
      ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
      ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    LIBS contacts_mcopy pnd_server pnd_lmem pmm ppmgen_collate gsm_security_server phone_start group_starter ppmgen_lib
      r740_standins sim_sw PkgConfig::OSMOGSM)
  if(TARGET contacts_mcopy_menu_sim_tests)
    target_include_directories(contacts_mcopy_menu_sim_tests PRIVATE ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests
      ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
      ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
      ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests
      ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/standins)
    add_dependencies(contacts_mcopy_menu_sim_tests language_pack)
  endif()
  r740_test_timeout(NAME contacts_mcopy_menu_sim_tests TIMEOUT 300 CASES McopySimCard.EmptySource McopySimCard.FullTargetAndFailedReads McopySimCard.CopyAllRun McopySimCard.OneByOne McopySimCard.OneByOneMoveEmptiesTheSource
    McopySimCard.RunEnds)
endif()
