// English texts of the fixed dialling numbers: the menu's value texts, the
// switch's notes, the list's notes, the options, the queries and the erase
// texts.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_fdn_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1898, "Off");
    put_if_untold(texts, 1900, "On");
    put_if_untold(texts, 1899, "Fixed dialling off");
    put_if_untold(texts, 1901, "Fixed dialling on");
    put_if_untold(texts, 1889, "Fixed dialling is off");
    put_if_untold(texts, 1892, "No fixed dialling numbers");
    put_if_untold(texts, 2476, "Fixed dialling list full");
    put_if_untold(texts, 2053, "Options");
    put_if_untold(texts, 539, "View number");
    put_if_untold(texts, 1888, "Add number");
    put_if_untold(texts, 1891, "Edit");
    put_if_untold(texts, 1893, "Erase");
    put_if_untold(texts, 1894, "Erase all");
    put_if_untold(texts, 2776, "Select");
    put_if_untold(texts, 2731, "Back");
    put_if_untold(texts, 2054, "Fixed dialling");
    put_if_untold(texts, 2767, "Options");
    put_if_untold(texts, 929, "No name");
    put_if_untold(texts, 2231, "Busy, try again later");
    put_if_untold(texts, 2491, "No numbers");
    put_if_untold(texts, 2316, "Not available");
    put_if_untold(texts, 2485, "Number:");
    put_if_untold(texts, 2478, "Name:");
    put_if_untold(texts, 2479, "Name too long, at most %N characters");
    put_if_untold(texts, 2486, "Number too long, at most %N digits");
    put_if_untold(texts, 928, "Not saved");
    put_if_untold(texts, 2086, "Phonebook");
    put_if_untold(texts, 1890, "Erase all fixed dialling numbers?");
    put_if_untold(texts, 1746, "Erasing");
    put_if_untold(texts, 1895, "Numbers erased");
}

}  // namespace ppmgen
