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

}  // namespace
