#include "t9_db.h"

#include <algorithm>
#include <numeric>

#include "t9.h"

namespace {

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string keys_of(const std::string& word) {
    std::string keys;
    for (char c : word) keys += static_cast<char>('0' + t9_key_of(static_cast<char16_t>(c)));
    return keys;
}

bool usable(const std::string& word) {
    return !word.empty() && word.size() <= T9_MAX_LETTERS &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::vector<std::uint8_t> t9_build_database(const std::vector<std::string>& ranked, std::uint32_t language,
                                            std::size_t budget) {
    std::vector<std::string> words;
    std::size_t size = T9_DB_HEADER_SIZE;
    for (const std::string& w : ranked) {
        if (!usable(w) || words.size() >= T9_DB_MAX_WORDS) continue;
        const std::size_t more = 2 + 1 + w.size();
        if (size + more > 0xFFFF + T9_DB_HEADER_SIZE + 2 * (words.size() + 1)) break;  // offsets are 16-bit
        if (budget && size + more > budget) break;
        words.push_back(w);
        size += more;
    }
    // The word area in rank order; the index in key order, then rank.
    std::vector<std::uint8_t> area;
    std::vector<std::uint16_t> offsets;
    std::vector<std::string> keys;
    for (const std::string& w : words) {
        offsets.push_back(static_cast<std::uint16_t>(area.size()));
        keys.push_back(keys_of(w));
        area.push_back(static_cast<std::uint8_t>(w.size()));
        area.insert(area.end(), w.begin(), w.end());
    }
    std::vector<std::size_t> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::uint8_t> out(T9_DB_HEADER_SIZE + 2 * words.size());
    put32(out, 0, T9_DB_MAGIC);
    put32(out, 4, language);
    put32(out, 8, static_cast<std::uint32_t>(words.size()));
    put32(out, 12, static_cast<std::uint32_t>(area.size()));
    for (std::size_t i = 0; i < order.size(); ++i) {
        out[T9_DB_HEADER_SIZE + 2 * i] = static_cast<std::uint8_t>(offsets[order[i]]);
        out[T9_DB_HEADER_SIZE + 2 * i + 1] = static_cast<std::uint8_t>(offsets[order[i]] >> 8);
    }
    out.insert(out.end(), area.begin(), area.end());
    return out;
}

std::uint32_t t9_database_words(const std::vector<std::uint8_t>& database) {
    if (database.size() < T9_DB_HEADER_SIZE) return 0;
    return static_cast<std::uint32_t>(database[8] | database[9] << 8 | database[10] << 16 | database[11] << 24);
}
