// Replays the VM fuzz targets' seeds under the build's sanitizers and tag
// checks. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kvm_fuzz.h"
#include "kvm_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Seeds and each cut at seven places.
std::vector<Bytes> WithCuts(const std::vector<Bytes>& whole) {
    std::vector<Bytes> out;
    for (const Bytes& b : whole) {
        out.push_back(b);
        for (std::size_t k = 1; k < 8; ++k) out.emplace_back(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() * k / 8));
    }
    return out;
}

TEST(KvmClassFuzzSeeds, TheImagesClassesVerifyAndTheirCutsDoNotRead) {
    std::vector<Bytes> classes;
    for (const kvm::ClassImage* image : {&kvm::system_image(), &kvm::fuzz_template_image()})
        for (std::size_t i = 0; i < image->count; ++i)
            classes.emplace_back(image->entries[i].bytes, image->entries[i].bytes + image->entries[i].size);
    const std::vector<Bytes> seeds = WithCuts(classes);
    int verified = 0, unread = 0;
    fuzz_seeds_replay(seeds, "class", [&](const std::uint8_t* data, std::size_t size) {
        const int r = kvm_class_fuzz_one(data, size);
        verified += r == 2;
        unread += r == 0;
        return r;
    });
    // The library's classes verify; the template's need each other.
    EXPECT_GE(verified, static_cast<int>(kvm::system_image().count));
    EXPECT_EQ(unread, static_cast<int>(classes.size()) * 7);
}

TEST(KvmCodeFuzzSeeds, TheTemplatesMethodsRunInRun0sPlace) {
    const std::vector<Bytes> seeds = kvm_code_fuzz_seeds();
    ASSERT_EQ(seeds.size(), 11u);
    std::vector<int> results;
    fuzz_seeds_replay(seeds, "code", [&](const std::uint8_t* data, std::size_t size) {
        results.push_back(kvm_code_fuzz_one(data, size));
        return results.back();
    });
    // Each returns a result (2).
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], 2) << "run" << i + 1;
}

TEST(KvmCodeFuzzSeeds, BrokenBodiesAreRefusedOrStopped) {
    std::vector<Bytes> broken;
    for (Bytes seed : kvm_code_fuzz_seeds()) {
        Bytes no_map = seed;
        // The map's length and contents dropped: refused when it branches.
        const std::size_t code_end = 4 + ((no_map[2] << 8) | no_map[3]);
        const std::size_t map_at = code_end + 1 + 8 * no_map[code_end];
        no_map.resize(map_at);
        no_map.push_back(0);
        no_map.push_back(0);
        broken.push_back(no_map);
        Bytes flipped = seed;
        for (std::size_t i = 4; i < code_end; i += 3) flipped[i] ^= 0x5A;
        broken.push_back(flipped);
        Bytes small = seed;
        small[0] = 1;
        broken.push_back(small);
    }
    // An endless loop: goto 0, stopped at the step limit.
    broken.push_back({1, 3, 0, 3, 0xA7, 0x00, 0x00, 0, 0, 3, 0, 1, 0});
    std::vector<int> results;
    fuzz_seeds_replay(broken, "code_broken", [&](const std::uint8_t* data, std::size_t size) {
        results.push_back(kvm_code_fuzz_one(data, size));
        return results.back();
    });
    int refused = 0;
    for (int r : results) refused += r == 1;
    EXPECT_GT(refused, static_cast<int>(results.size()) / 2);
    EXPECT_EQ(results.back(), 4);
}

// The seed JARs, each cut at seven places, each with a byte of its central
// directory flipped: read, refused or located without a readable entry,
// never a crash.
TEST(KvmJarFuzzSeeds, TheSeedJarsReadAndTheirCutsDoNotLocate) {
    std::vector<Bytes> jars;
    for (const auto& e : std::filesystem::directory_iterator(R740_KVM_JAR_SEEDS)) {
        std::ifstream in(e.path(), std::ios::binary);
        jars.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::sort(jars.begin(), jars.end());
    ASSERT_EQ(jars.size(), 4u);
    std::vector<Bytes> seeds = WithCuts(jars);
    for (const Bytes& j : jars) {
        for (std::size_t at = j.size() - 22; at > j.size() / 2; at -= 37) {
            Bytes flipped = j;
            flipped[at] ^= 0xFF;
            seeds.push_back(flipped);
        }
    }
    std::vector<int> results;
    fuzz_seeds_replay(seeds, "jar", [&](const std::uint8_t* data, std::size_t size) {
        results.push_back(kvm_jar_fuzz_one(data, size));
        return results.back();
    });
    // The whole seeds read; none of their cuts has its end record.
    for (std::size_t i = 0; i < jars.size(); ++i) {
        EXPECT_EQ(results[i * 8], 2) << i;
        for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(results[i * 8 + k], 0) << i << " cut " << k;
    }
}

// Texts and their malformed forms through readUTF, the UTF-8 reader and
// String, all in the one VM of the target: each gives a text or a refusal,
// the refusal where the bytes are wrong for that reader.
TEST(KvmUtf8FuzzSeeds, EachReaderAnswersATextOrRefuses) {
    const struct {
        Bytes input;
        int expected;  // ones readUTF, tens the reader (1 text, 2 refused), hundreds String
    } cases[] = {
        {{0, 3, 'a', 'b', 'c'}, 111},
        {{0, 3, 0xE2, 0x82, 0xAC}, 111},
        {{0, 4, 0xC3, 0xA9, 0xDF, 0xBF}, 111},
        // The length runs past the data.
        {{0, 5, 'a', 'b'}, 112},
        {{0}, 112},
        {{}, 112},
        // A lone continuation byte.
        {{0, 3, 'a', 0x80, 'b'}, 122},
        // A 3-byte sequence cut by the length (and by the end of the data, or
        // for the reader by a third byte that does not continue it).
        {{0, 2, 0xE2, 0x82}, 122},
        {{0, 2, 0xE2, 0x82, 'x'}, 122},
        // A bad second byte.
        {{0, 2, 0xC3, 'x'}, 122},
        // Four bytes: no modified UTF-8, a pair for the reader.
        {{0, 4, 0xF0, 0x9F, 0x98, 0x80}, 112},
        // NUL in two bytes: modified UTF-8's, overlong for the reader.
        {{0, 2, 0xC0, 0x80}, 121},
        // An encoded surrogate.
        {{0, 3, 0xED, 0xA0, 0x80}, 121},
    };
    std::vector<Bytes> seeds;
    for (const auto& c : cases) seeds.push_back(c.input);
    std::vector<int> results;
    fuzz_seeds_replay(seeds, "utf8", [&](const std::uint8_t* data, std::size_t size) {
        results.push_back(kvm_utf8_fuzz_one(data, size));
        return results.back();
    });
    kvm_utf8_fuzz_end();
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cases[i].expected) << "case " << i;
}

}  // namespace
