// The phone's texts for a test: one text record per language, written by
// the pack generator's writer, in use until the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ppm_writer.h"
#include "text.h"

namespace ppmgen {

class LanguageTexts {
public:
    using Language = std::pair<std::uint8_t, std::vector<std::u16string>>;

    LanguageTexts() = default;
    explicit LanguageTexts(const std::vector<Language>& languages) { use(languages); }
    ~LanguageTexts() { text_records_use_for_test(nullptr, 0); }
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;

    // Replaces the records in use by those of `languages` (texts by id).
    void use(const std::vector<Language>& languages) {
        text_records_use_for_test(nullptr, 0);
        records_.clear();
        list_.clear();
        for (const auto& [language, texts] : languages)
            records_.push_back(text_record(language,
                                           std::vector<std::u16string>(texts.begin() + kCommonCount, texts.end()),
                                           {}, default_code_table()));
        for (const Bytes& r : records_) list_.push_back(r.data());
        text_records_use_for_test(list_.data(), list_.size());
    }

private:
    std::vector<Bytes> records_;
    std::vector<const std::uint8_t*> list_;
};

}  // namespace ppmgen
