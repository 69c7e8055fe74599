# E-mail short message texts and the messaging applications' shared pieces:
# the dialogs' parameter blocks (the dialogs' own records: the options list
# and the number fetch of the UI platform, the query, confirmation query and
# contacts save stand-ins, whose headers it reads; the save application it
# calls by name), the item and details lists (the graphics library's
# vertical pictures), the message settings and the picture message content.
list(APPEND MSG_SMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sms_email.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_ui_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_msg_sett.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_picture_content.cpp)
list(APPEND MSG_SMS_LIBS ui_core grafor_gdi)
