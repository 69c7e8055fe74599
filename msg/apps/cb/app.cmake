# The cell broadcast application (cbApplication, object 0xDB of the UI
# task's start table) with its topic, language and SIM-topic flows and its
# reading flows.

# The readers of the application's outside input without its UI: the SIM
# server's replies (topic ids, varek data), the network server's cell and
# status records. For the application and the fuzz target.
add_library(msg_cb_app_readers STATIC cb_app_readers.cpp)
target_include_directories(msg_cb_app_readers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(msg_cb_app_readers PUBLIC msg_sms_cb corelibs framework phone_os)

# The application: on the readers, the cell broadcast library and page
# store, the generated application skeleton, the confirmation query, the
# common dialogs (options list, query), the multiple-selection list and the
# UI services. The routing dialog is msg_cb_dlg.
add_library(msg_cb_app STATIC cb_app.cpp cb_app_panels.cpp cb_topics.cpp cb_read.cpp cb_read_index.cpp)
target_include_directories(msg_cb_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(msg_cb_app PUBLIC msg_cb_app_readers msg_sms_cb msg_sms msg_apps_gen_app msg_apps_confq msg_apps_mslist
  ui_services ui_core corelibs framework phone_os)
# The routing dialog (routing.cmake, included before this file).
target_link_libraries(msg_cb_app PUBLIC msg_cb_dlg)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/cb_app_tests.cmake OPTIONAL)
include(${CMAKE_CURRENT_SOURCE_DIR}/read.cmake OPTIONAL)
