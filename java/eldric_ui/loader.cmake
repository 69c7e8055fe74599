# The Java content loader (java_loader_deleg.cpp, in java_apps by the
# folder's glob): it loads through the HTTP loader delegate, reads the
# running suite from the application manager and sends the SSL server the
# revocation of the Java client's sessions.
target_link_libraries(java_apps PUBLIC httploader jam_runtime)
