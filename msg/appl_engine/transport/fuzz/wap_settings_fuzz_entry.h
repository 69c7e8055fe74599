// The fuzz entry of the WAP connection settings client, shared by the
// libFuzzer target and the replay test.
//
// Input: records, each
//   message id, n, n bytes
// each one answer of the settings server handed to the client under the
// transaction id of its latest request (ids folded onto the client's when
// above 31), with a run started when the id's top bit is set. A result's
// text must lie inside the answer it came from (each character one of the
// answer's byte pairs, up to a zero character), every result ends the run with an unregister, and
// the engine heap blocks taken are all given back; anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int wap_settings_fuzz_one(const std::uint8_t* data, std::size_t size);
