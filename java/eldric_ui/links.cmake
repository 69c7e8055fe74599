# The Java content subscriber (object 0xE3 of the UI task) and the download
# links delegate (sources of java_apps, the folder's glob). The subscriber
# talks to the content dispatcher by its client calls; the links delegate
# uses the bookmark store, the link store, the common dialogs and reaches
# the start-URL and bookmarks applications by their object numbers (their
# headers only); the bookmark sender is installed by the UI task's start-up.
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/wap_services/appls/bookmarks)
target_link_libraries(java_apps PUBLIC wap_content_disp wap_bookmarks)
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/wap_services/bookmarks)

# The tests: the subscriber beside the content dispatcher (its test support
# with a producer) and the real download delegate, held at its first
# question by the confirmation query stand-in; the links delegate over the bookmark store with the bookmark
# tests' fixture (the bookmarks application's place, the WDP server and the
# short-message road behind the sender: the real SMS server in CS_MAIN_TASK,
# the network simulation, the SIM card, msg/sms_server/tests/sms_road_support.h).
if(TARGET java_apps_tests)
  target_sources(java_apps_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/wap_services/servers/content_disp/tests/cont_disp_test_support.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/bookmarks/tests/bookmark_fixture.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_road_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp)
  target_include_directories(java_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/wap_services/servers/content_disp/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/bookmarks/tests ${PROJECT_SOURCE_DIR}/wap_services/appls/bookmarks
    ${PROJECT_SOURCE_DIR}/wap_services/bookmarks ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim)
  target_link_libraries(java_apps_tests PRIVATE msg_sms_server msg_sms_memory cs_net cs_rm cs_sms sim_sw)
  add_dependencies(java_apps_tests language_pack)
endif()
