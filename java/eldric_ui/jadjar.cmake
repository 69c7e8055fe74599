# The JAD and JAR utilities (jadjar/) under the Java applications.
target_link_libraries(java_apps PUBLIC java_jadjar corelibs fileserv)
