# The Java installer delegate: its code is in java_apps (the glob), its
# tests in java_apps_tests. It starts the confirmation query, the selection
# list and the text viewer.
target_link_libraries(java_apps PUBLIC ui_services)
