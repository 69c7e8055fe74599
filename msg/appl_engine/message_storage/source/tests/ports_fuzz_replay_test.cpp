// The storage ports' fuzz entry under the regular sanitizer build, in a
// phone task with the task's dispatcher: seeds of each message and object
// form, then pseudo-random inputs.
#include <random>
#include <vector>

#include "cm_commgr.h"
#include "engine_task_support.h"
#include "storage_ports_fuzz_entry.h"
#include "task_dispatcher.h"

namespace ports_fuzz_replay_test {
namespace {

using Input = std::vector<std::uint8_t>;

// A record: kind, n, the length field (0xFFFF: the payload's own), sender
// device and object, the payload.
void add(Input& in, std::uint8_t kind, std::initializer_list<std::uint8_t> payload, std::uint16_t length = 0xFFFF,
         std::uint8_t device = 0, std::uint8_t object = 0x23) {
    in.push_back(kind);
    in.push_back(static_cast<std::uint8_t>(payload.size()));
    in.push_back(static_cast<std::uint8_t>(length));
    in.push_back(static_cast<std::uint8_t>(length >> 8));
    in.push_back(device);
    in.push_back(object);
    in.insert(in.end(), payload);
}

std::vector<Input> seeds() {
    std::vector<Input> all;
    Input in;
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        add(in, kind, {1, 16, 0xFF, 0x0F});  // a command request
        add(in, kind, {2, 1, 0xFF, 0x0E});   // an event request
        add(in, kind, {3, 16, 0xFF, 0x0E});  // a command on the event key
        add(in, kind, {4, 1, 0xFF, 0x0F});   // an event request on the command key
        add(in, kind, {5, 3, 0xFF, 0x0E});   // an indication arriving
        add(in, kind, {6, 17, 0xFF, 0x0F});  // a response arriving
        add(in, kind, {7, 16, 0xFF, 0x0F}, 0xFFFF, 0x08);  // from another device
        add(in, kind, {8, 16, 0xFF, 0x0F, 1, 2}, 8);       // a length field short of the object
        add(in, kind, {9, 0xF0, 0xFF, 0x0F, 0x02});        // server information
    }
    all.push_back(in);
    all.push_back({});
    all.push_back({1, 3, 0});  // a record cut short
    return all;
}

TEST(StoragePortsFuzzReplay, SeedsAndPseudoRandomInputsRunClean) {
    engine_task::expect_passes(engine_task::run(
        [](fwt::TestObj* entity) {
            auto* d = new TaskDispatcher(entity);
            // The senders the answers go back to.
            static fwt::TestObj peer_mem, other_mem;
            engine_task::make_peer(&peer_mem, engine_task::kPeer);
            engine_task::make_peer(&other_mem, engine_task::kOther);
            for (const Input& in : seeds()) ASSERT_EQ(storage_ports_fuzz_one(in.data(), in.size()), 0);
            std::mt19937 random(742);
            const std::uint8_t ids[] = {1, 2, 3, 8, 16, 17, 0xF0};
            Input in;
            for (int i = 0; i < 2000; ++i) {
                in.clear();
                const int records = random() % 6;
                for (int r = 0; r < records; ++r) {
                    // Mostly well-formed headers on the two keys, so that the
                    // ports are reached; the rest at random.
                    Input payload = {static_cast<std::uint8_t>(random()), ids[random() % std::size(ids)], 0xFF,
                                     static_cast<std::uint8_t>(random() % 2 ? 0x0E : 0x0F)};
                    payload.resize(payload.size() + random() % 12);
                    for (std::size_t b = 4; b < payload.size(); ++b) payload[b] = static_cast<std::uint8_t>(random());
                    in.push_back(static_cast<std::uint8_t>(random() % 4));
                    in.push_back(static_cast<std::uint8_t>(payload.size()));
                    const bool own_length = random() % 4 != 0;
                    const std::uint16_t length = own_length ? 0xFFFF : static_cast<std::uint16_t>(random() % 40);
                    in.push_back(static_cast<std::uint8_t>(length));
                    in.push_back(static_cast<std::uint8_t>(length >> 8));
                    // Senders of this device: an answer to another device
                    // leaves the task for the bus, whose blocks this
                    // scenario does not see come back (the seeds have one
                    // such sender, whose request the router drops).
                    in.push_back(0);
                    in.push_back(static_cast<std::uint8_t>(random() % 2 ? engine_task::kPeer : engine_task::kOther));
                    in.insert(in.end(), payload.begin(), payload.end());
                }
                ASSERT_EQ(storage_ports_fuzz_one(in.data(), in.size()), 0);
            }
            CM_ComMgr_Unregister(&peer_mem);
            CM_ComMgr_Unregister(&other_mem);
            delete d;
        },
        /*check_blocks=*/true));
}

}  // namespace

}  // namespace ports_fuzz_replay_test
