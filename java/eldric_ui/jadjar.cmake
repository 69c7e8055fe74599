# The JAD and JAR utilities (jadjar/) under the Java applications.
target_link_libraries(java_apps PUBLIC java_jadjar corelibs fileserv)
# The default name's test runs on the file services of a fresh data folder.
if(TARGET java_apps_tests)
  target_include_directories(java_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
