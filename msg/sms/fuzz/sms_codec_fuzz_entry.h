// One input of the SMS codecs' fuzzing (sms_codec_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The message sub-block codec: byte 0 of the input is the sub-block count,
// the rest the chain, read with its exact length. The record it gives is
// built again in every form and each chain read again; the reply and user
// data readers read the same bytes. Aborts on a wrong result; returns 0.
int sms_subblock_fuzz_one(const std::uint8_t* data, std::size_t size);

// The TPDU codec: the input is a header sub-block with its nested ones,
// read with its exact length. A record it gives is turned into a header
// again, which reads back into a record that gives the same header byte
// for byte; the finders search the same bytes. Aborts on a wrong result;
// returns 0.
int sms_tpdu_fuzz_one(const std::uint8_t* data, std::size_t size);
