// The fuzz entry's replay, and damaged phonebook replies fed to the running
// erase delegate and memory status in the states that read them: each
// flow goes on or ends as for a refused reply (one too short for its key
// is dropped and the flow waits on), and none reads past the message.
#include <gtest/gtest.h>

#include <vector>

#include "cm_commgr.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_replies_fuzz_entry.h"
#include "erase_servers.h"
#include "kmf_msg.h"
#include "mea_deleg.h"
#include "mstat_app.h"
#include "note_app.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "ui_services.h"

namespace erase_replies_replay {

using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;
using erase_test::Bytes;

// Every cut of the valid replies, and a few damaged ones: a sub-block
// length past the end, a zero length, a count larger than the sub-blocks.
std::vector<Bytes> Damaged(const Bytes& valid) {
    std::vector<Bytes> out;
    for (std::size_t n = 0; n <= valid.size(); ++n) out.emplace_back(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t at = 0; at < valid.size(); ++at)
        for (std::uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes b = valid;
            b[at] = v;
            out.push_back(b);
        }
    return out;
}

void Entry() {
    const Bytes replies[] = {erase_test::MemStatus(250, 7, 3), erase_test::CallLogUsed(0),
                             erase_test::Status(PB_MEMORY_STATUS_RESP, 39),
                             erase_test::Availability(PB_PHYS_SIM, PB_MEM_SIM, 1)};
    for (const Bytes& valid : replies)
        for (const Bytes& b : Damaged(valid))
            for (std::uint8_t selector : {0, 1}) {
                Bytes in{selector};
                in.insert(in.end(), b.begin(), b.end());
                InUi([&] { erase_replies_fuzz_one(in.data(), in.size()); });
            }
    // What the readers make of the valid ones.
    InUi([] {
        const Bytes m = erase_test::MemStatus(250, 249, 99);
        std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(m.size()));
        std::memcpy(p, m.data(), m.size());
        const MeaReply r = MEA_ReadReply(p);
        EXPECT_TRUE(r.parsed && r.has_used && !r.has_status);
        EXPECT_EQ(r.capacity, 250);
        EXPECT_EQ(r.used, 249);
        EXPECT_EQ(r.percent, 99);
        CM_KMFMes_Free(p);
        const Bytes a = erase_test::Availability(PB_PHYS_SIM, PB_MEM_SIM, 1);
        p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(a.size()));
        std::memcpy(p, a.data(), a.size());
        std::uint8_t memory = 0;
        EXPECT_TRUE(MSTAT_ReadAvailability(p, &memory));
        EXPECT_EQ(memory, PB_MEM_SIM);
        CM_KMFMes_Free(p);
    });
}

Bytes g_reply;
void Deliver(void* app, std::uint8_t id) {
    static void* s_app;
    static std::uint8_t s_id;
    s_app = app;
    s_id = id;
    InUi([] {
        std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g_reply.size()));
        if (!g_reply.empty()) std::memcpy(p, g_reply.data(), g_reply.size());
        ooc_send(s_app, CL_MESSAGE_IN, 0, ooc_ptr(p), CFrameKey(3, s_id));
    });
}

// The erase-all delegate's memory status read: a note or the question, then
// its end.
void IntoEraseAll() {
    static MeaStart start{PB_MEM_SIM, 0, TEXT_ID(1744), TEXT_ID(1747), nullptr, nullptr};
    for (const Bytes& b : Damaged(erase_test::MemStatus(250, 7, 3))) {
        InUi([] { erase_test::Up(); });
        erase_test::PbHold(PB_MEMORY_STATUS_REQ);
        static meaApplication* s_mea;
        InUi([] {
            s_mea = static_cast<meaApplication*>(meaApplication_create(0, dialog_test::Caller()));
            ooc_send1(s_mea, MEA_START, ooc_ptr(&start));
        });
        ASSERT_TRUE(SettleUntil([] { return s_mea->g.state == MEA_CHECKING_MEMORY; }));
        g_reply = b;
        Deliver(s_mea, PB_MEMORY_STATUS_RESP);
        dialog_test::Settle();
        // A reply too short for its key is dropped: the real one still comes.
        if (s_mea->g.state == MEA_CHECKING_MEMORY) InUi([] { erase_test::Release(PB_MEMORY_STATUS_REQ); });
        ASSERT_TRUE(SettleUntil([] {
            return s_mea->g.state == MEA_EMPTY_NOTE ? NoteApp_state() == 2 : confq_test::Showing();
        })) << "state " << +s_mea->g.state << ", reply of " << b.size();
        if (s_mea->g.state == MEA_EMPTY_NOTE) Key(0xE003);
        else ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
        ASSERT_TRUE(SettleUntil([] { return GenApp_LiveCount() == 0; }));
        InUi([] { erase_test::Down(); });
    }
}

// The memory status's availability and status reads: the list again, a
// note or the panel (an empty record without the status sub-block).
void IntoStatus() {
    struct Target {
        std::uint8_t id;  // the request whose reply is damaged
        Bytes valid;
    };
    const Target targets[] = {{PB_LIST_MEMORIES_REQ, erase_test::Availability(PB_PHYS_SIM, PB_MEM_SIM, 1)},
                              {PB_MEMORY_STATUS_REQ, erase_test::MemStatus(250, 7, 3)}};
    for (const Target& t : targets)
        for (const Bytes& b : Damaged(t.valid)) {
            static mstatApplication* s_app;
            InUi([] {
                erase_test::Up();
                mstatApplication_create(MSTAT_OBJECT);
                s_app = mstatApplication_instance();
                ooc_send(s_app, CL_START, 0, 0, 0);
                std::uint8_t* m = CM_KMFMes_Alloc(5);
                m[0] = 0, m[1] = 0, m[2] = 0, m[3] = MSTAT_MENU_CODE, m[4] = 1;
                ooc_send(s_app, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(0x18, 0));
            });
            erase_test::PbHold(t.id);
            if (t.id != PB_LIST_MEMORIES_REQ)
                erase_test::PbAnswer(PB_LIST_MEMORIES_REQ, erase_test::Availability(PB_PHYS_SIM, PB_MEM_SIM, 1));
            ASSERT_TRUE(SettleUntil([] {
                return s_app->g.state == MSTAT_CHOOSING_MEMORY && s_app->options_deleg &&
                       DialogFrame_Of(s_app->options_deleg)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
            }));
            Key(0xE008);
            Key(0xE003);
            static std::uint8_t s_wait;
            s_wait = t.id == PB_LIST_MEMORIES_REQ ? MSTAT_QUERYING_MEMORY : MSTAT_READING_STATUS;
            ASSERT_TRUE(SettleUntil([] { return s_app->g.state == s_wait; }));
            g_reply = b;
            Deliver(s_app, pb_answer_id(t.id));
            dialog_test::Settle();
            // A reply too short for its key is dropped: the real one still comes.
            static std::uint8_t s_id;
            s_id = t.id;
            if (s_app->g.state == s_wait && t.id == PB_LIST_MEMORIES_REQ) InUi([] { erase_test::Release(s_id); });
            ASSERT_TRUE(SettleUntil([] {
                const std::uint8_t s = s_app->g.state;
                return (s == MSTAT_CHOOSING_MEMORY && s_app->options_deleg &&
                        DialogFrame_Of(s_app->options_deleg)->panel_state == SM_PANEL_OPEN_REPLACEABLE) ||
                       (s == MSTAT_ERROR_NOTE && NoteApp_state() == 2) ||
                       (s == MSTAT_SHOWING && s_app->g.panel_state == SM_PANEL_OPEN_RELEASABLE) ||
                       s == MSTAT_READING_STATUS;
            })) << "state " << +s_app->g.state << ", reply " << +t.id << " of " << b.size();
            if (s_app->g.state == MSTAT_READING_STATUS) {
                InUi([] { erase_test::Release(PB_MEMORY_STATUS_REQ); });
                ASSERT_TRUE(SettleUntil([] { return s_app->g.state == MSTAT_SHOWING && s_app->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
            }
            Key(0xE002);  // the end key: out of the list, the note and the panel
            ASSERT_TRUE(SettleUntil([] { return s_app->g.state == MSTAT_IDLE; }));
            InUi([] {
                erase_test::Down();
                CM_ComMgr_Unregister(s_app);
                mstatApplication_forget();
            });
        }
}

void RunPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({MSTAT_OBJECT, 28});
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(scenario);
}

}  // namespace erase_replies_replay

TEST(EraseReplies, FuzzEntryReplay) { erase_replies_replay::RunPhone(erase_replies_replay::Entry); }
TEST(EraseReplies, DamagedMemoryStatusIntoEraseAll) { erase_replies_replay::RunPhone(erase_replies_replay::IntoEraseAll); }
TEST(EraseReplies, DamagedRepliesIntoMemoryStatus) { erase_replies_replay::RunPhone(erase_replies_replay::IntoStatus); }
