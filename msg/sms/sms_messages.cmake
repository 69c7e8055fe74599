# The messages of the SMS server (resource 0x02) and the SMS memory server
# (resource 0x14), the SMS store's records and the history text collector.
list(APPEND MSG_SMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sms_server_msg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_mem_msg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_store_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_history.cpp)
