# The hands-free application (ihf_gsm_ujx2Application, made by the in-call
# application): the loudspeaker layer of the audio server during calls, its
# panels, indicator, notes and tone. On PanelApp (ui_core), the notes and the
# indicator (ui_services).
add_library(gsm_hands_free STATIC ${CMAKE_CURRENT_SOURCE_DIR}/hands_free.cpp)
target_include_directories(gsm_hands_free PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_hands_free PUBLIC ui_services ui_core corelibs framework phone_os)
# The hands-free tone is a play request of the tone server's messages.
target_link_libraries(gsm_hands_free PRIVATE srvtone_kmf)
target_link_libraries(phone_start PUBLIC gsm_hands_free)

# On a running UI task (the common dialogs' harness): the audio and tone
# servers' stand-ins record what it sends; test objects in the places of the
# accessory server and the requester (the in-call application); the call
# server's indications and the keyboard server's answer sent as those
# servers send them.
r740_test(NAME gsm_hands_free_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/hands_free_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_hands_free phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_hands_free_tests)
  target_include_directories(gsm_hands_free_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_hands_free_tests language_pack)
endif()
