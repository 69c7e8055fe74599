# The GSM default alphabet, addresses and coding classes, the message
# record, the requests and the SMS parameter record.
list(APPEND MSG_SMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sms_alphabet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_msg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms_senders.cpp)
