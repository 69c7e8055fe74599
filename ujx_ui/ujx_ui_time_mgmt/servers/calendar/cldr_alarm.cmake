# The calendar server's alarm scheduling (part of cldr_server).
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_alarm.cpp)
