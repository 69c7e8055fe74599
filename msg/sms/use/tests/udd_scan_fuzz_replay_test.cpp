// The collectors' fuzz entry under the regular sanitizer build: texts at the
// collectors' limits cut at every length, then pseudo-random texts made of
// the characters the collectors look at.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "udd_scan_fuzz_entry.h"

namespace udd_scan_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Input(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

TEST(UddScanFuzzReplay, SeedsCutAtEveryLength) {
    const std::u16string long_digits(60, u'7');
    const std::u16string long_local(70, u'a');
    const std::u16string long_path = u"www.x.y/" + std::u16string(300, u'p') + u"/q";
    const Bytes inputs[] = {
        Input(u"call \"+358 40 123\" or " + long_digits + u", 12/34,567"),
        Input(long_local + u"@b.c A@B.COM. a@" + std::u16string(1, u'\0') + u"b.c#x@y.z"),
        Input(u"see WWW.X.Y/AbC. https://" + long_path + std::u16string(2, u'\0') + u"ftp://x (www.y.z"),
    };
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(udd_scan_fuzz_one(in.data(), n), 0);
}

TEST(UddScanFuzzReplay, PseudoRandomTextsRunClean) {
    static const char16_t kAlphabet[] = u"0123456789+*#\" -.,/@_abwhtp:WH;{}()\n\u00A0\u0410\u0660";
    std::mt19937 random(7);
    std::u16string text;
    for (int i = 0; i < 2000; ++i) {
        text.resize(i % 20 == 0 ? random() % 1200 : random() % 120);
        for (auto& c : text)
            c = random() % 16 == 0 ? static_cast<char16_t>(random() % 0x10000)
              : random() % 40 == 0 ? u'\0'
                                   : kAlphabet[random() % (std::size(kAlphabet) - 1)];
        const Bytes in = Input(text);
        ASSERT_EQ(udd_scan_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
}  // namespace udd_scan_fuzz_replay_test
