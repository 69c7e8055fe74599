// Writes the emulator's language pack.
//
//   ppmgen OUTPUT
//
// The pack holds the texts of the common table and of American English
// (language 35) and the 8-bit code table. Later resources (fonts, palettes,
// colour schemes, layouts) are added here as their readers arrive.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ppm_writer.h"
#include "texts_en.h"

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

    return pack.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ppmgen OUTPUT\n");
        return 2;
    }
    try {
        const ppmgen::Bytes pack = build_pack();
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
