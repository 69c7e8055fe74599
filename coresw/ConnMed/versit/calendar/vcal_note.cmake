# The vCalendar store's helpers: the note mappings onto the calendar
# server's notes and the versit note messages, the calendar and time
# requests with their reply readers, the status replies to applications,
# the next occurrence of yearly notes and the IrMC information text.
target_sources(vcal_codec PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/vcal_note.cpp)

r740_test(NAME vcal_note_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcal_note_test.cpp
  LIBS vcal_codec phone_start r740_standins)
