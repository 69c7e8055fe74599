// The phonebook's name collation tables ("AORD" chunks, one per language)
// and the predictive engine's Chinese database of the pack, and a writer of
// collation tables (the tests author theirs with it).
//
// Table layout: u32 language id, 8 reserved bytes, u8 range count, 3
// reserved bytes, then the ranges, each {u16 data size, u16 first, u16 last,
// u16 base weight, u16 contraction area offset, u8 kind, u8 level} and its
// data (see coresw/pnd/pb_collate.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ppm_writer.h"
#include "t9_cn.h"

namespace ppmgen {

struct CollationRange {
    char16_t first = 0;
    char16_t last = 0;
    std::uint16_t base = 0;
    std::uint8_t kind = 0;   // 0 direct, 1 sparse with runs and contractions, 2 sparse with runs, 3 list
    std::uint8_t level = 0;
    Bytes data;              // the entry table (and the contraction area after it)
    std::uint16_t contraction = 0;  // offset of the contraction area within the data, 0 none
};

// The table's chunk data.
Bytes collation_table(std::uint32_t language, const std::vector<CollationRange>& ranges);

// Data builders.
// Kind 0: one byte per character of first..last (0: no weight).
CollationRange direct_range(char16_t first, char16_t last, std::uint16_t base, const Bytes& bytes,
                            std::uint8_t level = 0);
// Kind 3: {character, weight} pairs (sorted here).
CollationRange list_range(char16_t first, char16_t last, std::vector<std::pair<char16_t, std::uint16_t>> entries,
                          std::uint8_t level = 0);
// Appends to `area` (16-bit units) a contraction entry: its default weight
// and {weight, following characters} alternatives; returns its offset in
// units from the area's start.
std::uint16_t add_contraction(std::vector<std::uint16_t>& area, std::uint16_t default_weight,
                              const std::vector<std::pair<std::uint16_t, std::u16string>>& alternatives);
void append_units(Bytes& data, const std::vector<std::uint16_t>& units);

// The pack's tables: {language, chunk data} in the order they are written.
std::vector<std::pair<std::uint32_t, Bytes>> pack_collation_tables();

// The Chinese characters the pack's database knows, and the database chunk
// data for language 22 or 23.
const std::vector<T9ChineseEntry>& pack_chinese_entries();
Bytes pack_chinese_database(std::uint16_t language);

}  // namespace ppmgen
