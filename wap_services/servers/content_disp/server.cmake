# The dispatcher server: the browser heap (content taken over from the
# browser), the byte and UCS-2 helpers (corelibs). The in-memory content
# sources come from the stand-ins by name. Its tests run it on a running
# CORE_LO task with clients in the UI task; the replay of the fuzz seeds
# joins them.
list(APPEND WAP_CONTDISP_LIBS browser_base)
list(APPEND WAP_CONTDISP_TEST_LIBS phone_start group_starter r740_standins)
list(APPEND WAP_CONTDISP_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
  ${PROJECT_SOURCE_DIR}/standins)
include_directories(${PROJECT_SOURCE_DIR}/standins)
