// Building engine databases from ranked word lists (the language pack
// generator and the tests use it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The database of `ranked` (best first; words of 1 to 32 letters 'a' to 'z',
// others skipped) for `language`. With a budget, words are dropped from the
// end until the database fits into `budget` bytes.
std::vector<std::uint8_t> t9_build_database(const std::vector<std::string>& ranked, std::uint32_t language,
                                            std::size_t budget = 0);
// The number of words of a database built above.
std::uint32_t t9_database_words(const std::vector<std::uint8_t>& database);
