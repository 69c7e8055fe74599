// Cell broadcast pages for the tests, made by libosmocore's
// gsm0341_build_msg: the 88 bytes of a GSM 03.41 page (its 7-bit text
// packed by libosmocore and padded with CR), the SMS server's page message
// 0x0D or 0x10 carrying them, and the page the library reads from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cb_lib.h"
#include "ppm_writer.h"
#include "text.h"
#include "texts_en.h"

namespace cbt {

struct PageFields {
    std::uint16_t id = 50;
    std::uint16_t code = 1;
    std::uint8_t update = 0;
    std::uint8_t scope = 0;
    std::uint8_t dcs = 0x0F;   // 7-bit, language unspecified
    std::uint8_t total = 1;
    std::uint8_t current = 1;  // page number from 1
    std::string text = "Cell broadcast";
};

// The GSM 03.41 page (88 bytes).
std::vector<std::uint8_t> Gsm0341(const PageFields& fields);
// The page message (a KMF message of 96 bytes the caller frees with
// CM_KMFMes_Free).
std::uint8_t* PageMessage(const std::vector<std::uint8_t>& page, std::uint8_t message = 0x0D);
// The page through cb_page_from_kmf of its 0x0D message.
CbPage Page(const PageFields& fields);

// Language 35 with the generator's English texts while it lives, and texts
// of their own for the ids the English texts leave empty (the ends of a
// message, the index topic's name and label).
class Texts {
public:
    Texts() {
        text_current_language = 35;
        texts_ = ppmgen::english_texts();
        texts_[1699] = u"[end]";
        texts_[1700] = u"[end, pages missing]";
        texts_[1702] = u"Index:";
        texts_[1703] = u"Index";
        record_ = ppmgen::text_record(35, std::vector<std::u16string>(texts_.begin() + TEXT_COMMON_COUNT, texts_.end()),
                                      {}, ppmgen::default_code_table());
        list_[0] = record_.data();
        text_records_use_for_test(list_, 1);
    }
    ~Texts() { text_records_use_for_test(nullptr, 0); }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;

    const std::u16string& operator[](std::uint16_t id) const { return texts_[id]; }

private:
    std::vector<std::u16string> texts_;
    ppmgen::Bytes record_;
    const std::uint8_t* list_[1] = {};
};

}  // namespace cbt
