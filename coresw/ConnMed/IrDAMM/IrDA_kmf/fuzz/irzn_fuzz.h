// The link-message rebuilder under arbitrary SDUs: the input is a chain of
// steps {SDU length, SDU bytes} (the last one cut at the input's end) fed
// to irzn_rx in order; the rebuilt messages are taken and freed. Returns the
// number of messages that reached the link layer.
#pragma once

#include <cstddef>
#include <cstdint>

unsigned irzn_fuzz_one(const std::uint8_t* data, std::size_t size);
