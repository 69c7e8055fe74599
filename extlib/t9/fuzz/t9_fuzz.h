// The engine's database checks and lookups on any database bytes (the
// language pack may be any file).
#pragma once

#include <cstddef>
#include <cstdint>

// {script length n} then n request bytes (digit keys as 0 to 9, 'n' next,
// 'p' previous, 'b' back, 's' select, '.' punctuation, 'l' take the word),
// then the database. The number of requests answered with status 0.
unsigned t9_fuzz_one(const std::uint8_t* data, std::size_t size);
