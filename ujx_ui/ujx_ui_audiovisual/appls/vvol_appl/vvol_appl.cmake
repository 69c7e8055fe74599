# The volume application (vvol_applApplication, object 0xD5 of the UI task)
# and its volume bar (vvol_delegApplication): on PanelApp (ui_core), the
# notes (ui_services), the widgets of the bar's panel (ui_widgets) and the
# audio server's messages. The UI task's start table makes it (phone_start).
set(VVOL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/vvol_appl)
add_library(vvol_appl STATIC ${VVOL_DIR}/vvol_appl.cpp ${VVOL_DIR}/vvol_deleg.cpp ${VVOL_DIR}/vvol_panels.cpp)
target_include_directories(vvol_appl PUBLIC ${VVOL_DIR} ${PROJECT_SOURCE_DIR}/coresw/servers/audio)
target_link_libraries(vvol_appl PUBLIC vvol_appl_api ui_services ui_core corelibs framework phone_os)
target_link_libraries(phone_start PUBLIC vvol_appl)

# On a running UI task (the common dialogs' harness): the real audio server
# and the settings store's stand-in in the UI task, test objects in the
# places of the call, accessory and tone servers and of the listeners.
find_package(PNG REQUIRED)
r740_test(NAME vvol_appl_tests
  SOURCES ${VVOL_DIR}/tests/vvol_appl_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS vvol_appl phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET vvol_appl_tests)
  target_include_directories(vvol_appl_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(vvol_appl_tests PRIVATE R740_GOLDEN_DIR="${VVOL_DIR}/tests/golden")
  add_dependencies(vvol_appl_tests language_pack)
endif()
