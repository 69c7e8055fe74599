// Writes the emulator's language pack.
//
//   ppmgen OUTPUT
//
// The pack holds the texts of the common table, of American English
// (language 35) and of American Spanish (36, the English texts with a few of
// ours in Spanish), the 8-bit code table, the GSM alphabet table between the
// 8-bit code table and the GSM default alphabet, the operator name tables,
// the fonts (an empty kerning section beside them), the colour schemes with
// their pixmap palettes, the animations and pictures, the phonebook's name
// collation tables, and the predictive engine's databases: American English
// made from the system's word list, and the Chinese characters' spellings
// and strokes for the two Chinese languages, and the built-in tones with
// their tone type table.
// It prints the size of each section and of the database.
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "font_gen.h"
#include "gsm_alphabet.h"
#include "ppm_writer.h"
#include "texts_en.h"
#include "texts_es.h"
#include "tones.h"
#include "midi_bank.h"
#include "ui_resources.h"
#include "wordlist.h"

namespace {

constexpr std::uint32_t kAmericanEnglish = 35;
constexpr std::uint32_t kAmericanSpanish = 36;
constexpr std::uint32_t kAmericanEnglishEngine = 9;

// The GSM alphabet chunk's data: 8 reserved bytes, then each 8-bit character
// as its GSM default code (a space where the alphabet has none) and each GSM
// code as its 8-bit character ('?' where the code table has none).
ppmgen::Bytes gsm_alphabet_chunk_data(const ppmgen::CodeTable& code_table) {
    ppmgen::Bytes data(8 + 512, 0);
    std::uint8_t* to_gsm = &data[8];
    std::uint8_t* to_phone = &data[8 + 256];
    for (std::size_t c = 0; c < 256; ++c) {
        to_gsm[c] = 0x20;
        for (std::size_t code = 0; code < gsm_default_alphabet.size(); ++code) {
            if (code != GSM_ESCAPE && gsm_default_alphabet[code] == code_table[c]) {
                to_gsm[c] = static_cast<std::uint8_t>(code);
                break;
            }
        }
    }
    for (std::size_t code = 0; code < 256; ++code) {
        to_phone[code] = '?';
        if (code >= gsm_default_alphabet.size() || code == GSM_ESCAPE) continue;
        for (std::size_t c = 1; c < 256; ++c) {
            if (code_table[c] == gsm_default_alphabet[code]) {
                to_phone[code] = static_cast<std::uint8_t>(c);
                break;
            }
        }
    }
    return data;
}

// The operator name tables: one "CNTR" record per country (format 1). The
// test network of the simulated SIM (001-01) has its name in UCS-2 as well.
struct Operator {
    const char* mnc;  // two or three digits
    const char* name;
};
struct Country {
    const char* initials;
    std::uint16_t mcc;
    bool ucs2;
    std::vector<Operator> operators;
};

ppmgen::Bytes country_chunk_data(const Country& country) {
    ppmgen::Bytes data;
    for (int i = 0; i < 3; ++i) data.push_back(static_cast<std::uint8_t>(country.initials[i]));
    data.push_back(0);
    const unsigned d1 = country.mcc / 100, d2 = country.mcc / 10 % 10, d3 = country.mcc % 10;
    data.push_back(static_cast<std::uint8_t>(d1 | d2 << 4));
    data.push_back(static_cast<std::uint8_t>(d3));
    data.push_back(static_cast<std::uint8_t>(country.operators.size()));
    data.push_back(country.ucs2 ? 0x80 : 0x00);  // format 1 (bit 6 clear)
    for (const Operator& op : country.operators) {
        const std::size_t digits = std::strlen(op.mnc);
        const std::size_t length = std::strlen(op.name);
        if (country.ucs2 && length > 15) throw std::runtime_error("UCS-2 operator name over 15 characters");
        const std::size_t k = country.ucs2 ? length : 0;
        ppmgen::Bytes entry;
        entry.push_back(0);
        entry.push_back(static_cast<std::uint8_t>((op.mnc[0] - '0') | (op.mnc[1] - '0') << 4));
        const unsigned third = digits == 3 ? static_cast<unsigned>(op.mnc[2] - '0') : 0xF;
        entry.push_back(static_cast<std::uint8_t>(third << 4 | k));
        entry.push_back(static_cast<std::uint8_t>(length));
        for (std::size_t i = 0; i < k; ++i) {
            entry.push_back(0);
            entry.push_back(static_cast<std::uint8_t>(op.name[i]));
        }
        for (std::size_t i = 0; i < length; ++i) entry.push_back(static_cast<std::uint8_t>(op.name[i]));
        entry[0] = static_cast<std::uint8_t>(entry.size());
        data.insert(data.end(), entry.begin(), entry.end());
    }
    return data;
}

const std::vector<Country>& countries() {
    static const std::vector<Country> list = {
        {"TST", 1, true, {{"01", "Test Network"}, {"02", "Test Two"}}},
        {"FIN", 244, false, {{"05", "Elisa"}, {"91", "Sonera"}}},
        {"GBR", 234, false, {{"10", "O2 - UK"}, {"15", "Vodafone UK"}, {"30", "T-Mobile UK"}}},
        {"DEU", 262, false, {{"01", "T-Mobile D"}, {"02", "Vodafone D2"}, {"03", "E-Plus"}}},
        {"USA", 310, false, {{"260", "T-Mobile"}, {"410", "Cingular"}}},
    };
    return list;
}

ppmgen::Bytes build_pack() {
    using namespace ppmgen;
    const CodeTable code_table = default_code_table();
    const std::vector<std::u16string> texts = english_texts();

    PackWriter pack("R740 emulator language pack 1.0", "US");

    pack.begin_section(fourcc('T', 'E', 'X', 'T'), "TEXTS");
    {
        std::vector<std::u16string> common(texts.begin(), texts.begin() + kCommonCount);
        TextRecordOptions options;
        options.storage = Storage::Units16;
        pack.add_raw_chunk(text_record(kCommonLanguage, common, options, code_table));
    }
    {
        std::vector<std::u16string> language(texts.begin() + kCommonCount, texts.end());
        TextRecordOptions options;
        options.storage = Storage::Utf8;
        options.group_size = 32;
        options.long_count = true;
        pack.add_raw_chunk(text_record(kAmericanEnglish, language, options, code_table));
        const std::vector<std::u16string> spanish = spanish_texts();
        pack.add_raw_chunk(text_record(kAmericanSpanish,
                                       std::vector<std::u16string>(spanish.begin() + kCommonCount, spanish.end()),
                                       options, code_table));
    }

    pack.begin_section(fourcc('L', 'P', 'C', 'S'), "CODES");
    pack.add_chunk(1, code_table_chunk_data(code_table));

    pack.begin_section(fourcc('G', 'S', 'M', 'C'), "GSM");
    pack.add_chunk(1, gsm_alphabet_chunk_data(code_table));

    pack.begin_section(fourcc('P', 'L', 'M', 'N'), "PLMN");
    for (const Country& country : countries()) pack.add_chunk(fourcc('C', 'N', 'T', 'R'), country_chunk_data(country));

    pack.begin_section(fourcc('F', 'O', 'N', 'T'), "FONTS");
    for (const FontBuild& font : build_fonts(FontSources{}))
        for (const Bytes& chunk : font_chunks(font)) pack.add_raw_chunk(chunk);
    pack.begin_section(fourcc('K', 'E', 'R', 'N'), "KERNING");
    add_palettes(pack);
    add_animations(pack);

    pack.begin_section(fourcc('A', 'O', 'R', 'D'), "COLLATE");
    for (const auto& [language, table] : pack_collation_tables()) pack.add_chunk(language, table);

    pack.begin_section(fourcc('L', 'D', 'B', 0), "LANGDB");
    {
        const Bytes db = language_db_chunk_data(ranked_words(R740_WORD_LIST, R740_COMMON_WORDS), kAmericanEnglishEngine);
        std::printf("ppmgen: language database %u: %u words, %zu bytes\n", kAmericanEnglish, get_u32(&db[4]),
                    db.size() + 8);
        pack.add_chunk(kAmericanEnglish, db);
        for (const std::uint16_t chinese : {22, 23}) pack.add_chunk(chinese, pack_chinese_database(chinese));
    }

    add_tones(pack);
    add_midi_bank(pack);

    return pack.finish();
}

// Each section's id and size.
void print_sections(const ppmgen::Bytes& pack) {
    for (std::size_t at = 44; at + 20 <= pack.size();) {
        const std::uint32_t length = ppmgen::get_u32(&pack[at + 4]);
        const std::uint32_t id = ppmgen::get_u32(&pack[at + 8]);
        if (id == 0 || length == 0) break;
        char name[5] = {};
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
            name[i] = c ? c : ' ';
        }
        std::printf("ppmgen: section %s %7u bytes\n", name, length);
        at += length;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ppmgen OUTPUT\n");
        return 2;
    }
    try {
        const ppmgen::Bytes pack = build_pack();
        print_sections(pack);
        std::printf("ppmgen: pack %zu bytes of at most %zu\n", pack.size(), ppmgen::kMaxPackSize);
        if (pack.size() > ppmgen::kMaxPackSize) {
            std::fprintf(stderr, "ppmgen: pack of %zu bytes exceeds %zu\n", pack.size(), ppmgen::kMaxPackSize);
            return 1;
        }
        const std::string output = argv[1];
        const std::string temp = output + ".tmp";
        std::FILE* file = std::fopen(temp.c_str(), "wb");
        if (!file) {
            std::perror(temp.c_str());
            return 1;
        }
        const bool written = std::fwrite(pack.data(), 1, pack.size(), file) == pack.size();
        if (std::fclose(file) != 0 || !written || std::rename(temp.c_str(), output.c_str()) != 0) {
            std::perror(output.c_str());
            std::remove(temp.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ppmgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
