# The service inbox server of the UI task: the framework, the content
# dispatcher's client calls, the date-and-time query, the start-URL
# application and the HTTP loader delegate of its cache loads. Its tests run
# it on a running UI task.
list(APPEND WAP_INBOX_SRV_LIBS framework corelibs phone_os)
