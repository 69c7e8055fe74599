# The Java content loader (java_loader_deleg.cpp, in java_apps by the
# folder's glob): it loads through the HTTP loader delegate, reads the
# running suite from the application manager and sends the SSL server the
# revocation of the Java client's sessions.
target_link_libraries(java_apps PUBLIC httploader jam_runtime)

# The net access of MIDlets' connections on the booted phone (the Java
# server's test program, made before this folder).
if(TARGET java_server_tests)
  target_sources(java_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/java_server/tests/java_consent_boot_test.cpp)
endif()
