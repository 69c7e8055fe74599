// Power cuts on the real permanent memory: a first boot on the test's data
// folder stores three contacts, then the phone is killed (SIGKILL, sent by
// the persistent memory's stop point) in the middle of a write, an erase or
// a list rebuild, with the recovery record stored and not yet cleared. A
// second boot on the same folder finds the recovery record, recovers the
// contacts and ends with every contact whole and in every list as often as
// its fields ask, then announces ready.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "pb_permem.h"
#include "pb_request_test_support.h"
#include "pb_server.h"
#include "pb_server_integ_support.h"
#include "pmm_test_folder.h"

namespace pb_server_integ_recovery_test {
namespace {

using pbt::Key;

struct Cut {
    const char* what;
    std::uint8_t step;       // where the phone is killed
    std::uint8_t operation;  // the recovery operation stored then
    void (*operation_run)();  // with the three contacts stored at 1, 2, 3
    PbRecoveryState stored;  // the recovery record the second boot finds
    std::vector<std::u16string> names;  // the contacts after the recovery, at 1, 2, 3, 4
};

const Cut* g_cut = nullptr;

void KillHere(std::uint8_t memory, std::uint8_t step, std::uint16_t location, std::uint8_t operation) {
    if (memory != PB_MEM_PHONE || step != g_cut->step) return;
    if (step == PB_PERMEM_STEP_RECOVERY_SET && (operation != g_cut->operation)) return;
    (void)location;
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
}

// The cut operations, from the script's task: a client's write and erase
// requests; the rebuild's recovery record set in the server's task as an
// erase of everything sets it before it starts.
void WriteDora() { pbt::send(pbt::kClientA, pbq::WriteReq(0x44, PB_MEM_PHONE, PB_LOCATION_ANY, u"Dora", {u"+4930444"})); }
void EraseBert() {
    kmf_msg_node* n = pbq::Node(0x45, PB_ERASE_REQ);
    kmf_sb_append(n, pbq::RecordRef(PB_MEM_PHONE, 2));
    pbt::send(pbt::kClientA, n);
}
void Rebuild() {
    pbt::in_server(
        [] { pbi::run_mem(&PbMemPhone, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_ERASE_ALL, 0); });
}

const Cut kCuts[] = {
    {"a write with its image stored", PB_PERMEM_STEP_IMAGE_WRITTEN, PB_RECOVERY_WRITE, WriteDora,
     {4, PB_RECOVERY_WRITE}, {u"Anna", u"Bert", u"Carla", u"Dora"}},
    {"a write before its image", PB_PERMEM_STEP_RECOVERY_SET, PB_RECOVERY_WRITE, WriteDora,
     {PB_LOCATION_ANY, PB_RECOVERY_WRITE}, {u"Anna", u"Bert", u"Carla", u"<none>"}},
    {"an erase with its image gone", PB_PERMEM_STEP_IMAGE_DELETED, PB_RECOVERY_ERASE, EraseBert,
     {2, PB_RECOVERY_ERASE}, {u"Anna", u"<none>", u"Carla", u"<none>"}},
    {"a list rebuild", PB_PERMEM_STEP_RECOVERY_SET, PB_RECOVERY_ERASE_ALL, Rebuild,
     {PB_LOCATION_ANY, PB_RECOVERY_ERASE_ALL}, {u"Anna", u"Bert", u"Carla", u"<none>"}},
};

void FirstBoot() {
    pbi::wait_started();
    const std::pair<const char16_t*, const char16_t*> contacts[] = {
        {u"Anna", u"+4930111"}, {u"Bert", u"+4930222"}, {u"Carla", u"+4930333"}};
    std::uint8_t tid = 0x40;
    for (const auto& [name, number] : contacts)
        ASSERT_EQ(pbq::Ask(pbq::WriteReq(tid++, PB_MEM_PHONE, PB_LOCATION_ANY, name, {number})).status(), PB_STATUS_OK);
    pbt::in_server([] {
        EXPECT_EQ(pbi::stored_name(3), u"Carla");
        EXPECT_EQ(pbi::stored_recovery(PB_MEM_PHONE).operation, PB_RECOVERY_NONE);
        pb_permem_step_hook = KillHere;
    });
    g_cut->operation_run();
    pbt::wait_ticks(4000);
    ADD_FAILURE() << "the phone was not stopped";
}

void SecondBoot() {
    // Before the server starts: the record the cut left.
    pbt::in_server([] {
        const PbRecoveryState st = pbi::stored_recovery(PB_MEM_PHONE);
        EXPECT_EQ(st.location, g_cut->stored.location);
        EXPECT_EQ(st.operation, g_cut->stored.operation);
    });
    // A look queued right behind the start-up's PB_INIT_REQ, ahead of the
    // recovery request that start-up sends itself: the contacts are left not
    // initialised, the voice mailbox beside them ready.
    static std::uint8_t seen_phone = 0, seen_mailbox = 0;
    static const std::function<void()> look = [] {
        seen_phone = PbMemPhone.base.access;
        seen_mailbox = PbMemVoiceMailbox.base.access;
    };
    seen_phone = seen_mailbox = 0xEE;
    pbt::in_server([] {
        pbt::create_server();
        pbt::start_server();
        pbt::in_server_queued(&look);
    });
    pbi::wait_started();
    EXPECT_EQ(seen_phone, PB_ACCESS_NOT_INITIALISED) << "the contacts before their recovery";
    EXPECT_EQ(seen_mailbox, PB_ACCESS_READY);
    pbt::in_server([] {
        EXPECT_EQ(pbi::stored_recovery(PB_MEM_PHONE).operation, PB_RECOVERY_NONE) << "cleared";
        EXPECT_EQ(PbMemPhone.base.access, PB_ACCESS_READY);
        unsigned used = 0;
        const std::vector<unsigned> reference = pbi::list_counts(1);
        for (std::uint16_t location = 1; location <= 4; ++location) {
            SCOPED_TRACE(testing::Message() << "location " << location);
            unsigned fields = 0;
            const std::u16string name = pbi::stored_name(location, &fields);
            EXPECT_EQ(name, g_cut->names[location - 1]);
            const std::vector<unsigned> counts = pbi::list_counts(location);
            if (name == u"<none>") {
                EXPECT_EQ(counts, std::vector<unsigned>(counts.size(), 0u)) << "in no list";
                continue;
            }
            ++used;
            EXPECT_EQ(fields, 2u) << "the record whole";
            EXPECT_EQ(counts, reference) << "in every list as often as an uncut contact";
        }
        EXPECT_EQ(PbMemPhone.base.used, used);
        unsigned in_some = 0;
        for (unsigned c : reference) in_some += c;
        EXPECT_GE(in_some, 2u) << "the contact stands in its name and number lists";
    });
    // The phone's memories recovered, the SIM's reported: ready.
    pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_CHANGED));
    EXPECT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_READY_IND), 20000).key, Key(PB_READY_IND));
}

class PbServerIntegRecovery : public ::testing::TestWithParam<int> {};

TEST_P(PbServerIntegRecovery, ThePowerCutIsFinishedAtTheNextBoot) {
    g_cut = &kCuts[GetParam()];
    SCOPED_TRACE(g_cut->what);
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const int first = pbt::run(FirstBoot, pbi::real());
    ASSERT_EQ(first, 128 + SIGKILL) << "the first boot was not cut";
    pbt::Options second = pbi::real();
    second.start = false;
    const int rc = pbt::run(SecondBoot, second);
    EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, PbServerIntegRecovery, ::testing::Range(0, 4));

}  // namespace
}  // namespace pb_server_integ_recovery_test
