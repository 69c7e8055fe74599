// The header items of resource 0x36 under arbitrary messages.
#pragma once

#include <cstddef>
#include <cstdint>

// Unpacks `data` as each record type (short, standard, connect), stores the
// items into a header set, packs them again and frees everything; returns
// the number of record types that took the message.
int obex_items_fuzz_one(const std::uint8_t* data, std::size_t size);
