// GSM 7-bit packing and unpacking against libosmocore's implementation.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <random>
#include <string>
#include <vector>

#include "coding.h"

namespace {

TEST(Gsm7Osmocore, PackingMatches) {
    // A fixed seed gives the same septets on each run, so a failure can be repeated.
    std::mt19937 rng(740);
    std::uniform_int_distribution<int> septet(0, 127);
    // The counts lie around multiples of eight, where the packed text ends exactly on an octet: 8
    // septets take 7 octets, 160 take 140.
    for (int count : {1, 2, 6, 7, 8, 9, 15, 16, 17, 63, 64, 100, 153, 160}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> septets(count);
            for (auto& s : septets) s = static_cast<std::uint8_t>(septet(rng));
            // Whole vectors are compared, so unused bits in the last octet and the zeroed spare
            // octets have to match too.
            std::vector<std::uint8_t> ours(count + 1, 0), theirs(count + 1, 0);
            const int n = code_gsm7_pack(ours.data(), septets.data(), count);
            const int m = gsm_septets2octets(theirs.data(), septets.data(), static_cast<std::uint8_t>(count), 0);
            ASSERT_EQ(n, m) << count;
            ASSERT_EQ(ours, theirs) << count;
        }
    }
}

TEST(Gsm7Osmocore, UnpackingMatches) {
    // Characters the GSM default alphabet holds at their ASCII values, so
    // that libosmocore's decoded text is the septets themselves.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#%&'()*+,-./:;<=>?";
    std::mt19937 rng(38);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int count : {1, 7, 8, 9, 16, 40, 159, 160}) {
        for (int round = 0; round < 20; ++round) {
            std::string text;
            for (int i = 0; i < count; ++i) text.push_back(alphabet[pick(rng)]);
            std::vector<std::uint8_t> octets(count + 1, 0);
            // libosmocore does the packing, so an error in code_gsm7_pack cannot cancel one in the
            // unpacker.
            const int n = gsm_septets2octets(octets.data(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                             static_cast<std::uint8_t>(count), 0);
            octets.resize(n);
            std::vector<std::uint8_t> ours(count);
            code_gsm7_unpack(ours.data(), octets.data(), count);
            // Zeroed and longer than the text, so the decoded characters are followed by a
            // terminator when read as a C string below.
            std::vector<char> theirs(count + 8, 0);
            gsm_7bit_decode_n(theirs.data(), theirs.size(), octets.data(), static_cast<std::uint8_t>(count));
            ASSERT_EQ(std::string(ours.begin(), ours.end()), std::string(theirs.data())) << count;
            // Checked against the source text as well, in case both decoders agree on a wrong
            // result.
            ASSERT_EQ(std::string(ours.begin(), ours.end()), text);
        }
    }
}

}  // namespace
