// Writes the emulator's language pack.
//
//   ppmgen OUTPUT
//
// The pack holds the texts of the common table and of American English
// (language 35), the 8-bit code table, the fonts (an empty kerning section
// beside them), the colour schemes with their pixmap palettes, and the
// animations and pictures. It prints the size of each section.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "font_gen.h"
#include "ppm_writer.h"
#include "texts_en.h"
#include "ui_resources.h"

namespace {

constexpr std::uint32_t kAmericanEnglish = 35;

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
    }

    pack.begin_section(fourcc('L', 'P', 'C', 'S'), "CODES");
    pack.add_chunk(1, code_table_chunk_data(code_table));

    pack.begin_section(fourcc('F', 'O', 'N', 'T'), "FONTS");
    for (const FontBuild& font : build_fonts(FontSources{}))
        for (const Bytes& chunk : font_chunks(font)) pack.add_raw_chunk(chunk);
    pack.begin_section(fourcc('K', 'E', 'R', 'N'), "KERNING");
    add_palettes(pack);
    add_animations(pack);

    return pack.finish();
}

// Each section's id and size.
void print_sections(const ppmgen::Bytes& pack) {
    for (std::size_t at = 44; at + 20 <= pack.size();) {
        const std::uint32_t length = ppmgen::get_u32(&pack[at + 4]);
        const std::uint32_t id = ppmgen::get_u32(&pack[at + 8]);
        if (id == 0 || length == 0) break;
        std::printf("ppmgen: section %c%c%c%c %7u bytes\n", id >> 24, (id >> 16) & 0xFF, (id >> 8) & 0xFF,
                    id & 0xFF, length);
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
