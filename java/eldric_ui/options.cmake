# The MIDlet options list delegate and the Java options list application.
# They start the download delegate, which is a stand-in until the Java
# downloads come (its header lies with the stand-ins).
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/standins)
# The download stand-in uses the Java delegates' events.
target_link_libraries(r740_standins PUBLIC java_apps)
