# The Java launcher delegate: its code is in java_apps (the glob), its tests
# in java_apps_tests. It reads the suite's name from its descriptor and shows
# the Java-running indicator; the start-URL application starts it for a
# suite opened from the PC.
target_link_libraries(java_apps PUBLIC jam ui_services)
target_link_libraries(ujx_ui_browser PUBLIC java_apps)
