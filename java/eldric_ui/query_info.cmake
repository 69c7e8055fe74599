# The confirmation query, the wait note and the MIDlet info delegate: their
# sources are in java_apps (the directory's glob); their tests are in
# java_apps_tests.
