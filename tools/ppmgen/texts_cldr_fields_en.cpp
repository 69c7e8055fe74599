// English texts of the note editor's fields: the titles and prompts of each
// field, the option lists (note type, days before, alarm lead, alarm), the
// soft keys of the dialogs and the notes about refused values (a text
// already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_fields_texts(std::vector<std::u16string>& texts) {
    // Field titles and prompts.
    put_if_untold(texts, 0x666, "Subject");
    put_if_untold(texts, 0xF4, "Location");
    put_if_untold(texts, 0x665, "Start time");
    put_if_untold(texts, 0x63A, "End time");
    put_if_untold(texts, 0x669, "Number");
    put_if_untold(texts, 0x64F, "Name");
    put_if_untold(texts, 0x62B, "Year of birth");
    put_if_untold(texts, 0x62E, "Date");
    put_if_untold(texts, 0x638, "Date");
    put_if_untold(texts, 0x3E6, "Note");
    put_if_untold(texts, 0x668, "Alarm time");
    put_if_untold(texts, 0x979, "Time");
    put_if_untold(texts, 0x49F, "Date");
    put_if_untold(texts, 0x4A0, "Time");
    put_if_untold(texts, 0xE7, "Alarm");
    put_if_untold(texts, 0xE8, "Enter year:");
    put_if_untold(texts, 0xE9, "Enter time:");
    put_if_untold(texts, 0xEA, "Enter time:");
    put_if_untold(texts, 0xEB, "Enter date:");
    put_if_untold(texts, 0xEC, "Enter time:");
    put_if_untold(texts, 0x7D8, "Alarm");
    put_if_untold(texts, 0x7D9, "Alarm");
    put_if_untold(texts, 0x7DA, "Enter date:");
    put_if_untold(texts, 0x83A, "Enter time:");
    put_if_untold(texts, 0x853, "Enter:");
    // The note type list.
    put_if_untold(texts, 0x7DD, "Note type");
    // Days before.
    put_if_untold(texts, 0x620, "On the day");
    put_if_untold(texts, 0x619, "1 day before");
    put_if_untold(texts, 0x61A, "2 days before");
    put_if_untold(texts, 0x61C, "3 days before");
    put_if_untold(texts, 0x622, "1 week before");
    put_if_untold(texts, 0x61E, "Other date");
    // Alarm lead.
    put_if_untold(texts, 0x621, "At start time");
    put_if_untold(texts, 0x61D, "5 minutes before");
    put_if_untold(texts, 0x617, "10 minutes before");
    put_if_untold(texts, 0x618, "15 minutes before");
    put_if_untold(texts, 0x61B, "30 minutes before");
    put_if_untold(texts, 0x61F, "Other time");
    // Alarm.
    put_if_untold(texts, 0xF9, "On");
    put_if_untold(texts, 0xF8, "Off");
    put_if_untold(texts, 0x650, "No alarm");
    put_if_untold(texts, 0x625, "Silent");
    put_if_untold(texts, 0x624, "With tone");
    // Dialog texts.
    put_if_untold(texts, 0xAD8, "Select");
    put_if_untold(texts, 0xAAB, "Back");
    put_if_untold(texts, 0xACD, "OK");
    put_if_untold(texts, 0xAD6, "Options");
    put_if_untold(texts, 0x616, "Options");
    put_if_untold(texts, 0xF3, "Save");
    put_if_untold(texts, 0xF0, "Search");
    put_if_untold(texts, 0x826, "Names");
    // Refused values.
    put_if_untold(texts, 0x643, "Invalid date");
    put_if_untold(texts, 0x656, "Alarm time already passed");
    put_if_untold(texts, 0x639, "End date before start date");
    put_if_untold(texts, 0x63B, "End time before start time");
}

}  // namespace ppmgen
