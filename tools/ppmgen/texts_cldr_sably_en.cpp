// English texts of the calendar application: its day and month options,
// the settings and their lists, the delete question and the notes of the
// note operations (a text already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_sably_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1558, "Options");
    put_if_untold(texts, 1646, "View");
    put_if_untold(texts, 1608, "Make a note");
    put_if_untold(texts, 1591, "Edit");
    put_if_untold(texts, 1587, "Erase");
    put_if_untold(texts, 1614, "Move");
    put_if_untold(texts, 1581, "Copy");
    put_if_untold(texts, 1602, "Go to date");
    put_if_untold(texts, 1636, "Settings");
    put_if_untold(texts, 241, "Go to to-do list");
    put_if_untold(texts, 1639, "View day");
    put_if_untold(texts, 1623, "Note moved");
    put_if_untold(texts, 1620, "Note copied");
    put_if_untold(texts, 1624, "Saved to calendar");
    put_if_untold(texts, 1612, "Calendar full");
    put_if_untold(texts, 1617, "Note not saved");
    put_if_untold(texts, 1582, "Go to date:");
    put_if_untold(texts, 2010, "Date");
    put_if_untold(texts, 1588, "Erase note?");
    put_if_untold(texts, 1590, "Erase repeated note?");
    put_if_untold(texts, 1621, "Note erased");
    put_if_untold(texts, 2015, "Repeat");
    put_if_untold(texts, 1619, "Not repeated");
    put_if_untold(texts, 1596, "Daily");
    put_if_untold(texts, 1598, "Weekly");
    put_if_untold(texts, 1577, "Every 2 weeks");
    put_if_untold(texts, 1597, "Monthly");
    put_if_untold(texts, 1599, "Yearly");
    put_if_untold(texts, 1635, "Set the date");
    put_if_untold(texts, 2427, "Set the time");
    put_if_untold(texts, 1601, "Date format");
    put_if_untold(texts, 250, "Date separator");
    put_if_untold(texts, 2421, "Time format");
    put_if_untold(texts, 1650, "Week starts on");
    put_if_untold(texts, 1589, "Auto-delete notes");
    put_if_untold(texts, 2019, "Week starts on");
    put_if_untold(texts, 1648, "Saturday");
    put_if_untold(texts, 1649, "Sunday");
    put_if_untold(texts, 1647, "Monday");
    put_if_untold(texts, 1542, "Week starts on Saturday");
    put_if_untold(texts, 1543, "Week starts on Sunday");
    put_if_untold(texts, 1541, "Week starts on Monday");
    put_if_untold(texts, 2012, "Auto-delete");
    put_if_untold(texts, 238, "After 1 day");
    put_if_untold(texts, 239, "After 1 week");
    put_if_untold(texts, 1586, "After 1 month");
    put_if_untold(texts, 0xF8, "Off");
    put_if_untold(texts, 222, "Notes kept");
    put_if_untold(texts, 1538, "Old notes will be deleted");
    put_if_untold(texts, 2183, "Sunday");
}

}  // namespace ppmgen
