// Replays the property-line reader's fuzz seeds (fuzz/versit_line_fuzz.cpp):
// vCards and vCalendars with groups, parameters, folded, quoted-printable and
// base64 values, lone CRs and LFs, cut into chunks of several sizes and each
// cut short at every length; then pseudo-random inputs rich in line breaks,
// colons, semicolons and "=". With R740_WRITE_FUZZ_SEEDS set to a folder the
// seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <random>
#include <string>
#include <vector>

#include "os_mem_ready.h"
#include "versit_line_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The text in chunks of `chunk` bytes (1 to 80), each led by its length
// byte, behind the capacity byte.
Bytes Chunked(const std::string& text, std::size_t chunk, std::uint8_t capacity) {
    Bytes out = {capacity};
    for (std::size_t at = 0; at < text.size(); at += chunk) {
        const std::string part = text.substr(at, chunk);
        out.push_back(static_cast<std::uint8_t>(part.size() - 1));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::vector<Bytes> Seeds() {
    const std::string texts[] = {
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=\r\n=D0=B0\r\n"
        "item1.TEL;WORK;VOICE:+358 40 123\r\nNOTE:folded\r\n line\r\n\tnot folded\r\nNOCOLON\r\n"
        "PHOTO;ENCODING=BASE64;TYPE=JPEG:QUJD\r\n REVG\r\n\r\nEMAIL;INTERNET:a@b\r\nEND:VCARD\r\n",
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\nDTSTART:20040229T100000Z\nSUMMARY;QUOTED-PRINTABLE:a=\n=3D\n"
        "DESCRIPTION:x\\ny\\N\r\nz\nEND:VEVENT\nEND:VCALENDAR\n",
        "N;CHARSET=ISO-2022-JP:\x1B$B$3\x1B(B\r\nFN;ENCODING= base64 ;CHARSET=UTF-8:5pel\r\nX:1\r\n",
        "A:\r\r\n:\r\n;:\r\n.;.:\r\n=\r\n;=\r\nX;ENCODING=:\rY;CHARSET:\n Z\r\n",
    };
    std::vector<Bytes> out;
    for (const std::string& t : texts)
        for (std::size_t chunk : {1, 3, 7, 80})
            for (std::uint8_t capacity : {0, 9, 128, 129}) {
                const Bytes whole = Chunked(t, chunk, capacity);
                for (std::size_t n = 0; n <= whole.size(); n += (chunk == 1 ? 5 : 1))
                    out.emplace_back(whole.begin(), whole.begin() + static_cast<long>(n));
            }
    std::mt19937 random(161);
    const char alphabet[] = "\r\n:;=. \tAB\\E";
    for (int i = 0; i < 3000; ++i) {
        Bytes b(random() % 300);
        for (auto& c : b)
            c = random() % 4 == 0 ? static_cast<std::uint8_t>(random()) : alphabet[random() % (sizeof alphabet - 1)];
        out.push_back(b);
    }
    return out;
}

TEST(VersitLineFuzzSeeds, ReplayWithoutFaults) {
    os_mem_ready_once();
    const std::vector<Bytes> seeds = Seeds();
    EXPECT_EQ(fuzz_seeds_replay(seeds, "versit_line", versit_line_fuzz_one), 0u);
}

}  // namespace
