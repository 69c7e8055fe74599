// The location shortcut over arbitrary idle-editor texts: the bytes are up
// to 49 UCS-2 units (host order) as the editor gives them; what the
// shortcut makes of them must be a location of one to three digits or
// none. mfind_fuzz_reply: arbitrary bytes as the phonebook's read reply
// whose number goes into the editor.
#pragma once

#include <cstddef>
#include <cstdint>

int mfind_fuzz_location(const std::uint8_t* data, std::size_t size);
int mfind_fuzz_reply(const std::uint8_t* data, std::size_t size);
