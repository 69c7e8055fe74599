// The erase delegates and the memory status against the phonebook server's
// task on a fresh data folder, entries written through 0x0B: erasing one
// entry and then the whole phone memory, the memory status counting them
// (3 of 300 entries; the share as the server gives it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "collation_tables.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mea_deleg.h"
#include "mstat_app.h"
#include "sec_msg.h"
#include "note_app.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_field.h"
#include "pb_lmem.h"
#include "pb_physmem.h"
#include "pb_server.h"
#include "pb_wiring.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "text.h"
#include "ui_services.h"

namespace merase_real {

using dialog_test::InUi;
using dialog_test::SettleUntil;

// The task that runs the phonebook server. The group's routes, the resume list and the timer in
// More all have to name this same id.
constexpr os_task_id kPnd = 27;
const std::uint16_t kPndMembers[] = {PHONEBOOK_SERVER_OBJECT};
const CM_GroupCm kPndGroupCms[] = {{18, kPndMembers, 1}};
const CM_GroupInfo kPndGroup = {4, kPndGroupCms, 1, "SIM"};

// Kept at file scope so that the pointer handed to the collation stays valid after Prepare has
// returned.
ppmgen::Bytes g_collation;
int DialInfo(std::uint8_t out[4]) {
    const std::uint8_t d[4] = {10, 14, 20, 0};
    std::memcpy(out, d, 4);
    return 1;
}
int SdnInfo(std::uint8_t out[4]) {
    const std::uint16_t count = 10;
    std::memcpy(out, &count, 2);
    out[2] = 14;
    out[3] = 20;
    return 1;
}
int OwnInfo(std::uint8_t out[20]) {
    std::memset(out, 0, 20);
    out[3] = 2;
    out[4] = 14;
    return 1;
}
// Fixed figures stand in for a card, as this test runs only on the phone memory.
const PbPhysSimInfo kCardInfo = {DialInfo, DialInfo, SdnInfo, OwnInfo};

void Prepare() {
    if (!pmm_started()) pmm_init();
    EXPECT_TRUE(pmm_started());
    // Table 1 wins wherever it stands, otherwise the first one is kept: with tables 0, 1 and 2 in
    // that order, 0 is taken, 1 replaces it and 2 is skipped.
    for (auto& [id, t] : ppmgen::pack_collation_tables())
        if (g_collation.empty() || id == 1) g_collation = t;
    pb_collate_use_tables(g_collation.data(), g_collation.size(), nullptr, 0, nullptr, 0);
    pb_phys_sim_info_set(&kCardInfo);
}

// The tests' client in the UI task: requests to the phonebook, its answers
// counted.
struct Client {
    ConnLayer cl;
};
Client g_client;
int g_answers = 0;
std::uint8_t g_last_status = 0;
// Takes over the message and frees it. The count goes up last, because Write waits for the count
// and then reads the status.
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    kmf_msg_node* n = nullptr;
    g_last_status = 0;
    if (kmf_msg_parse(p, &n)) g_last_status = pb_answer_status_get(n);
    if (n) kmf_msg_node_free(n);
    CM_KMFMes_Free(p);
    ++g_answers;
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "EraseRealClient"};

void Write(const char16_t* name, const char16_t* number) {
    // Static so that the lambda without captures can reach the arguments; one Write has to finish
    // before the next begins.
    static const char16_t* s_name;
    static const char16_t* s_number;
    s_name = name;
    s_number = number;
    // Read before the request is sent; taken later, a quick answer would already be counted and
    // the wait would run out.
    const int before = g_answers;
    InUi([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
        kmf_sb_node* seq = kmf_sb_seq_new();
        kmf_sb_bytes(seq)[PB_REC_MEMORY] = PB_MEM_PHONE;
        // The server chooses the location. The scenario counts on the entries landing in the order
        // written, since it later erases Bert as location 2.
        const std::uint16_t any = PB_LOCATION_ANY;
        std::memcpy(kmf_sb_bytes(seq) + PB_REC_LOCATION, &any, 2);
        for (auto [type, text] : {std::pair{PB_FT_NAME, s_name}, std::pair{PB_FT_NUMBER, s_number}}) {
            Field* f = pb_field_text_new(type, 0, reinterpret_cast<const ucs2_char*>(text));
            kmf_sb_seq_append(seq, ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB)));
            pb_field_delete(f);
        }
        kmf_sb_append(n, seq);
        std::uint8_t* m = nullptr;
        // A failure here leaves only the lambda. Nothing is then sent, and the wait below fails
        // too.
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(PHONEBOOK_RESOURCE, &g_client, m);
    });
    ASSERT_TRUE(SettleUntil([&] { return g_answers > before; }));
    EXPECT_EQ(g_last_status, PB_STATUS_OK);
}

// The answer only shows that the server has dealt with the request; the number is read from the
// server's own memory object, in the UI task. The start value 0xFFFF keeps a read that did not
// happen apart from an empty memory.
std::uint16_t Used() {
    static std::uint16_t s_used;
    s_used = 0xFFFF;
    const int before = g_answers;
    InUi([] { CM_ComMgr_SendToResource(PHONEBOOK_RESOURCE, &g_client, MEA_CreateMemStatReq(PB_MEM_PHONE)); });
    EXPECT_TRUE(SettleUntil([&] { return g_answers > before; }));
    InUi([] { s_used = PbMemPhone.base.used; });
    return s_used;
}

bool Ready() {
    return SettleUntil([] {
        bool ready = false;
        ready = PbMemPhone.base.access == PB_ACCESS_READY;
        return ready;
    });
}

// The delegates report differently: erase all puts its result in a1, erase one puts it in a2 and
// the emptied value in a3. It is reset before each erase, because the waits look for seen above 0.
struct Reported {
    int seen = 0;
    OocWord a1 = 0, a2 = 0, a3 = 0;
} g_reported;

// The steps build on each other: three entries are written, one is erased to leave two, then the
// rest. An assertion that fails inside Write or a lambda does not end the scenario itself.
void Scenario() {
    ASSERT_TRUE(Ready()) << "the phone memory is ready";
    // The security setting that switches the switchable memories on.
    InUi([] {
        erase_test::UpWith(false);
        erase_test::SecuritySettingTell(0);
    });
    InUi([] {
        g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        CM_ComMgr_Register(&g_client, 0, 0);
        CM_ComMgr_SetReady(&g_client);
    });
    Write(u"Anna", u"+4930111");
    Write(u"Bert", u"+4930222");
    Write(u"Carl", u"+4930333");
    EXPECT_EQ(Used(), 3);

    // The memory status of the phone memory: 3 of 300 entries.
    erase_test::SecAnswer(SEC_CODE_STATE_REQ, {0, SEC_CODE_STATE_DONE_RESP, 0});
    static mstatApplication* s_app;
    InUi([] {
        mstatApplication_create(MSTAT_OBJECT);
        s_app = mstatApplication_instance();
        ooc_send(s_app, CL_START, 0, 0, 0);
        // The menu's request is handed straight to the application's handler instead of going
        // through the comm manager.
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        m[0] = 0, m[1] = 0, m[2] = 0, m[3] = MSTAT_MENU_CODE, m[4] = 1;
        ooc_send(s_app, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(0x18, 0));
    });
    // The state alone is not enough: the options panel must be open as well before the key is
    // pressed.
    ASSERT_TRUE(SettleUntil([] {
        return s_app->g.state == MSTAT_CHOOSING_MEMORY && s_app->options_deleg &&
               DialogFrame_Of(s_app->options_deleg)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return s_app->g.state == MSTAT_SHOWING && s_app->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    InUi([] {
        const MstatRecord& r = s_app->records[0];
        EXPECT_EQ(r.used, 3);
        EXPECT_EQ(r.capacity, 300);
        // The server's share counts the storage taken as well: the texts
        // follow whatever share it gives.
        const unsigned p = r.percent;
        // Within 1 to 99 both the used and the free share are at least 1, so each has a text to
        // compare.
        ASSERT_GE(p, 1u);
        ASSERT_LE(p, 99u);
        // A share of 1 has a fixed text, other values are formatted in. With p = 1 the used text
        // is 2275 and the free text is 2272 with 99.
        auto text = [](std::uint16_t one, std::uint16_t many, unsigned v) {
            return std::u16string(reinterpret_cast<const char16_t*>(
                v == 1 ? text_get(TEXT_ID(one), text_current_language) : text_format(TEXT_ID(many), v)));
        };
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s_app->used_text_ptr)), text(2275, 2273, p));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s_app->free_text_ptr)), text(2274, 2272, 100 - p));
    });
    dialog_test::Key(0xE002);
    // The status has to be idle again before the erase delegates open their own dialogs.
    ASSERT_TRUE(SettleUntil([] { return s_app->g.state == MSTAT_IDLE; }));

    // Set once for both erases and without a check of the event, so whichever result arrives is
    // counted.
    dialog_test::OnResult([](const dialog_test::Result& r) {
        ++g_reported.seen;
        g_reported.a1 = r.a1;
        g_reported.a2 = r.a2;
        g_reported.a3 = r.a3;
    });
    // Erase one: location 2 of the phone memory.
    static const ucs2_char kBert[] = {'B', 'e', 'r', 't', 0};
    // Static because only its address is passed, and the delegate goes on working after InUi has
    // returned.
    static MeoStart one{0, PB_MEM_PHONE, 2, 7, 0, kBert};
    g_reported = Reported{};
    InUi([] { ooc_send1(meoApplication_create(0, dialog_test::Caller()), MEO_START, ooc_ptr(&one)); });
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_ARG_QUESTION_YES));
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    // Waiting for the live count to reach 0 as well makes sure the delegate is gone before the
    // next one is created.
    ASSERT_TRUE(SettleUntil([] { return g_reported.seen > 0 && GenApp_LiveCount() == 0; }));
    EXPECT_EQ(g_reported.a2, MEO_RESULT_ERASED);
    // Anna and Carl are still there, so the memory is not reported as emptied.
    EXPECT_EQ(g_reported.a3, MEO_EMPTIED_NO);
    EXPECT_EQ(Used(), 2);

    // Erase all of the phone memory.
    static MeaStart all{PB_MEM_PHONE, 0, TEXT_ID(1744), TEXT_ID(1747), nullptr, nullptr};
    g_reported = Reported{};
    InUi([] { ooc_send1(meaApplication_create(0, dialog_test::Caller()), MEA_START, ooc_ptr(&all)); });
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_reported.seen > 0 && GenApp_LiveCount() == 0; }));
    EXPECT_EQ(g_reported.a1, MEA_RESULT_ERASED);
    EXPECT_EQ(Used(), 0);
    InUi([] { erase_test::Down(); });
}

// Adds the phonebook's task and its timer to the harness's kernel tables.
void More(kt::Tables& t) {
    t.task(kPnd, "PND_TASK", PND_TASK_entry, 40, 8, 4);
    t.timer(111, "PND_MEM_RELEASE_TIMER", kPnd);
}

}  // namespace merase_real

TEST(MeraseRealPhonebook, StatusThenEraseOneThenAllOfThePhoneMemory) {
    // Declared first so that the folder outlives the whole run.
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes = {{PHONEBOOK_SERVER_OBJECT, merase_real::kPnd}, {18, merase_real::kPnd}, {MSTAT_OBJECT, 28}};
    extras.groups = {{4, &merase_real::kPndGroup}};
    extras.resume = {merase_real::kPnd};
    // The hook puts the collation tables and card figures in place before the groups are started.
    extras.before_groups = merase_real::Prepare;
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(merase_real::Scenario, merase_real::More);
}
