# The reading flows of the cell broadcast application (cb_read.cpp and
# cb_read_index.cpp, compiled into msg_cb_app) start the SMS reader and the
# use-details application (msg_sms_udd).
target_link_libraries(msg_cb_app PUBLIC msg_apps_smsread)
target_link_libraries(msg_cb_app PUBLIC msg_sms_udd)
