# The Java launcher delegate: its code is in java_apps (the glob); its tests
# in java_apps_tests.
