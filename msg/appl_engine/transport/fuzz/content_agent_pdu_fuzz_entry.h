// The fuzz entry of the MMS content agent's received PDUs, shared by the
// libFuzzer target and the replay test: the input is one PDU, handed to an
// agent over an empty transport context, twice: once with no storage (the
// receiver drops what reaches it) and once with a storage that refuses
// its commands. The caller's bytes must stay unchanged, a PDU above
// the limit must reach nothing, and every engine heap block taken must be
// given back; anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int content_agent_pdu_fuzz_one(const std::uint8_t* data, std::size_t size);
