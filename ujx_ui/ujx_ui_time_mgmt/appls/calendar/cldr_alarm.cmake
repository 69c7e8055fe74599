# The calendar alarm: its application (the due note's alarm screen as a soft
# notification, the ringing panel, the stop, view and call choices, the
# acknowledgement to the calendar server) and its two panels. On the UI
# platform, the calendar's messages, the note viewer and the versit calendar
# messages' field table; it dials through Dial GSM Common, reached by its
# object number.
add_library(cldr_alarm STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_alarm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_alarm_panel.cpp)
target_include_directories(cldr_alarm PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls)
target_link_libraries(cldr_alarm PUBLIC cldr_viewnote cldr_msg vcs_cal_msg ui_services ui_core corelibs framework
  phone_os)
