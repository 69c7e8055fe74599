# The message's sub-block chain to and from an SmsMessage (sms_subblock),
# and the TPDU record with its header sub-block (sms_tpdu).
list(APPEND MSG_SMS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/sms_subblock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sms_tpdu.cpp)
