// What the SS and USSD tests share: the language pack's alphabet table, the
// SS server's requests with their texts and records in phone memory as the
// SS server hands them, and the answers the SS server stand-in recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ss_sim_answers.h"
#include "gsm_lib.h"
#include "kavo_cs_ss.h"
#include "os_mem.h"

namespace ss_test {

using Bytes = std::vector<std::uint8_t>;

// Loads the run folder's language pack for the alphabet conversions.
void alphabet_load();

// A phone memory copy of `bytes` (the SS server's texts and records).
inline std::uint8_t* block_of(const void* bytes, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (p && n) std::memcpy(p, bytes, n);
    return p;
}
inline char* password(const char* text) { return reinterpret_cast<char*>(block_of(text, SS_PASSWORD_SIZE)); }

// `text` in phone characters, packed as a phone would send it.
inline Bytes packed(const std::string& text) {
    std::uint8_t length = 0;
    std::uint8_t* p = ussd_sim_pack_text(text.c_str(), &length);
    Bytes out(p, p + length);
    os_block_dealloc(p);
    return out;
}

// Sends a USSD string from the SS server: packed, or `raw` as it stands.
inline void ussd(const std::string& text, std::uint8_t dcs = 0x0F) {
    const Bytes p = packed(text);
    ussd_sim_request(0, block_of(p.data(), p.size()), static_cast<std::uint8_t>(p.size()), dcs);
}

// The packed answer text back in phone characters (a trailing carriage
// return of a multiple of 7 octets dropped).
inline std::string unpacked(const Bytes& data) {
    std::uint8_t codes[300] = {};
    std::uint16_t n = static_cast<std::uint16_t>(data.size() * 8 / 7);
    gsm_unpack_7bit(codes, data.data(), n);
    if (data.size() % 7 == 0 && n && codes[n - 1] == '\r') --n;
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, codes, n);
    return std::string(reinterpret_cast<const char*>(codes), n);
}
// GSM codes one to a byte back in phone characters.
inline std::string unconverted(Bytes data) {
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, data.data(), static_cast<std::uint16_t>(data.size()));
    return std::string(data.begin(), data.end());
}

// The answers since the last call, without the information texts; `infos`
// gets how many went before them.
inline std::vector<SsNetAnswer> answers(unsigned* infos = nullptr) {
    std::vector<SsNetAnswer> out;
    unsigned n = 0;
    for (const SsNetAnswer& e : ss_sim_answers()) {
        if (e.call == SsNetCall::Info) ++n;
        else out.push_back(e);
    }
    if (infos) *infos = n;
    ss_sim_answers_clear();
    return out;
}

// A fresh network and an empty answer log.
class SsNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        alphabet_load();
        ss_sim_reset();
        ss_sim_answers_clear();
    }
    void TearDown() override {
        ss_sim_reset();
        ss_sim_answers_clear();
    }
};

}  // namespace ss_test
