# The MIDlet suite list, the MIDlet explorer and the e-mail MIDlet options
# are sources of java_apps (the folder's glob). The e-mail options choose a
# service setting through the browser settings' activation dialog.
target_link_libraries(java_apps PUBLIC wap_settings)
if(TARGET java_apps_tests)
  target_sources(java_apps_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/java_explorer_support.cpp)
endif()
