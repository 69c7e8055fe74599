// English texts of the language pack.
//
// Text ids: 0 to 175 are the common table, 176 to 3431 the texts of a
// language. The texts that have no id elsewhere take their ids from the range
// 3227 to 3237 owned here (see coresw/libraries/text_ids.h, where the next
// free id is noted); ids named by the phone software are filled in as the
// code that uses them arrives. Every other id shows a placeholder.
#include "texts_en.h"

#include <string>

#include "text_ids.h"

namespace ppmgen {

namespace {
constexpr unsigned kTextIds = 3432;

static_assert(TEXT_OWN_RANGE_FIRST == 3227 && TEXT_OWN_RANGE_LAST == 3237,
              "the range is recorded here as well");

struct Entry {
    unsigned id;
    const char* text;
};

constexpr Entry kEnglish[] = {
    {TXT_CLOCK_FORMAT, "hh:mm"},
    {TXT_HOUR_FORMAT, "h"},
    {TXT_TIME_SEPARATOR, ":"},
    {TXT_TIME_AM, " am"},
    {TXT_TIME_PM, " pm"},
    {TXT_DATE_FORMAT, "MM/DD/YYYY"},
};
}  // namespace

std::u16string placeholder_text(unsigned id) {
    const std::string text = "[text " + std::to_string(id) + "]";
    return std::u16string(text.begin(), text.end());
}

std::vector<std::u16string> english_texts() {
    std::vector<std::u16string> texts(kTextIds);
    for (unsigned id = 0; id < kTextIds; ++id) texts[id] = placeholder_text(id);
    for (const Entry& e : kEnglish) {
        const std::string t = e.text;
        texts[e.id] = std::u16string(t.begin(), t.end());
    }
    return texts;
}

}  // namespace ppmgen
