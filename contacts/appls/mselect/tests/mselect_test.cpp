// The memory in use on a running UI task (the dialogs' harness): the
// phonebook server made as its task makes it, on a fresh data folder, or a
// recorder in its place answering with the statuses the server cannot give;
// recorders in the places of the menu server (the menu's selections sent as
// it sends them) and of the security server (answering the code's state and
// the code request as the case says); the notes as the notes service gets
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "collation_tables.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "mselect.h"
#include "mselect_fuzz_entry.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_app.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "pb_wiring.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "text.h"

namespace mselect_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kMenu, kSecurity, kPhonebook };
constexpr std::uint16_t kSecurityObject = 0x47;

// ---- The servers' answers ----

// The security server: the code state's answer (empty: none) and the code
// request's.
Bytes g_code_state;
Bytes g_code_get;
// The recorder in the phonebook server's place: the memory it reads back
// (-1: no answer to the read) and the status of a change.
int g_pb_memory = 5;
std::uint8_t g_pb_set_status = 0;

// A phonebook reply as the server builds it: the header of `id`, the
// sub-block `sb` with `value` in its byte 4.
Bytes PbReply(std::uint8_t id, std::uint8_t sb, std::uint8_t value) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    kmf_sb_node* s = kmf_sb_new(sb);
    kmf_sb_bytes(s)[4] = value;
    kmf_sb_append(node, s);
    std::uint8_t* m = nullptr;
    kmf_msg_build(node, &m);
    kmf_msg_node_free(node);
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}
Bytes PbEmptyReply(std::uint8_t id) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    std::uint8_t* m = nullptr;
    kmf_msg_build(node, &m);
    kmf_msg_node_free(node);
    Bytes b(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return b;
}

void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    if (slot == kSecurity) {
        if (p[1] == 0x01 && !g_code_state.empty()) rec::Reply(self, sender, p, g_code_state);
        if (p[1] == 0x0A && !g_code_get.empty()) rec::Reply(self, sender, p, g_code_get);
    } else if (slot == kPhonebook) {
        if (p[1] == 0x21 && g_pb_memory >= 0)
            rec::Reply(self, sender, p, PbReply(0x22, MSELECT_PROPERTY, static_cast<std::uint8_t>(g_pb_memory)));
        if (p[1] == 0x1F)
            rec::Reply(self, sender, p, g_pb_set_status ? PbReply(0x20, 15, g_pb_set_status) : PbEmptyReply(0x20));
    }
}

// ---- The phone ----


mselectApplication* App() { return mselectApplication_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = App() ? App()->g.state : 0xFF; });
    return s;
}

// The phone with the real phonebook server (or its recorder), the
// application made and started.
void Phone(bool real_phonebook, bool start = true) {
    InUi([real_phonebook] {
        if (CM_ComMgr_Record(rec::Object(kMenu))) {
            // This run's phone is up already.
            rec::SetHooks(Hook, nullptr);
            rec::Clear();
            return;
        }
        pmm_test_folder_anew();
        pmm_init();
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, kSecurityObject, PHONEBOOK_SERVER_OBJECT, MSELECT_OBJECT})
            routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        ASSERT_NE(rec::Register(kSecurity, kSecurityObject, CFRAME_RES_SECURITY), 0);
        if (real_phonebook) pb_test_phone::ServerInUiTask();
        else ASSERT_NE(rec::Register(kPhonebook, PHONEBOOK_SERVER_OBJECT, CFRAME_RES_PHONEBOOK), 0);
        rec::SetHooks(Hook, nullptr);
        rec::Clear();
    });
    Settle();
    service_recorder::reset();
    InUi([start] {
        mselectApplication_forget();
        mselectApplication_create(MSELECT_OBJECT);
        if (start) ooc_send0(App(), CL_START);
    });
    if (start) ASSERT_TRUE(SettleUntil([] { return State() == MSELECT_IDLE; }));
}

void Clear() {
    InUi([] { rec::Clear(); });
    service_recorder::reset();
}

// ---- What the servers saw ----

std::vector<Bytes> Got(Slot slot, int id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
// Menu message 0x05: {item, flag}.
std::vector<std::pair<int, int>> Flags() {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : Got(kMenu, 0x05)) out.push_back({b[2] << 8 | b[3], b[4]});
    return out;
}
// Menu message 0x03: the text ids of item 804's value (slot 1).
std::vector<int> Values() {
    std::vector<int> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        EXPECT_EQ(b.size(), sizeof(MENU_ITEM_VALUE_REQ));
        EXPECT_EQ(b[2] << 8 | b[3], MSELECT_MENU);
        EXPECT_EQ(b[4], MSELECT_VALUE_SLOT);
        OocWord v;
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        int id = -1;
        for (std::uint16_t t : {MSELECT_TXT_SIM, MSELECT_TXT_PHONE, MSELECT_TXT_BOTH})
            if (v == ooc_ptr(TEXT_ID(t))) id = t;
        out.push_back(id);
    }
    return out;
}
// Menu message 0x0C: the items marked in menu 804.
std::vector<int> Marked() {
    std::vector<int> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_CURRENT)) {
        EXPECT_EQ(b[4] << 8 | b[5], MSELECT_MENU);
        out.push_back(b[2] << 8 | b[3]);
    }
    return out;
}
// The phonebook requests (the recorder's or, for the real server, none).
std::vector<int> PbSets() {
    std::vector<int> out;
    for (const Bytes& b : Got(kPhonebook, 0x1F)) {
        kmf_msg_node* node = nullptr;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(m, b.data(), b.size());
        if (kmf_msg_parse(m, &node) && node)
            if (kmf_sb_node* sb = kmf_sb_find(node, MSELECT_PROPERTY, nullptr)) out.push_back(kmf_sb_bytes(sb)[4]);
        if (node) kmf_msg_node_free(node);
        CM_KMFMes_Free(m);
    }
    return out;
}
// The notes: {kind (0 A, 1 B, 2 C), text id}.
std::vector<std::pair<int, int>> Notes() {
    std::vector<std::pair<int, int>> out;
    for (const rec::Note& n : rec::Notes()) {
        const int kind = n.definition == &NOTE_WAIT ? 0 : n.definition == &NOTE_NOTICE ? 1 : n.definition == &NOTE_WARNING ? 2 : -1;
        out.push_back({kind, n.text});
    }
    return out;
}
std::uint8_t ServerMemory() {
    std::uint8_t m = 0;
    InUi([&] { m = pb_default_memory_get(); });
    return m;
}

// ---- The user ----

void Select(std::uint16_t item) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MSELECT_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                       1, 0});
    });
    Settle();
}
void NoteEnds(OocWord a, OocWord b) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, 65, a, b); });
    Settle();
}
void FactoryReset(std::uint8_t kind) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        m[0] = 0, m[1] = 0x01, m[2] = kind, m[3] = 0;
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), 0x3001);
    });
    Settle();
}

const std::vector<std::pair<int, int>> kSimFlags = {{802, 1}, {2222, 1}};
const std::vector<std::pair<int, int>> kOtherFlags = {{802, 0}, {2222, 0}};

// ---- Cases ----

// On the phonebook server: the memory in use read at start and shown; each
// choice changed in the server, confirmed with its note and shown; the SIM
// card left only after the security code, when its state asks for it.
void OnThePhonebookServer() {
    g_code_state = {0, 0x02, 0};
    g_code_get = {};
    Phone(true);
    const std::uint8_t first = ServerMemory();
    // The read at start: property 21 in a 4-byte header.
    const std::uint16_t first_item = mselect_item_of_memory(first);
    InUi([&] {
        EXPECT_EQ(App()->memory_in_use, first_item);
        EXPECT_EQ(App()->menu_state, MSELECT_MENU_READY);
        EXPECT_EQ(App()->stack.depth, 0);
    });
    struct Step {
        const char* what;
        std::uint16_t choice;
        Bytes code_state;
        // Expected.
        std::uint8_t memory;  // the server's memory in use afterwards
        std::vector<std::pair<int, int>> notes;
        std::vector<std::pair<int, int>> flags;
        std::vector<int> values;  // the chosen value's text, then the memory in use's
        bool code_asked;
    };
    const Step steps[] = {
        {"phone, code state 0: changed at once", MSELECT_ITEM_PHONE, {0, 0x02, 0}, 5, {{0, 2380}}, kOtherFlags,
         {1501, 1501}, false},
        {"both, code state 1, phone in use: read again, changed at once", MSELECT_ITEM_BOTH, {0, 0x02, 1}, 21,
         {{0, 937}}, kOtherFlags, {938, 938}, false},
        {"SIM card, code state 1: never the code", MSELECT_ITEM_SIM, {0, 0x02, 1}, 6, {{0, 2531}}, kSimFlags,
         {1452, 1452}, false},
        {"phone, code state 2, SIM in use: no code", MSELECT_ITEM_PHONE, {0, 0x02, 2}, 5, {{0, 2380}}, kOtherFlags,
         {1501, 1501}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g_code_state = s.code_state;
        Clear();
        Select(s.choice);
        ASSERT_TRUE(SettleUntil([] { return State() == MSELECT_IDLE; }));
        EXPECT_EQ(ServerMemory(), s.memory);
        EXPECT_EQ(Got(kSecurity, 0x01), (std::vector<Bytes>{{0, 0x01, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
        EXPECT_EQ(Got(kSecurity, 0x0A).empty(), !s.code_asked);
        EXPECT_EQ(Notes(), s.notes);
        // After a read again the flags come twice.
        auto flags = Flags();
        if (flags.size() == 4) flags.erase(flags.begin(), flags.begin() + 2);
        EXPECT_EQ(flags, s.flags);
        EXPECT_EQ(Values(), s.values);
        EXPECT_EQ(Marked(), (std::vector<int>{s.choice}));
        InUi([&] {
            EXPECT_EQ(App()->memory_in_use, s.choice);
            EXPECT_EQ(App()->code_get_request, nullptr) << "the records released";
            EXPECT_EQ(App()->code_state_request, nullptr);
            EXPECT_EQ(App()->code_state_reply, nullptr);
        });
    }

    // Leaving the SIM card with code state 1: the warning, then the code;
    // its entry changes the memory.
    g_code_state = {0, 0x02, 0};
    Select(MSELECT_ITEM_SIM);
    ASSERT_EQ(ServerMemory(), 6);
    struct CodeCase {
        const char* what;
        OocWord end_a, end_b;  // the warning's end
        Bytes code_get;        // the security server's answer
        // Expected.
        bool code_asked;
        std::uint8_t memory;
        bool menu_closed;  // menu message 0x06
    };
    const CodeCase codes[] = {
        {"warning left with exit (first value)", 1, 2, {}, false, 6, false},
        {"warning left with exit (second value)", 2, 1, {}, false, 6, false},
        {"code not given, reason 8", 2, 2, {0, 0x0C, 8}, true, 6, false},
        {"code not given, left with exit (15)", 2, 2, {0, 0x0C, 15}, true, 6, true},
        {"code given", 2, 2, {0, 0x0B}, true, 5, false},
    };
    for (const CodeCase& c : codes) {
        SCOPED_TRACE(c.what);
        g_code_state = {0, 0x02, 1};
        g_code_get = {};
        Clear();
        Select(MSELECT_ITEM_PHONE);
        ASSERT_EQ(State(), MSELECT_NOTE);
        EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{1, MSELECT_TXT_LEAVE_SIM}}));
        EXPECT_TRUE(Got(kSecurity, 0x0A).empty()) << "not before the warning's end";
        g_code_get = c.code_get;
        if (c.code_asked) {
            // The code request's answer waits for the test: the blank panel first.
            g_code_get = {};
            NoteEnds(c.end_a, c.end_b);
            ASSERT_EQ(State(), MSELECT_CODE_ENTRY);
            EXPECT_EQ(Got(kSecurity, 0x0A), (std::vector<Bytes>{{0, 0x0A, 1, 0}}));
            InUi([] { EXPECT_NE(App()->g.panel_state, SM_PANEL_NONE) << "the blank panel"; });
            InUi([&] { rec::SendFrom(rec::Object(kSecurity), CFRAME_RES_SECURITY, MSELECT_OBJECT, c.code_get); });
            Settle();
        } else {
            NoteEnds(c.end_a, c.end_b);
            EXPECT_TRUE(Got(kSecurity, 0x0A).empty());
        }
        ASSERT_TRUE(SettleUntil([] { return State() == MSELECT_IDLE; }));
        EXPECT_EQ(ServerMemory(), c.memory);
        EXPECT_EQ(Got(kMenu, 0x06).size(), c.menu_closed ? 1u : 0u);
        InUi([] {
            EXPECT_EQ(App()->code_get_request, nullptr);
            EXPECT_EQ(App()->g.stack->depth, 0);
        });
        ASSERT_TRUE(SettleUntil([] {
            std::uint8_t p = 0xFF;
            InUi([&] { p = App()->g.panel_state; });
            return p == SM_PANEL_NONE;
        })) << "no panel left";
    }

    // A factory reset of the phonebook's settings reads the memory again.
    struct Reset {
        std::uint8_t kind;
        bool read;
    };
    for (const Reset r : {Reset{1, true}, Reset{0xFF, true}, Reset{0, false}, Reset{2, false}}) {
        SCOPED_TRACE(r.kind);
        Clear();
        FactoryReset(r.kind);
        EXPECT_EQ(State(), MSELECT_IDLE);
        EXPECT_EQ(Marked().size(), r.read ? 1u : 0u);
        EXPECT_EQ(Values().size(), r.read ? 1u : 0u);
        EXPECT_EQ(Flags().size(), r.read ? 2u : 0u);
    }
    // A failed code state request leaves everything as it was.
    g_code_state = {0, 0x03};
    Clear();
    Select(MSELECT_ITEM_BOTH);
    EXPECT_EQ(State(), MSELECT_IDLE);
    EXPECT_EQ(ServerMemory(), 5);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(Got(kMenu, MENU_REQ_ITEM_VALUE).empty());
    InUi([] { EXPECT_EQ(App()->code_state_request, nullptr); });
}
TEST(Mselect, OnThePhonebookServer) { dialog_test::Run(OnThePhonebookServer); }

// The start-up read by the memory code, and a selection before it has
// ended ignored.
void StartUp() {
    struct Case {
        int memory;
        std::uint16_t item;
        std::vector<std::pair<int, int>> flags;
        int value;
    };
    const Case cases[] = {
        {6, MSELECT_ITEM_SIM, kSimFlags, 1452},  {5, MSELECT_ITEM_PHONE, kOtherFlags, 1501},
        {21, MSELECT_ITEM_BOTH, kOtherFlags, 938}, {7, MSELECT_ITEM_PHONE, kOtherFlags, 1501},
        {0, MSELECT_ITEM_PHONE, kOtherFlags, 1501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        g_pb_memory = c.memory;
        Phone(false);
        // Property 21 in the 4-byte header of 0x21, without sub-blocks.
        EXPECT_EQ(Got(kPhonebook, 0x21), (std::vector<Bytes>{{0, 0x21, MSELECT_PROPERTY, 0}}));
        EXPECT_EQ(Flags(), c.flags);
        EXPECT_EQ(Values(), (std::vector<int>{c.value}));
        EXPECT_EQ(Marked(), (std::vector<int>{c.item}));
    }
    // No answer yet: a selection is ignored.
    g_pb_memory = -1;
    Phone(false, false);
    InUi([] { ooc_send0(App(), CL_START); });
    Settle();
    EXPECT_EQ(State(), MSELECT_READING);
    Select(MSELECT_ITEM_PHONE);
    EXPECT_TRUE(Got(kSecurity, 0x01).empty());
    EXPECT_EQ(State(), MSELECT_READING);
    // Nor an item the menu does not have.
    g_pb_memory = 5;
    Phone(false);
    Clear();
    Select(803);
    EXPECT_TRUE(Got(kSecurity, 0x01).empty());
}
TEST(Mselect, StartUpByTheMemoryCode) { dialog_test::Run(StartUp); }

// A change the phonebook refuses: the failure note (C 928), and the menu
// as the memory in use still is (the SIM card: its items withdrawn, its
// text, its item marked).
void RefusedChange() {
    struct Case {
        const char* what;
        int in_use;
        std::uint16_t choice;
        std::uint8_t status;
        // Expected.
        std::vector<std::pair<int, int>> notes;
        std::vector<std::pair<int, int>> flags;
        std::vector<int> values;
        std::uint16_t marked;
    };
    const Case cases[] = {
        {"SIM in use, phone refused (37)", 6, MSELECT_ITEM_PHONE, 37, {{2, 928}}, kSimFlags, {1501, 1452},
         MSELECT_ITEM_SIM},
        {"phone in use, SIM refused (35)", 5, MSELECT_ITEM_SIM, 35, {{2, 928}}, kOtherFlags, {1452, 1501},
         MSELECT_ITEM_PHONE},
        {"both in use, phone refused (61)", 21, MSELECT_ITEM_PHONE, 61, {{2, 928}}, kOtherFlags, {1501, 938},
         MSELECT_ITEM_BOTH},
        {"phone in use, both accepted", 5, MSELECT_ITEM_BOTH, 0, {{0, 937}}, kOtherFlags, {938, 938},
         MSELECT_ITEM_BOTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pb_memory = c.in_use;
        g_pb_set_status = c.status;
        g_code_state = {0, 0x02, 0};
        Phone(false);
        Clear();
        Select(c.choice);
        ASSERT_TRUE(SettleUntil([] { return State() == MSELECT_IDLE; }));
        EXPECT_EQ(PbSets(), (std::vector<int>{c.choice == MSELECT_ITEM_SIM    ? 6
                                              : c.choice == MSELECT_ITEM_BOTH ? 21
                                                                              : 5}));
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(Flags(), c.flags);
        EXPECT_EQ(Values(), c.values);
        EXPECT_EQ(Marked(), (std::vector<int>{c.marked}));
        InUi([&] { EXPECT_EQ(App()->memory_in_use, c.marked); });
    }
    g_pb_set_status = 0;
}
TEST(Mselect, ARefusedChangeShowsTheFailureAndTheMemoryAsItIs) { dialog_test::Run(RefusedChange); }

// The fuzz entry over a fixed series of replies, broken ones among them:
// nothing read of them is left behind.
TEST(Mselect, FuzzEntryReplay) {
    dialog_test::Run([] {
        Settle();
        const unsigned blocks = LiveBlocks();
        InUi([] {
            const Bytes get = PbReply(0x22, MSELECT_PROPERTY, 6);
            const Bytes set = PbReply(0x20, 15, 37);
            const std::vector<Bytes> inputs = {
                {}, {0}, {1}, {2}, {0, 0, 0x22}, {1, 0, 0x20, 0, 0}, {2, 0, 3, 14, 0, 2}, {2, 0, 3, 14, 1},
                {2, 0, 3}, {0, 0, 0x22, 0, 1, 21, 0, 0xFF, 0xFF}, {1, 0, 0x20, 0, 1, 15, 0, 0x40, 0},
            };
            for (const Bytes& b : inputs) mselect_fuzz_one(b.data(), b.size());
            Bytes g = {0};
            g.insert(g.end(), get.begin(), get.end());
            mselect_fuzz_one(g.data(), g.size());
            Bytes s = {1};
            s.insert(s.end(), set.begin(), set.end());
            mselect_fuzz_one(s.data(), s.size());
            // The readers themselves.
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(get.size()));
            std::memcpy(m, get.data(), get.size());
            EXPECT_EQ(mselect_reply_memory(m), 6);
            CM_KMFMes_Free(m);
            m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(set.size()));
            std::memcpy(m, set.data(), set.size());
            EXPECT_EQ(mselect_reply_status(m), 37);
            CM_KMFMes_Free(m);
            m = CM_KMFMes_Alloc(2);
            m[0] = 0, m[1] = 0x20;
            EXPECT_EQ(mselect_reply_status(m), 0xFF) << "too short for its header";
            CM_KMFMes_Free(m);
        });
        Settle();
        EXPECT_EQ(LiveBlocks(), blocks);
    });
}

}  // namespace
}  // namespace mselect_test
