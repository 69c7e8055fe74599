// The fuzz entry of the MMS content agent's injected PDUs, shared by the
// libFuzzer target and the replay test: the input is one PDU, copied into
// a phone memory block and injected into an agent over an empty transport
// context three times: without a saver (dropped), with a saver that checks
// what reaches it, and with the MMS engine's job engine over a storage
// that refuses its commands. A PDU above the limit must reach nothing, only
// m-retrieve-confs may reach the saver, and every engine heap block taken
// must be given back; anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int content_agent_pdu_fuzz_one(const std::uint8_t* data, std::size_t size);
