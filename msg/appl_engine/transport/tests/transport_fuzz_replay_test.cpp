// The fuzz entries of the push receiver and the WAP settings client run
// over seeds that reach their paths: MMS and other content parked and
// dispatched between subscriptions, raw and short answers; a whole run of
// the settings client, a set answer cut short, the second text at its
// limit.
#include <gtest/gtest.h>

#include <vector>

#include "push_receiver_fuzz_entry.h"
#include "wap_settings_fuzz_entry.h"

namespace transport_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Record(std::uint8_t kind, const Bytes& bytes) {
    Bytes r = {kind, static_cast<std::uint8_t>(bytes.size())};
    r.insert(r.end(), bytes.begin(), bytes.end());
    return r;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Parked content: a type text, a binary type, the data.
Bytes Parked(const std::string& text, const Bytes& code, const std::string& data) {
    Bytes b = {static_cast<std::uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(static_cast<std::uint8_t>(code.size()));
    b.insert(b.end(), code.begin(), code.end());
    b.insert(b.end(), data.begin(), data.end());
    return Record(2, b);
}

TEST(TransportFuzzReplay, PushReceiverSeeds) {
    const std::vector<Bytes> seeds = {
        {},
        Cat({Record(3, {}), Record(8, {0, 0, 1, 0, 0, 0}), Parked("application/vnd.wap.mms-message", {}, "mms one"),
             Parked("", {0x3E}, "mms two"), Parked("application/vnd.wap.sic", {0x2E}, "si"),
             Parked("application/vnd.wap.mms-message", {}, ""), Record(7, {}), Record(12, {0, 0, 2, 0, 0})}),
        Cat({Parked("application/vnd.wap.mms-message", {}, "nobody's"), Record(11, {}), Record(3, {}),
             Parked("", {0x3E, 1}, "b's")}),
        Cat({Record(1, Bytes(14, 0)), Record(1, Bytes(13, 0)), Record(5, {0, 0, 0, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0}),
             Record(0, {1}), Record(4, {})}),
    };
    for (const Bytes& seed : seeds) ASSERT_EQ(push_receiver_fuzz_one(seed.data(), seed.size()), 0);
}

TEST(TransportFuzzReplay, WapSettingsSeeds) {
    Bytes set = {0, 2, 0, 'M', 0, 'M', 0, 3, 0, 'a', 0, 'b', 0, 'c', 1, 2};
    Bytes cut(set.begin(), set.end() - 3);
    Bytes long_first = {0, 127};
    for (int i = 0; i < 127; ++i) long_first.insert(long_first.end(), {0, 'n'});
    long_first.insert(long_first.end(), {0, 1, 0, 'Z'});
    const std::vector<Bytes> seeds = {
        {},
        Cat({Record(0x81, {}), Record(16, {2}), Record(22, set), Record(4, {})}),
        Cat({Record(0x81, {}), Record(16, {2}), Record(22, cut)}),
        Cat({Record(0x81, {}), Record(16, {}), Record(0x82, {5}), Record(0x81, {}), Record(17, {})}),
        Cat({Record(0x81, {}), Record(16, {0}), Record(23, {}), Record(22, {0, 0, 0, 0})}),
        Cat({Record(0x81, {}), Record(16, {1}), Record(22, Bytes(long_first.begin(), long_first.begin() + 255))}),
        // A second text whose first character is zero, its record cut short.
        {0xDC, 0x1F, 0, 0, 0, 1, 0, 0, 0, 0x2C, 0, 1, 0, 0, 0x57, 0x8D},
    };
    for (const Bytes& seed : seeds) ASSERT_EQ(wap_settings_fuzz_one(seed.data(), seed.size()), 0);
}

}  // namespace

}  // namespace transport_fuzz_replay_test
