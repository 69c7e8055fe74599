# The helpers the WIM's screens share, and the PIN unblock application.
add_library(wimui_common STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_common.cpp)
target_include_directories(wimui_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
target_link_libraries(wimui_common PUBLIC wim_pemba wim_crypto browser_wml ui_core framework)

add_library(wimui_unblk STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_unblk.cpp)
target_link_libraries(wimui_unblk PUBLIC wimui_common)
