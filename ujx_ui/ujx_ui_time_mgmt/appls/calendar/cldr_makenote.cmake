# The note editor: the state machine that walks the user through a note's
# fields with the common dialogs (options lists, the date and time editors,
# the text editor, the phonebook fetch, information notes) and saves the
# note with the calendar server. On the field rules and the UI platform.
add_library(cldr_makenote STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_makenote.cpp)
target_include_directories(cldr_makenote PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_makenote PUBLIC cldr_fields cldr_msg cldr_time_msg ui_services ui_core corelibs framework phone_os)
