// The readers' fuzz entry under the regular sanitizer build: well-formed
// inputs of each reader cut at every length, then pseudo-random bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sms_mt_fuzz_entry.h"
#include "sms_mt_tpdu.h"

namespace sms_mt_fuzz_replay_test {
namespace {

using smsmt_test::Bytes;

// Puts the number of the reader ahead of its input, so every offset within the input moves up by
// one.
Bytes With(std::uint8_t which, const Bytes& m) {
    Bytes b = {which};
    b.insert(b.end(), m.begin(), m.end());
    return b;
}

TEST(SmsMtFuzzReplay, SeedsCutAtEveryLength) {
    smsmt_test::UseGsmTable();
    smsmt_test::DeliverFields two;
    two.parts = 2;
    Bytes folders = {0, 0x13, 0, 2};
    // Two whole 88-byte entries for folders 6 and 7, each with a name of 40 characters, the
    // longest the table keeps. The letter goes into the odd byte of each pair because the names
    // are big-endian.
    for (int i = 0; i < 2; ++i) {
        Bytes e(88, 0);
        e[0] = 1, e[1] = 88, e[2] = static_cast<std::uint8_t>(6 + i), e[3] = 40;
        for (int c = 0; c < 40; ++c) e[5 + 2 * c] = 'a';
        folders.insert(folders.end(), e.begin(), e.end());
    }
    Bytes header(136, 0);
    header[1] = 0x0F, header[3] = 1, header[5] = 132, header[4 + 44] = 2;
    Bytes cread = {0, 0x23, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    const Bytes deliver = smsmt_test::DeliverSubblock(smsmt_test::DeliverFields{});
    cread.insert(cread.end(), deliver.begin(), deliver.end());
    const Bytes inputs[] = {
        With(0, smsmt_test::Indication(0x04, 1, smsmt_test::DeliverSubblock(two))),
        With(1, smsmt_test::Indication(0x05, 1, smsmt_test::DeliverSubblock(smsmt_test::DeliverFields{}))),
        With(0, smsmt_test::Indication(0x04, 1, smsmt_test::ReportSubblock(0x41, "+44770090"))),
        With(2, folders),
        With(3, Bytes{0, 0x21, 0, 0, 0x96, 0x01, 0, 1, 0, 2}),
        With(4, header),
        With(5, cread),
    };
    // The cuts run from no bytes at all, without even the reader number, to the whole input. The
    // entry's result is only compared with 0; a read past a cut is left to the sanitizer to
    // report.
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(sms_mt_fuzz_one(in.data(), n), 0);
}

TEST(SmsMtFuzzReplay, PseudoRandomBytesRunClean) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // On odd rounds b[8] and b[9] fall on the indication's sub-block count and kind, one place
    // later because of the reader number. Without them few inputs would get past the check for
    // exactly one sub-block.
    for (int i = 0; i < 3000; ++i) {
        Bytes b(1 + rng() % 300);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        // Plausible heads now and then: one sub-block, a known kind.
        if (b.size() > 9 && i % 2) b[8] = 1, b[9] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng() % 5);
        ASSERT_EQ(sms_mt_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace
}  // namespace sms_mt_fuzz_replay_test
