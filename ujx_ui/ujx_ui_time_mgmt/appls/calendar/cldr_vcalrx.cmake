# The reception of calendar objects (vcalreceiveApplication): the
# acknowledgements to the versit server, the queue, the announcement with
# its tone, the date and time check, the view and the save through the note
# viewer and the note editor. The tone server's requests are reached by
# their functions, which the program links.
add_library(cldr_vcalrx STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_vcalrx.cpp)
target_include_directories(cldr_vcalrx PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(cldr_vcalrx PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(cldr_vcalrx PUBLIC cldr_makenote cldr_viewnote rtc_deleg vcs_cal_msg cldr_msg cldr_date
  msg_apps_confq msg_apps_gen_app ui_services ui_core corelibs framework phone_os)
