// The fuzz entry of the import session, shared by the libFuzzer target and
// the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a sequence of pieces, each as: two bytes of total length
// (low first), a byte of piece count, a byte of piece number, two bytes of
// data length d (low first) and d bytes of data (fewer when the bytes end).
// The message folders are emptied first; the pieces go to one import
// session over the inbox of a message storage whose commands run at once
// through the command queue over the folder store. A violation aborts:
// a piece answered other than once, a code outside 0 to 8, a session not
// idle after a code other than 0, more collected than announced, an inbox
// that did not grow by one with a 1, an engine heap block left behind. The
// file services must be running on a scratch data folder. Returns 0.
int message_import_fuzz_one(const std::uint8_t* data, std::size_t size);
