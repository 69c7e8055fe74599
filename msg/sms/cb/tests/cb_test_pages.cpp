/*
 * Builds cell broadcast pages in three steps that feed each other: the fields become 88 raw bytes
 * through libosmocore, the bytes are wrapped in a KMF message, and the library reads a page back
 * from that message. The raw bytes come by value, the message is the caller's to free, and the
 * page is returned as a copy.
 */
#include "cb_test_pages.h"

extern "C" {
#include <osmocom/core/talloc.h>
#include <osmocom/gsm/gsm0341.h>
#include <osmocom/gsm/gsm_utils.h>
}

#include <gtest/gtest.h>

#include <cstring>

#include "kmf_msg.h"
#include "sms_msg.h"

namespace cbt {

std::vector<std::uint8_t> Gsm0341(const PageFields& fields) {
    std::string text = fields.text;
    // 93 characters of 7 bits are 651 bits, which fill 82 octets, the size of a page's content.
    text.resize(93, '\r');
    std::uint8_t packed[96] = {};
    int octets = 0;
    gsm_7bit_encode_n(packed, sizeof packed, text.c_str(), &octets);
    EXPECT_EQ(octets, 82);
    gsm341_ms_message* msg = gsm0341_build_msg(nullptr, fields.scope, static_cast<std::uint8_t>(fields.code), fields.update,
                                               fields.id, fields.dcs, fields.total, fields.current, packed, 82);
    EXPECT_NE(msg, nullptr);
    if (!msg) return std::vector<std::uint8_t>(88);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(msg);
    std::vector<std::uint8_t> page(raw, raw + sizeof *msg + 82);
    talloc_free(msg);
    // libosmocore takes an 8-bit message code: the code's upper bits of a
    // larger one (the index's 682) go in here.
    page[0] = static_cast<std::uint8_t>(fields.scope << 6 | (fields.code >> 4 & 0x3F));
    // Code 682 (0x2AA) with scope 3 and update 15 gives 0xEA and then 0xAF.
    page[1] = static_cast<std::uint8_t>((fields.code & 0x0F) << 4 | (fields.update & 0x0F));
    return page;
}

std::uint8_t* PageMessage(const std::vector<std::uint8_t>& page, std::uint8_t message) {
    std::uint8_t* m = CM_KMFMes_Alloc(96);
    std::memset(m, 0, 96);
    m[1] = message;
    m[3] = 1;
    m[4] = 0x0E;
    m[5] = 92;
    std::memcpy(m + 6, page.data(), std::min<std::size_t>(page.size(), 88));
    return m;
}

CbPage Page(const PageFields& fields) {
    std::uint8_t* m = PageMessage(Gsm0341(fields));
    CbPage* page = cb_page_from_kmf(m);
    CM_KMFMes_Free(m);
    CbPage out{};
    EXPECT_NE(page, nullptr);
    if (page) out = *page;
    sms_buf_free(page);
    return out;
}

}  // namespace cbt
