// The editor text model and the message text store under arbitrary edit
// sequences and key texts: the language pack that gives the key sequences
// and the texts set into editors may be any file.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input; the number of operations done.
unsigned editor_fuzz_one(const std::uint8_t* data, std::size_t size);
