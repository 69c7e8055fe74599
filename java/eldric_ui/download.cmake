# The Java download delegate: its class, chart and progress panel are in
# java_apps (the folder's glob), its tests in java_apps_tests. It creates the
# settings validator of the WAP settings and the confirmation query (its
# header lies with the stand-ins).
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(java_apps PUBLIC wap_settings jam)
