# What the security applications' code entries share: the error tone and
# the conversion of a typed entry into a code field.
add_library(gsm_sec_common STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sec_common.cpp)
target_include_directories(gsm_sec_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_sec_common PUBLIC gsm_sec_msg corelibs framework phone_os)
# The tone server's packers are the stand-in's until the tone server is
# built (the deliverable and the tests link them).
target_include_directories(gsm_sec_common PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(phone_start PUBLIC gsm_sec_common)
