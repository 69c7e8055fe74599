/*
 * Ranks words from two text files and packs them into the data of a language database chunk. The
 * ranked list is the link between the two steps: its order is what the database builder receives
 * along with a size limit. The common list only moves words forward and can't add one that the
 * system list lacks.
 */
#include "wordlist.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

#include "ppm_writer.h"
#include "t9_db.h"

namespace ppmgen {

namespace {

bool plain(const std::string& w) {
    return w.size() >= 2 && w.size() <= 10 &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    return out;
}

}  // namespace

std::vector<std::string> ranked_words(const std::string& list_path, const std::string& common_path) {
    std::vector<std::string> list;
    for (const std::string& w : lines(list_path))
        if (plain(w)) list.push_back(w);
    const std::set<std::string> in_list(list.begin(), list.end());
    std::vector<std::string> ranked;
    std::set<std::string> taken;
    // A word repeated in the common list keeps its first, best rank.
    for (const std::string& w : lines(common_path))
        if (in_list.count(w) && taken.insert(w).second) ranked.push_back(w);
    std::vector<std::string> rest;
    for (const std::string& w : list)
        if (!taken.count(w)) rest.push_back(w);
    std::sort(rest.begin(), rest.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    // The sort has put equal words side by side, which unique relies on.
    rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
    ranked.insert(ranked.end(), rest.begin(), rest.end());
    return ranked;
}

std::vector<std::uint8_t> language_db_chunk_data(const std::vector<std::string>& ranked, std::uint32_t engine_language) {
    // The 16 bytes held back cover the magic and count written below and the chunk header, leaving
    // 65520 for the engine.
    const std::vector<std::uint8_t> db = t9_build_database(ranked, engine_language, kLanguageDbBudget - 16);
    Bytes out;
    put_u32(out, kLanguageDbMagic);
    put_u32(out, t9_database_words(db));
    out.insert(out.end(), db.begin(), db.end());
    return out;
}

}  // namespace ppmgen
