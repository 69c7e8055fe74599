// The places of the voice mail reader and the voice mailbox number
// delegate in the voice message indications' tests: recorded peers of
// smsvmbx_readApplication_create and smsvmbx_numberApplication_create
// that keep what their owner sends them and answer as the test tells them.
// One instance of each at a time, as the real ones; none while busy. UI
// task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmbx_peers {

// A start of the reader (0x88A0), as its record gave it.
struct ReaderStart {
    std::uint8_t options_flag, kind;
    std::uint16_t location;
    std::uint8_t mailbox_index;
    std::uint16_t menu_item;
    bool with_message;
    std::u16string text;  // the message's text
};
// A start of the number delegate (0x9920).
struct NumberStart {
    std::uint8_t index, note_first, mode;
};

std::vector<ReaderStart> reader_starts();
std::vector<NumberStart> number_starts();
void reset();
void reader_busy(bool busy);
void number_busy(bool busy);
unsigned reader_refused();
unsigned number_refused();
// The running reader ends (deletes itself); false when none runs.
bool reader_end();
// The running number delegate answers 0x9924 with `number` and ends;
// false when none runs.
bool number_answer(const std::u16string& number);

}  // namespace vmbx_peers
