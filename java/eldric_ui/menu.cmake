# The Java applications menu (object 0xE2 of the UI task): the Java kilobyte
# rounding, the file services' sizes and the user settings; the link
# delegate is still a stand-in, called by name.
target_link_libraries(java_apps PUBLIC jam_attr_text fileserv corelibs ui_menu)
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/standins)

# Its tests keep the permanent memory in a test folder of their own.
if(TARGET java_apps_tests)
  target_include_directories(java_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
