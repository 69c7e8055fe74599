// The message store's fuzz entries under the regular sanitizer build:
// hand-made seeds at the limits of each input, then pseudo-random inputs
// around them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "message_name_fuzz_entry.h"
#include "mms_charset_fuzz_entry.h"

namespace message_storage_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A UCS-2 name as the entry's bytes, low byte first.
Bytes NameBytes(const std::u16string& name) {
    // The low byte goes first whatever the host's byte order: U+2F3F becomes 3F 2F.
    Bytes b;
    for (char16_t c : name) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

const std::vector<std::u16string>& NameSeeds() {
    // The list is built once and handed out by reference, since the random rounds pick from it
    // thousands of times. The last seed is put together from numbers because a string literal
    // cannot spell a surrogate as an escape.
    static const std::vector<std::u16string> seeds = {
        u"",
        u"1",
        u"1A2B    5A3C1   422 Hi0 ",
        u"1A2B    5A3C1   429 Hi",
        u"1A2B    5A3C1   422 Hi5 ab",
        u"1A2B    5A3C1   422 Hi2 ab",
        u"FFFFFFFFFFFFFFFFFF99",
        u"1       1       6239aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa38bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
        u"1       1       624 a\u2F2Fb\u2F3F7 \u2F22\u2F2A\u2F3A\u2F3C\u2F3E\u2F5C\u2F7C",
        u"1       1       6299" + std::u16string(79, u'x'),
        u"-1      +1      -1-1-1",
        u"1       1       62 1x 1y",
        std::u16string{char16_t(0xD800), char16_t(0xDC00), char16_t(0xFFFF)},
    };
    return seeds;
}

class MessageStorageFuzzReplay : public engine_test::EngineHeapCase {};

TEST_F(MessageStorageFuzzReplay, NameDecodingRunsCleanOverSeedsAndPseudoRandomNames) {
    for (const std::u16string& seed : NameSeeds()) {
        const Bytes b = NameBytes(seed);
        // The 0 only says that the entry came to its end; what the decoder made of the name is not
        // compared here.
        ASSERT_EQ(message_name_fuzz_one(b.data(), b.size()), 0);
    }
    // The generator starts from a fixed number, so every run makes the same inputs and a failure
    // can be repeated. Changing the order of the seeds or of the draws below changes all the
    // inputs that follow.
    std::mt19937 random(31115);
    const std::u16string alphabet = u"0123456789ABCDEFaf -+ xyz\u2F2F\u2F3F\u2F00/?\uFFFF" + std::u16string(1, char16_t(0xD800));
    for (int i = 0; i < 20000; ++i) {
        std::u16string name = NameSeeds()[random() % NameSeeds().size()];
        // Up to three units are replaced. The test for an empty name has to come first, as the
        // remainder by a size of 0 is undefined.
        for (int k = random() % 4; k > 0 && !name.empty(); --k) name[random() % name.size()] = alphabet[random() % alphabet.size()];
        // Up to two units are put in. The position may be the end as well, so this also works on
        // an empty name.
        for (int k = random() % 3; k > 0; --k) name.insert(name.begin() + random() % (name.size() + 1), alphabet[random() % alphabet.size()]);
        // A quarter of the names are cut to a shorter length, possibly to nothing.
        if (random() % 4 == 0 && !name.empty()) name.resize(random() % name.size());
        Bytes b = NameBytes(name);
        if (random() % 5 == 0) b.push_back(static_cast<std::uint8_t>(random()));  // an odd byte
        ASSERT_EQ(message_name_fuzz_one(b.data(), b.size()), 0);
    }
    ASSERT_EQ(message_name_fuzz_one(nullptr, 0), 0);
}

const std::vector<Bytes>& CharsetSeeds() {
    static const std::vector<Bytes> seeds = {
        {},
        {0x41, 0x62, 0x63, 0x00},
        {0xEF, 0xBB, 0xBF, 0x41},
        {0xEF, 0xBB, 0xBF},
        {0xE2, 0x82},
        {0xE2, 0x82, 0xAC},
        {0xE2, 0x00, 0xAC},
        {0xE2, 0x41, 0x80, 0xBF, 0xFE, 0x42},
        {0xF0, 0x9F, 0x98, 0x80},
        {0xF4, 0x90, 0x80, 0x80},
        {0xF8, 0x88, 0x80, 0x80, 0x80},
        {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80},
        {0xC0, 0x80, 0x41},
        {0xED, 0xA0, 0x80},
        {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42},
        {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00},
        {0xFE, 0xFF, 0x00},
        {0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00},
        {0x3D, 0xD8, 0x00, 0xDE},
        {0x3D, 0xD8},
        {0x00, 0xDC, 0xFE, 0xFF, 0xFF, 0xFF},
        {0x41, 0x00, 0x00, 0x00, 0x42, 0x00},
    };
    return seeds;
}

TEST_F(MessageStorageFuzzReplay, CharsetConversionsRunCleanOverSeedsWithEveryNameAndPseudoRandomInputs) {
    for (const Bytes& seed : CharsetSeeds()) {
        // The first byte of the input is the choice. Below 0x80 the seed follows directly; from
        // 0x80 on a name text comes between, with a 0 and one more byte after it. The 22 seeds
        // with 144 choices each make 3168 inputs.
        for (unsigned choice = 0; choice < 0x90; ++choice) {
            Bytes input = {static_cast<std::uint8_t>(choice)};
            if (choice >= 0x80) input.insert(input.end(), {'u', 't', 'f', '-', '8', 'x', 0, 'y'});
            input.insert(input.end(), seed.begin(), seed.end());
            ASSERT_EQ(mms_charset_fuzz_one(input.data(), input.size()), 0);
        }
    }
    std::mt19937 random(31136);
    Bytes input;
    for (int i = 0; i < 30000; ++i) {
        const Bytes& seed = CharsetSeeds()[random() % CharsetSeeds().size()];
        // The random rounds keep the choice below 0x80, so no name text is needed in front of the
        // seed.
        input = {static_cast<std::uint8_t>(random() % 0x80)};
        input.insert(input.end(), seed.begin(), seed.end());
        // The index starts at 1 so that the choice byte stays as drawn. With only that byte
        // present the loop ends at once, which also avoids a remainder by 0.
        for (int k = random() % 4; k > 0 && input.size() > 1; --k) input[1 + random() % (input.size() - 1)] = random();
        for (int k = random() % 4; k > 0; --k) input.push_back(static_cast<std::uint8_t>(random()));
        // The size test keeps the choice byte, so the entry gets at least one byte in each round;
        // the empty input is tried on its own below.
        if (random() % 4 == 0 && input.size() > 1) input.pop_back();
        ASSERT_EQ(mms_charset_fuzz_one(input.data(), input.size()), 0);
    }
    ASSERT_EQ(mms_charset_fuzz_one(nullptr, 0), 0);
}

}  // namespace

}  // namespace message_storage_fuzz_replay_test
