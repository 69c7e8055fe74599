// English texts of the calendar's month view: the month titles with the
// year, the week text and the language's first day of the week (a text
// already given stays).
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cldr_month_texts(std::vector<std::u16string>& texts) {
    put_if_untold(texts, 1605, "January %N");
    put_if_untold(texts, 1600, "February %N");
    put_if_untold(texts, 1609, "March %N");
    put_if_untold(texts, 1574, "April %N");
    put_if_untold(texts, 1610, "May %N");
    put_if_untold(texts, 1607, "June %N");
    put_if_untold(texts, 1606, "July %N");
    put_if_untold(texts, 1575, "August %N");
    put_if_untold(texts, 1634, "September %N");
    put_if_untold(texts, 1626, "October %N");
    put_if_untold(texts, 1625, "November %N");
    put_if_untold(texts, 1585, "December %N");
    put_if_untold(texts, 1658, "Week %N");
    put_if_untold(texts, 2183, "Sunday");
}

}  // namespace ppmgen
