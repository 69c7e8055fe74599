# The phonebook browser (mbrApplication) with its list panels.
add_library(contacts_mbr STATIC ${CMAKE_CURRENT_SOURCE_DIR}/mbr_browser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mbr_panels.cpp)
target_include_directories(contacts_mbr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/ui_platform/ui_services/idle_editor)
target_link_libraries(contacts_mbr PUBLIC contacts_view_item contacts_frame gsm_pb_notes pnd_collate
  ui_menu ui_services ui_langpack ui_core corelibs framework phone_os)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/browser_tests.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/browser_paths_tests.cmake)
