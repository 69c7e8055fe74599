# The infrared side of the booted phone (one boot through the Java host,
# javahost's boot programs' function): read at the end of the top directory,
# once the Java host's directory has defined it. The booted scenarios of the
# infrared issues join this program.
if(NOT COMMAND r740_jvm_boot_test OR NOT TARGET R740_host_test)
  return()
endif()
# What the function reads in the Java host's directory.
get_target_property(R740_HOST_JAR R740_host JAR_FILE)
get_target_property(R740_HOST_TEST_JAR R740_host_test JAR_FILE)
get_filename_component(R740_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
set(R740_JVM_TEST_ENV "R740_HOME=${R740_RUN_DIR}")
if(R740_SANITIZE)
  list(APPEND R740_JVM_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:handle_segv=0:allow_user_segv_handler=1:detect_stack_use_after_return=0")
endif()
set(irctrl_dir ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM/irctrlapp)
r740_jvm_boot_test(jvm_irda_booted_test ${irctrl_dir}/tests/irda_booted_test.cpp 300)
target_sources(jvm_irda_booted_test PRIVATE ${PROJECT_SOURCE_DIR}/javahost/test/jvm_notes.cpp)
target_link_libraries(jvm_irda_booted_test PRIVATE jvm_ui_task_runner)
add_dependencies(jvm_irda_booted_test R740_host language_pack)
target_include_directories(jvm_irda_booted_test PRIVATE ${PROJECT_SOURCE_DIR}/javahost/test ${irctrl_dir}
  $<TARGET_PROPERTY:irctrlapp,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:ui_services,INTERFACE_INCLUDE_DIRECTORIES>)
set_property(TEST javahost_irda_booted_test APPEND PROPERTY ENVIRONMENT
  "R740_IRDA_GOLDEN_DIR=${irctrl_dir}/tests/golden"
  "R740_IRDA_IDLE=${PROJECT_SOURCE_DIR}/ui_platform/servers/menu/tests/golden/boot_idle_registered.png")
target_include_directories(jvm_irda_booted_test PRIVATE ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo/hw_simulation ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo/ext_simulation_if
  ${PROJECT_SOURCE_DIR}/ph_sim/SimLib)
# The infrared test peer on the simulated line, with its hold on the phone's
# clock for a phone started without the kernel harness.
set(irda_peer_dir ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM/tests)
target_sources(jvm_irda_booted_test PRIVATE ${irda_peer_dir}/irda_peer.cpp ${irda_peer_dir}/irda_peer_station.cpp
  ${irda_peer_dir}/irda_peer_phone_clock.cpp)
target_include_directories(jvm_irda_booted_test PRIVATE ${irda_peer_dir} ${PROJECT_SOURCE_DIR}/coresw/os/tests
  ${PROJECT_SOURCE_DIR}/coresw_simulation/irda ${PROJECT_SOURCE_DIR}/coresw_simulation/asic
  $<TARGET_PROPERTY:irda_stack,INTERFACE_INCLUDE_DIRECTORIES>)
# The business card and the calendar note beamed to the phone: OpenOBEX's
# client over the test peer's TinyTP connection (libopenobex2-dev, used by
# tests only), the reception applications read on the UI task.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(IRDA_BOOTED_OPENOBEX QUIET IMPORTED_TARGET openobex)
endif()
if(IRDA_BOOTED_OPENOBEX_FOUND)
  set(obex_tests_dir ${PROJECT_SOURCE_DIR}/coresw/ConnMed/obex/tests)
  target_sources(jvm_irda_booted_test PRIVATE ${obex_tests_dir}/obex_bridge.cpp)
  target_link_libraries(jvm_irda_booted_test PRIVATE PkgConfig::IRDA_BOOTED_OPENOBEX)
  target_include_directories(jvm_irda_booted_test PRIVATE ${obex_tests_dir}
    $<TARGET_PROPERTY:contacts_bcardrec,INTERFACE_INCLUDE_DIRECTORIES> ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(jvm_irda_booted_test PRIVATE R740_IRDA_BOOTED_OBEX=1)
else()
  message(STATUS "jvm_irda_booted_test: no OpenOBEX, the beamed card and note are not shown")
endif()
# libical's vCalendar writer: the meeting the peer beams.
if(IRDA_BOOTED_OPENOBEX_FOUND)
  pkg_check_modules(IRDA_BOOTED_LIBICAL QUIET IMPORTED_TARGET libical)
  find_library(IRDA_BOOTED_ICALVCAL icalvcal)
  if(IRDA_BOOTED_LIBICAL_FOUND AND IRDA_BOOTED_ICALVCAL)
    target_link_libraries(jvm_irda_booted_test PRIVATE ${IRDA_BOOTED_ICALVCAL} PkgConfig::IRDA_BOOTED_LIBICAL)
    target_include_directories(jvm_irda_booted_test PRIVATE
      $<TARGET_PROPERTY:cldr_vcalrx,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(jvm_irda_booted_test PRIVATE R740_IRDA_BOOTED_VCAL=1)
  else()
    message(STATUS "jvm_irda_booted_test: no libical vCalendar writer, the beamed note is not shown")
  endif()
endif()
