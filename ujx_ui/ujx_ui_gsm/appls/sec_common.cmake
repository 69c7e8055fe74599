# What the security applications' code entries share: the error tone and
# the conversion of a typed entry into a code field.
add_library(gsm_sec_common STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_common.cpp)
target_include_directories(gsm_sec_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_common PUBLIC gsm_sec_msg corelibs framework phone_os)
# The error tone is a play request of the tone server's messages.
target_link_libraries(gsm_sec_common PRIVATE srvtone_kmf)
target_link_libraries(phone_start PUBLIC gsm_sec_common)
