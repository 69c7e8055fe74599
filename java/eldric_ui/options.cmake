# The MIDlet options list delegate and the Java options list application
# (sources of java_apps, the folder's glob). They start the download
# delegate (the confirmation query's header lies with the stand-ins), the service-setting
# selection of the WAP settings, and hand a web page to the start-URL
# application by its object number (only its header is used).
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/standins
  ${PROJECT_SOURCE_DIR}/ujx_ui_browser ${PROJECT_SOURCE_DIR}/coreBrowser/object)
target_link_libraries(java_apps PUBLIC wap_settings jam)
if(TARGET java_apps_tests)
  target_include_directories(java_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/ujx_ui_browser
    ${PROJECT_SOURCE_DIR}/coreBrowser/object)
endif()
# Stand-ins may use the Java delegates' events (a header only).
target_include_directories(r740_standins PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
