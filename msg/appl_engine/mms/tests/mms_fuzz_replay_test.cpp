// The fuzz entries under the regular sanitizer build: hand-made seeds at
// the limits of each form, then pseudo-random inputs around them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mms_address_split_fuzz_entry.h"
#include "mms_pdu_fuzz_entry.h"
#include "mms_pdu_samples.h"
#include "mms_value_fuzz_entry.h"

namespace mms_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The seeds hold only the value; the test puts the decoder octet in front. Read at seven bits per
// octet, 8F FF FF FF 7F is 0xFFFFFFFF, the largest 32-bit number, while 90 80 80 80 00 is 16
// shifted left by 28, one more than fits. Others leave out the terminating zero or announce more
// octets than follow.
const std::vector<Bytes>& ValueSeeds() {
    static const std::vector<Bytes> seeds = {
        {},
        {0x00},
        {0x7F},
        {0x80},
        {0xFF},
        {0x81, 0x00},
        {0x8F, 0xFF, 0xFF, 0xFF, 0x7F},
        {0x90, 0x80, 0x80, 0x80, 0x00},
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
        {0x1E},
        {0x1F, 0x1F},
        {0x1F, 0x81, 0x48},
        {0x1F},
        {0x01, 0x80},
        {0x02, 0x01, 0x00},
        {0x04, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x05, 0x01, 0x02, 0x03, 0x04, 0x05},
        {'a', 'b', 'c', 0x00},
        {'a', 'b', 'c'},
        {0x7F, 0xE9, 0x00},
        {0x22, 'i', 'd', 0x00},
        {0x04, 0xEA, 'H', 'i', 0x00},
        {0x04, 0x91, 'H', 'i', 0x00},
        {0x05, 0xEA, 'H', 'i', 0x00},
        {0x03, 0xEA, 'H', 'i', 0x00},
        {0x81, 0xEA},
        {0x89, 0xB3},
        {0x86, 'a', '.', 'j', 'p', 'g', 0x00},
        {0x84, 0x83, 0x85},
        {0x84, 'x', 0x00},
        {'n', 'a', 'm', 'e', 0x00, 0x00},
        {0x81, 0x02, 0x03, 0xE8},
        {0x88, 0x1F, 0x90, 0x80, 0x80, 0x80, 0x00},
        {0x1F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F},
    };
    return seeds;
}

const std::vector<std::string>& AddressSeeds() {
    // The two strings with hex escapes are built in two pieces because an escape takes in every
    // hex digit after it: the "A" of "Al" would otherwise become part of \xEA. The explicit
    // lengths count just the escaped octets.
    static const std::vector<std::string> seeds = {
        "",
        "+358401234567/TYPE=PLMN",
        "Bob <bob@example.com>",
        "\"Bob, Jr.\" <bob@example.com>",
        "\"Bob <bob@example.com>",
        "\"A<B\" tail",
        "  \t<a@b> rest",
        "<>",
        "\"\" <>",
        "x <",
        "a b c",
        std::string("\x04\xEA", 2) + "Al <a@b>",
        std::string("\x05\x80\x03\xEA", 4) + "a",
        std::string(330, 'a'),
    };
    return seeds;
}

class MmsFuzzReplay : public engine_test::EngineHeapCase {};

TEST_F(MmsFuzzReplay, ValueDecodersRunCleanOverSeedsWithEveryDecoderAndPseudoRandomInputs) {
    for (const Bytes& seed : ValueSeeds()) {
        // Every value of the first octet is tried with each seed, so no decoder choice depends on
        // chance.
        for (unsigned decoder = 0; decoder < 256; ++decoder) {
            Bytes input = {static_cast<std::uint8_t>(decoder)};
            input.insert(input.end(), seed.begin(), seed.end());
            ASSERT_EQ(mms_value_fuzz_one(input.data(), input.size()), 0);
        }
    }
    // A fixed seed makes the generator give the same numbers in each run, so a failing input comes
    // up again.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 30000; ++i) {
        const Bytes& seed = ValueSeeds()[random() % ValueSeeds().size()];
        input = {static_cast<std::uint8_t>(random())};
        input.insert(input.end(), seed.begin(), seed.end());
        // Overwrites up to three octets after the first. With four octets the index is 1 + (0 to
        // 2), so the decoder octet stays as drawn; the size test keeps the modulus above zero.
        for (int k = random() % 4; k > 0 && input.size() > 1; --k) input[1 + random() % (input.size() - 1)] = random();
        for (int k = random() % 3; k > 0; --k) input.push_back(static_cast<std::uint8_t>(random()));
        // One input in four loses its last octet, but the decoder octet always remains.
        if (random() % 4 == 0 && input.size() > 1) input.pop_back();
        ASSERT_EQ(mms_value_fuzz_one(input.data(), input.size()), 0);
    }
    // No data at all, with a null pointer, must be accepted too.
    ASSERT_EQ(mms_value_fuzz_one(nullptr, 0), 0);
}

TEST_F(MmsFuzzReplay, AddressSplitAndAddressDecodersRunCleanOverSeedsAndPseudoRandomInputs) {
    for (const std::string& seed : AddressSeeds()) {
        ASSERT_EQ(mms_address_split_fuzz_one(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()), 0);
        // Each seed runs a second time with a zero inside its length, so both the terminated and
        // the unterminated form are covered.
        Bytes terminated(seed.begin(), seed.end());
        terminated.push_back(0);
        ASSERT_EQ(mms_address_split_fuzz_one(terminated.data(), terminated.size()), 0);
    }
    std::mt19937 random(741);
    // Mostly the characters that steer the split, such as quotes, angle brackets and white space,
    // so that random changes often alter the structure and not just the text.
    const std::string alphabet = "ab<>\" \t\n@/+0\x1F\x7F\x80\xEA";
    for (int i = 0; i < 20000; ++i) {
        std::string input = AddressSeeds()[random() % AddressSeeds().size()];
        for (int k = random() % 4; k > 0 && !input.empty(); --k) input[random() % input.size()] = alphabet[random() % alphabet.size()];
        // The position may equal the size, which appends, so this also works on the empty seed.
        for (int k = random() % 3; k > 0; --k) input.insert(input.begin() + random() % (input.size() + 1), alphabet[random() % alphabet.size()]);
        if (random() % 3 == 0) input.push_back('\0');
        ASSERT_EQ(mms_address_split_fuzz_one(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
    }
    ASSERT_EQ(mms_address_split_fuzz_one(nullptr, 0), 0);
}

// The PDUs of the tests, and hand-made ones at the decoder's limits.
std::vector<Bytes> PduSeeds() {
    std::vector<Bytes> seeds = mms_samples::SamplePdus();
    // The common start of the hand-made PDUs. The lambda below copies it, so each tail is added to
    // an unchanged head.
    const Bytes head = {0x8C, 0x84, 0x98, 't', 0x00, 0x8D, 0x90};
    auto with = [&](std::initializer_list<std::uint8_t> tail) {
        Bytes b = head;
        b.insert(b.end(), tail);
        return b;
    };
    seeds.push_back({});
    seeds.push_back(head);
    seeds.push_back(with({0x84, 0xA3, 0x01, 0x01, 0x01, 0x83, 'a'}));
    seeds.push_back(with({0x84, 0xA3, 0x01, 0x01, 0x0B, 0xA3, 0x01, 0x01, 0x06, 0xA3, 0x01, 0x01, 0x01, 0x83, 'x'}));
    seeds.push_back(with({0x84, 0xA3, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00}));
    seeds.push_back(with({0x89, 0x05, 0x80, 'a', '@', 'b', 0x00, 0x89, 0x01, 0x81, 0x97, 'x', 0x00}));
    seeds.push_back(with({0x88, 0x05, 0x81, 0x01, 0x10, 0x00, 0x00, 0x8F, 0x85, 0x96, 0x04, 0xEA, 'H', 'i', 0x00}));
    // The 21 after 0xA3 must match the loop count below, which adds one four-octet part per turn;
    // otherwise the count and the parts disagree.
    Bytes many = with({0x84, 0xA3, 21});
    for (int i = 0; i < 21; ++i) many.insert(many.end(), {0x01, 0x01, 0x83, 'z'});
    seeds.push_back(many);
    return seeds;
}

TEST_F(MmsFuzzReplay, PduDecoderRunsCleanOverSeedsTheirPrefixesAndPseudoRandomInputs) {
    const std::vector<Bytes> seeds = PduSeeds();
    for (const Bytes& seed : seeds) {
        // Runs every length from 0 to the full size, so each seed is cut once at every octet,
        // within fields as well as between them.
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(mms_pdu_fuzz_one(seed.data(), n), 0);
    }
    std::mt19937 random(742);
    for (int i = 0; i < 20000; ++i) {
        Bytes input = seeds[random() % seeds.size()];
        for (int k = random() % 4; k > 0 && !input.empty(); --k) input[random() % input.size()] = random();
        for (int k = random() % 3; k > 0; --k) {
            input.insert(input.begin() + random() % (input.size() + 1), static_cast<std::uint8_t>(random()));
        }
        // Cuts a quarter of the inputs to a shorter length, from 0 to size - 1, which ends them in
        // the middle of whatever the changes above produced.
        if (random() % 4 == 0 && !input.empty()) input.resize(random() % input.size());
        ASSERT_EQ(mms_pdu_fuzz_one(input.data(), input.size()), 0);
    }
    ASSERT_EQ(mms_pdu_fuzz_one(nullptr, 0), 0);
}

}  // namespace

}  // namespace mms_fuzz_replay_test
