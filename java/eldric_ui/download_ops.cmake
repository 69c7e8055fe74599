# The Java download operations: their code is in java_apps (the glob), their
# tests in java_apps_tests.
