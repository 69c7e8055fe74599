# The Java applications on the booted Java phone (the Java server's tests'
# harness with the UI task's Java applications manager in the UI group): the
# menu's activations reach it as the menu server sends them; suites compiled
# and packed at test time, their icons written by Pillow; whole LCD frames
# and Java areas against the pictures in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME java_apps_boot_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot/java_apps_boot_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot/java_apps_phone.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/java_server/tests/java_phone_harness.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/java_server/tests/java_suite_support.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS java_server phone_start ppmgen_lib PNG::PNG r740_standins)
if(TARGET java_apps_boot_tests)
  target_include_directories(java_apps_boot_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot
    ${CMAKE_CURRENT_SOURCE_DIR}/java_server/tests ${CMAKE_CURRENT_SOURCE_DIR}/java_server/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/coresw/servers/mtc/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/protocols/http/httploader/core/tests/cm)
  find_program(R740_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  target_compile_definitions(java_apps_boot_tests PRIVATE R740_PYTHON3="${R740_PYTHON3}"
    R740_JDK_BIN="${R740_JDK_BIN}" R740_CLASSLIB_DIR="${R740_CLASSLIB_DIR}"
    R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
    R740_MIDLET_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/midlets")
  add_dependencies(java_apps_boot_tests kvm_classlib language_pack)
  r740_test_timeout(NAME java_apps_boot_tests TIMEOUT 600
    CASES JavaAppsBoot.WithoutLinksTheManagerHidesItems3And32OnceAtStart
      JavaAppsBoot.WithLinksOrWithoutTheSettingNothingIsHidden)
endif()
