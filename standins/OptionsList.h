// Stand-in for the phone's options list object: object 84 of the UI task,
// which takes the event 0x4291 with a list of UCS-2 strings, their count and
// a flag, and records them; and the reset of the list to its default items,
// counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The create function of its start-table entry.
void options_list_create(std::uint16_t object);

struct OptionsListShown {
    std::vector<std::u16string> strings;
    std::uint32_t count;
    std::uint32_t flag;
};
std::vector<OptionsListShown> options_list_shown();
// How often the document layer reset the list to its default items.
std::uint32_t options_list_opened();
