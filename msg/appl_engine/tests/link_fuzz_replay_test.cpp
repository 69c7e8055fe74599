// The links' and the link channel's fuzz entries under the regular
// sanitizer build, in a phone task with the task's dispatcher: seeds of
// every table and message form, then pseudo-random inputs.
#include <random>
#include <vector>

#include "engine_task_support.h"
#include "link_channel_fuzz_entry.h"
#include "link_fuzz_entry.h"
#include "task_dispatcher.h"

namespace link_fuzz_replay_test {
namespace {

using Input = std::vector<std::uint8_t>;

// A record: n, the length field (0xFFFF: the payload's own), sender device
// and object, the payload.
void add(Input& in, std::initializer_list<std::uint8_t> payload, std::uint16_t length = 0xFFFF,
         std::uint8_t device = 0, std::uint8_t object = 0x23) {
    in.push_back(static_cast<std::uint8_t>(payload.size()));
    in.push_back(static_cast<std::uint8_t>(length));
    in.push_back(static_cast<std::uint8_t>(length >> 8));
    in.push_back(device);
    in.push_back(object);
    in.insert(in.end(), payload);
}

std::vector<Input> seeds() {
    std::vector<Input> all;
    for (std::uint8_t table = 0; table < 5; ++table) {
        Input in = {table};
        add(in, {1, 1, 0xFF, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8});  // a request with a pointer's size
        add(in, {2, 2, 0xFF, 0x0E});
        add(in, {3, 0xF0, 0x03, 0xFF, 0x0F, 9});
        add(in, {4, 0xF0, 0xFF, 0x0F, 0x03});
        add(in, {5, 3, 0xFF, 0x0F, 1}, 400);
        add(in, {6, 3, 0xFF, 0x0F, 1}, 6);
        add(in, {7, 3, 0xFF}, 1);
        add(in, {8}, 0);
        add(in, {9, 40, 0xFF, 0x0F}, 0xFFFE, 0x08, 0x99);
        add(in, {});
        all.push_back(in);
    }
    all.push_back({});
    all.push_back({3});
    all.push_back({0, 1, 2, 3});  // a record cut short
    return all;
}

TEST(LinkFuzzReplay, SeedsAndPseudoRandomInputsRunClean) {
    engine_task::expect_passes(engine_task::run(
        [](fwt::TestObj* entity) {
            auto* d = new TaskDispatcher(entity);
            for (const Input& in : seeds()) {
                ASSERT_EQ(resource_link_fuzz_one(in.data(), in.size()), 0);
                ASSERT_EQ(address_link_fuzz_one(in.data(), in.size()), 0);
            }
            std::mt19937 random(740);
            Input in;
            for (int i = 0; i < 3000; ++i) {
                in.resize(random() % 120);
                for (auto& b : in) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 16 : random());
                ASSERT_EQ(resource_link_fuzz_one(in.data(), in.size()), 0);
                ASSERT_EQ(address_link_fuzz_one(in.data(), in.size()), 0);
            }
            delete d;
        },
        /*check_blocks=*/true));
}

// A channel record: n, the length field (0xFFFF: the payload's own), the
// resource, the payload.
void add_channel(Input& in, std::initializer_list<std::uint8_t> payload, std::uint16_t length = 0xFFFF,
                 std::uint8_t resource = 0x92) {
    in.push_back(static_cast<std::uint8_t>(payload.size()));
    in.push_back(static_cast<std::uint8_t>(length));
    in.push_back(static_cast<std::uint8_t>(length >> 8));
    in.push_back(resource);
    in.insert(in.end(), payload);
}

std::vector<Input> channel_seeds() {
    std::vector<Input> all;
    for (std::uint8_t ids = 0; ids < 2; ++ids) {
        Input in = {ids};
        add_channel(in, {5, 0x28, 'a', 'b'});
        add_channel(in, {5, 0x28});
        add_channel(in, {5});
        add_channel(in, {});
        add_channel(in, {5, 0x28, 'a'}, 3);
        add_channel(in, {5, 0x28, 'a'}, 1);
        add_channel(in, {5, 0x28, 'a'}, 0);
        add_channel(in, {5, 0x28, 'a'}, 0xFFFE, 0xFF);
        all.push_back(in);
    }
    all.push_back({});
    all.push_back({1, 3, 0});  // a record cut short
    return all;
}

TEST(LinkFuzzReplay, ChannelSeedsAndPseudoRandomInputsRunClean) {
    engine_task::expect_passes(engine_task::run(
        [](fwt::TestObj*) {
            for (const Input& in : channel_seeds()) ASSERT_EQ(link_channel_fuzz_one(in.data(), in.size()), 0);
            std::mt19937 random(741);
            Input in;
            for (int i = 0; i < 3000; ++i) {
                in.resize(random() % 120);
                for (auto& b : in) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 8 : random());
                ASSERT_EQ(link_channel_fuzz_one(in.data(), in.size()), 0);
            }
        },
        /*check_blocks=*/true));
}

}  // namespace

}  // namespace link_fuzz_replay_test
