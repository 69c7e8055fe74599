// The predictive engine's database of American English: the words of the
// system's word list ranked by our list of common words, then by length,
// then alphabetically, within a budget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ppmgen {

constexpr std::size_t kLanguageDbBudget = 65536;

// The ranked words: the common words (from `common`, '#' lines skipped) that
// the list holds, then the list's other words of 2 to 10 letters 'a' to 'z'.
std::vector<std::string> ranked_words(const std::string& list_path, const std::string& common_path);

// The language database chunk's data: a magic and the word count (8 bytes
// of ours), then the engine's database, all within kLanguageDbBudget bytes
// with the chunk header.
std::vector<std::uint8_t> language_db_chunk_data(const std::vector<std::string>& ranked, std::uint32_t engine_language);

constexpr std::uint32_t kLanguageDbMagic = 0x3142444Cu;  // "LDB1"

}  // namespace ppmgen
