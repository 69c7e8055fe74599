# The code change (sec_changeApplication, object 0xC5 of the UI task): the
# security code, PIN, universal PIN and PIN2 changes of the security
# settings menu, on PanelApp with the state-machine runtime and the code
# entry panel (ui_core), the notes (ui_services), the menu server's requests
# (ui_menu) and the security messages with the code entries' shared tone
# and code field.
add_library(gsm_sec_change STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_change.cpp)
target_include_directories(gsm_sec_change PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_change PUBLIC gsm_sec_common gsm_sec_msg ui_menu ui_services ui_core corelibs framework
  phone_os simlib)
# The UI task starts it (object 0xC5).
target_link_libraries(phone_start PUBLIC gsm_sec_change)
