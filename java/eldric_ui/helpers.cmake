# The Java UI helpers: the text ids of loader errors and HTTP statuses (a
# library of their own below the browser's user agent, which shows the same
# texts), the MIDlet icon loader and the download-link store (in java_apps).
add_library(java_ui_text_ids STATIC ${CMAKE_CURRENT_SOURCE_DIR}/helpers/java_ui_text_ids.cpp)
target_include_directories(java_ui_text_ids PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/helpers)
target_link_libraries(java_apps PUBLIC java_ui_text_ids jam image_engine grafor_gdi pmm corelibs)
