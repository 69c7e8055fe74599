# What the raw socket natives add to the library and its tests (list(APPEND ...) only).
# The natives reach the PC's sockets through the simulation runtime, read
# the raw protocols' switch and hand their answers over at the port's
# scheduling points (jam_runtime).
list(APPEND ELDRIC_UI_API_LIBS simlib jam_runtime kvm_port_switches)
# The fuzz targets' steps replay their fixed inputs in the tests: the socket
# name parser, and the wire mode's HTTP response reader run in a VM with its
# harness class (compiled against the class library and made a table here).
set(sock_harness_dir ${CMAKE_CURRENT_BINARY_DIR}/wire_harness)
set(sock_harness_image ${CMAKE_CURRENT_BINARY_DIR}/wire_harness_image.cpp)
add_custom_command(
  OUTPUT ${sock_harness_image}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sock_harness_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sock_harness_dir}
  COMMAND ${R740_JAVAC} -Xlint:-options -source 7 -target 7 -bootclasspath ${R740_CLASSLIB_DIR}
    -d ${sock_harness_dir} ${CMAKE_CURRENT_LIST_DIR}/fuzz/WireHarness.java
  COMMAND kvmimagec --name wire_harness_image --unverified ${sock_harness_dir} ${sock_harness_image}
  DEPENDS kvmimagec kvm_classlib ${R740_CLASSLIB_STAMP} ${CMAKE_CURRENT_LIST_DIR}/fuzz/WireHarness.java
  COMMENT "Compiling the wire-mode HTTP fuzz harness"
  VERBATIM)
set(ELDRIC_UI_SOCK_FUZZ_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/socket_name_fuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/wire_response_fuzz.cpp ${sock_harness_image})
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${ELDRIC_UI_SOCK_FUZZ_SOURCES})
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz)
# The VM running a harness class over arbitrary bytes is the VM fuzz targets' own.
list(APPEND ELDRIC_UI_API_TEST_LIBS kvm_fuzz_support)
