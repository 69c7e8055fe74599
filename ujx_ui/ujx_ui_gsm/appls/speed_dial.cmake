# gsm_speed_dial: speed dialling (dial_speedApplication, object 0xBB of the
# UI task): a single digit 2 to 9 of the idle editor, held or confirmed,
# dials the number of its phonebook speed-dial location through Dial GSM
# Common; an empty location offers the speed dials (contacts_spdmem). Owns
# the speed-dialling setting (record 4) and its menu item 76. On PanelApp
# and the blank delegate (ui_core), the idle editor and the notes
# (ui_services), the menu server's requests (ui_menu), the dial panel
# (gsm_dial_apps) and the message parameters (corelibs).
add_library(gsm_speed_dial STATIC ${CMAKE_CURRENT_SOURCE_DIR}/speed_dial.cpp)
target_include_directories(gsm_speed_dial PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_speed_dial PUBLIC gsm_dial_apps gsm_dial_request ui_menu ui_services ui_core corelibs
  framework phone_os)
# The UI task starts it (object 0xBB).
target_link_libraries(phone_start PUBLIC gsm_speed_dial)

# On a running UI task (the common dialogs' harness, whose settings store is
# the stand-in): the tests' phonebook (resource 3), the confirmation
# query, the real save application and its dialog, the speed dials, a test
# object in Dial GSM Common's place, recorders of the menu server and the
# call server; the framework timer stepped.
r740_test(NAME gsm_speed_dial_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/speed_dial_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_speed_dial msg_sms_query_driver phone_start group_starter ppmgen_lib pnd_test_responder r740_standins)
if(TARGET gsm_speed_dial_tests)
  target_include_directories(gsm_speed_dial_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/contacts/appls/msave/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(gsm_speed_dial_tests language_pack)
endif()

# The confirmation query the library asks its questions with.
target_link_libraries(gsm_speed_dial PUBLIC msg_apps_confq)
# The speed dials it starts for an empty key.
target_link_libraries(gsm_speed_dial PUBLIC contacts_spdmem)

# The tests answer the confirmation query by its keys.
if(TARGET gsm_speed_dial_tests)
  target_sources(gsm_speed_dial_tests PRIVATE ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp)
  target_include_directories(gsm_speed_dial_tests PRIVATE ${PROJECT_SOURCE_DIR}/msg/apps/common/tests)
endif()
