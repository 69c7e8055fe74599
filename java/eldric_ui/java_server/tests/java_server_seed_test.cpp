// Replays the Java server fuzz target's seeds (every request in its full
// form, cut and with its fields at their edges) under the build's
// sanitizers. With R740_WRITE_FUZZ_SEEDS set to a folder they are written
// there too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "fs_test_folder.h"
#include "java_server.h"
#include "java_server_fuzz.h"
#include "os_mem.h"
#include "pmm.h"
#include "seed_replay.h"

namespace java_server_seed_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sum of the seeds' answers.
unsigned ReplaySeeds() {
    const std::vector<Bytes> whole = {
        {1, 0x01, 0, 100, 0, 1, 0, 0x20, 'a', 'r', 'g', 0},  // a start of a suite that is not there
        {1, 0x01, 0x80, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0},       // exit timeout with bit 15, no suite
        {1, 0x01, 0, 0, 0, 0, 0, 0, 'x'},                    // no terminator
        {2, 0x02, 0, 1, 0, 1},
        {3, 0x03, 0, 1, 0x80, 0},
        {0, 0x04, 0, 1},
        {0, 0x05, 0, 1, 0xFF, 0xFF, 0xFF, 0xF9},
        {0, 0x06, 0, 1, 0, 0, 0, '#'},
        {0, 0x07, 0, 1, 0, 0, 0, '*'},
        {0, 0x08, 0, 1},
        {0, 0x09, 0, 1},
        {0, 0x0A, 0, 1},
        {9, 0xF0, 2},
        {9, 0xF0, 1, 0xF0},
        {9, 0xF0, 7},
        {5, 0x81, 0, 0},
        {0xFF},
        {},
    };
    std::vector<Bytes> seeds;
    for (const Bytes& b : whole) {
        seeds.push_back(b);
        for (std::size_t cut = 1; cut < b.size(); ++cut) seeds.emplace_back(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    return fuzz_seeds_replay(seeds, "java_server", java_server_fuzz_one);
}

TEST(JavaServerFuzzSeeds, RequestsRunClean) {
    std::string data_folder;
    {
        FsTestFolder files;  // a start looks for its suite there
        data_folder = files.folder.path;
        // Answers come for the start, MIDlet start, destroy and common messages.
        EXPECT_GT(ReplaySeeds(), 10u);
        EXPECT_EQ(pmm_data_folder(), data_folder) << "the replay on the case's file services";
    }
    // The phones this program boots after the replay start a Java server of
    // their own on their own data folder: no detached server is left in the
    // server's place, no file services on the replay's folder.
    EXPECT_EQ(java_server_object_get(), nullptr);
    EXPECT_FALSE(pmm_started());
    EXPECT_NE(SimConfigGet()->GetString(PMM_FOLDER_PROPERTY), data_folder);
}

unsigned BlocksAllocated() {
    unsigned n = 0;
    for (int set = 0; set < OS_BLOCK_SET_COUNT; ++set) n += os_block_set_stats_get(set).allocated;
    return n;
}

// A start the server refuses (no suite in the folder) keeps its argument
// text until the next start; the server's end releases it.
TEST(JavaServerFuzzSeeds, ARefusedStartsArgumentGoesWithTheServer) {
    FsTestFolder files;
    const Bytes start = {1, 0x01, 0, 100, 0, 1, 0, 0x20, 'a', 'r', 'g', 0};
    java_server_fuzz_one(start.data(), start.size());  // the services' first use
    const unsigned before = BlocksAllocated();
    for (int i = 0; i < 3; ++i) java_server_fuzz_one(start.data(), start.size());
    EXPECT_EQ(BlocksAllocated(), before);
}

}  // namespace

}  // namespace java_server_seed_test
