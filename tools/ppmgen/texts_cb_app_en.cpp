// English texts of the cell broadcast application.
#include <string>

#include "texts_en.h"

namespace ppmgen {

void add_cb_app_texts(std::vector<std::u16string>& texts) {
    static const struct {
        unsigned id;
        const char* text;
    } kTexts[] = {
        {1706, "All languages"},
        {103, "Finnish"}, {99, "Norwegian"}, {104, "Swedish"}, {76, "Danish"}, {98, "Dutch"},
        {77, "German"}, {78, "English"}, {80, "French"}, {95, "Italian"}, {79, "Spanish"},
        {101, "Portuguese"}, {83, "Greek"}, {139, "Turkish"}, {100, "Polish"}, {96, "Hungarian"},
        {75, "Czech"},
        {1709, "Service on"}, {1708, "Service off"}, {1701, "Topic index"},
        {1718, "Cell broadcast service on"}, {1704, "Topic index on"},
        {1717, "Cell broadcast service off"}, {1059, "Packet data may limit cell broadcast"},
        {2317, "Operation failed"}, {1725, "Topic not received any more"},
        {1716, "New cell broadcast message"}, {2578, "%U"}, {2577, "%U"},
        {1707, "New network: cell broadcast messages deleted"},
        {2063, "Languages"}, {2033, "Topics"}, {1790, "Save changes?"}, {2740, "Change"},
        {1053, "At most 4 languages"}, {2467, "Settings saved"},
        {1728, "Topic number:"}, {1714, "Topic name:"}, {1064, "Topic exists. Replace?"},
        {1724, "Topic saved"}, {1054, "Edit topic"}, {1055, "Delete topic"}, {1726, "Topic changed"},
        {1063, "Delete topic?"}, {1727, "Topic deleted"}, {1060, "Topic already on SIM card"},
        {1721, "Topic added to SIM card"}, {1062, "Remove topic from SIM card?"},
        {1722, "Topic removed from SIM card"},
    };
    for (const auto& t : kTexts) put_if_untold(texts, t.id, t.text);
}

}  // namespace ppmgen
