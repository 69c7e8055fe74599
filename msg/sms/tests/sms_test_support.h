// Small helpers of the SMS library's tests: UCS-2 texts to and from
// std::u16string, and the language pack generator's English texts as the
// texts of the current language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pmm_test_folder.h"
#include "ppm_writer.h"
#include "text.h"
#include "texts_en.h"
#include "ucs2.h"

namespace sms_test {

inline const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

inline std::u16string Of(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

inline std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The phone's memory made afresh with the permanent memory started on the
// current test folder; the text library's buffers went with the old memory.
inline bool FreshPhone() {
    const bool started = pmm_test_start();
    text_buffers_forget_for_test();
    return started;
}

// Language 35 with the generator's English texts while it lives.
class EnglishTexts {
public:
    EnglishTexts() {
        text_current_language = 35;
        texts_ = ppmgen::english_texts();
        record_ = ppmgen::text_record(35, std::vector<std::u16string>(texts_.begin() + TEXT_COMMON_COUNT, texts_.end()),
                                      {}, ppmgen::default_code_table());
        list_[0] = record_.data();
        text_records_use_for_test(list_, 1);
    }
    ~EnglishTexts() { text_records_use_for_test(nullptr, 0); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

    // The English text of an id.
    const std::u16string& operator[](std::uint16_t id) const { return texts_[id]; }

private:
    std::vector<std::u16string> texts_;
    ppmgen::Bytes record_;
    const std::uint8_t* list_[1] = {};
};

}  // namespace sms_test
