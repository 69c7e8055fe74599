// The phonebook browser's paths beside the list itself, on a running UI task
// with the phonebook server in its own task on a fresh permanent memory:
//  - the call key from the accessory (0x1C26) and the call server's count
//    of calls (0x20 -> 0x21), also while a list read is out;
//  - the refresh on the phonebook's change indications: 0x033B (the
//    server's new order) keeps the highlighted entry in its row, 0x031B (a call list written) refreshes the memory
//    list of that list and reopens it at its top;
//  - the search field's editing sub-mode (notification 181);
//  - the find variant (0x9872), directly and through the find delegate's
//    short start.
// The browser's requests and panel commands are recorded on their way out
// (its seams, forwarding to the real ones); a test object plays the call
// server (resource 1) and another the accessory server's indication
// (resource 0x1C).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "gen_app.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mfind.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_types.h"

namespace mbr_paths {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kCallObject = 0x46;       // the call server's object, resource 1
constexpr std::uint16_t kAccessoryObject = 0x1F;  // the accessory server's object, resource 0x1C

// ---- What the browser sends, recorded on its way out ----

// A phonebook read request, parsed: header and sub-blocks.
struct ReadReq {
    Bytes header;
    std::vector<Bytes> blocks;
};
struct Sent {
    std::uint8_t resource;
    Bytes bytes;
    ReadReq read;  // a phonebook read request's parts
};
struct Command {
    std::uint16_t code;
    OocWord a, b;
    UI_EVENT_REC injected;  // command 174: the event record as it was sent
};
std::vector<Sent> g_sent;
std::vector<Command> g_commands;

int RecordSend(std::uint8_t resource, void* app, std::uint8_t* msg) {
    Sent out{resource, Bytes(msg, msg + kmf_payload_available(msg)), {}};
    if (resource == CFRAME_RES_PHONEBOOK && out.bytes.size() >= 2 && out.bytes[1] == PB_READ_REQ) {
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(msg, &n) && n) {
            out.read.header.assign(n->header, n->header + 16);
            for (kmf_sb_node* b = n->first; b; b = b->next) {
                const std::uint8_t* p = kmf_sb_bytes(b);
                out.read.blocks.emplace_back(p, p + kmf_sb_table_size(p[0]));
            }
        }
        if (n) kmf_msg_node_free(n);
    }
    g_sent.push_back(out);
    return CM_ComMgr_SendToResource(resource, app, msg);
}
void RecordCommand(void* app, std::uint16_t code, OocWord a, OocWord b, OocWord c, bool direct) {
    Command k{code, a, b, {}};
    if (code == MBR_CMD_INJECT && b) k.injected = *ooc_as<UI_EVENT_REC>(b);
    g_commands.push_back(k);
    if (direct) PanelApp_SendPanelCommand(app, code, a, b, c);
    else ooc_send(app, PANELAPP_COMMAND, code, a, b);
}
void RealFinish(GenApp* g, MbrResult* r) { GenApp_Finish(g, MBR_RESULT, ooc_ptr(r)); }
const MbrSeams kRecording = {RecordSend, RecordCommand, RealFinish};

void ClearSent() {
    InUi([] {
        g_sent.clear();
        g_commands.clear();
    });
}
// The phonebook read requests sent so far.
std::vector<ReadReq> Reads() {
    std::vector<ReadReq> out;
    InUi([&] {
        for (const Sent& s : g_sent)
            if (!s.read.header.empty()) out.push_back(s.read);
    });
    return out;
}
std::vector<Sent> SentTo(std::uint8_t resource) {
    std::vector<Sent> out;
    InUi([&] {
        for (const Sent& s : g_sent)
            if (s.resource == resource) out.push_back(s);
    });
    return out;
}
std::vector<Command> Commands(std::uint16_t code) {
    std::vector<Command> out;
    InUi([&] {
        for (const Command& c : g_commands)
            if (c.code == code) out.push_back(c);
    });
    return out;
}
const Bytes* Block(const ReadReq& r, std::uint8_t id) {
    for (const Bytes& b : r.blocks)
        if (!b.empty() && b[0] == id) return &b;
    return nullptr;
}
std::u16string BlockText(const Bytes& b) {
    std::u16string s;
    for (std::size_t i = 6; i + 1 < b.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

// ---- The call server and the accessory ----

struct Peer {
    ConnLayer cl;
    std::uint8_t resource;
};
Peer g_call, g_accessory;
std::uint8_t g_calls = 0;         // the count the call server answers
bool g_hold_calls = false;        // answers kept until ReleaseCalls
std::deque<std::pair<void*, std::uint8_t>> g_held;  // (sender, transaction)
unsigned g_call_requests = 0;

void AnswerCalls(void* sender, std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = tid, m[1] = 0x21, m[2] = g_calls, m[3] = 0;
    ConnLayer_SendWithResource(sender, &g_call, CFRAME_RES_CALL, m);
}
OocWord CallIn(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord) {
    auto* p = ooc_as<std::uint8_t>(payload);
    const bool status = kmf_payload_available(p) >= 2 && p[1] == 0x20;
    const std::uint8_t tid = p[0];
    CM_KMFMes_Free(p);
    if (!status) return 0;
    ++g_call_requests;
    if (g_hold_calls) g_held.push_back({ooc_as<void>(sender), tid});
    else AnswerCalls(ooc_as<void>(sender), tid);
    return 0;
}
OocWord PeerIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(payload));
    return 0;
}
const OocEvent kCallEvents[] = {{CL_MESSAGE_IN, CallIn}, {0, nullptr}};
const OocClass kCallClass = {&kCallClass, &ConnLayer_Class, kCallEvents, 1, sizeof(Peer), "CallServerForBrowser"};
const OocEvent kPeerEvents[] = {{CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 1, sizeof(Peer), "AccessoryForBrowser"};

void PeersUp() {
    InUi([] {
        g_calls = 0, g_hold_calls = false, g_held.clear(), g_call_requests = 0;
        g_call = Peer{ConnLayer{&kCallClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, CFRAME_RES_CALL};
        ASSERT_NE(CM_ComMgr_Register(&g_call, kCallObject, CFRAME_RES_CALL), 0);
        CM_ComMgr_SetReady(&g_call);
        g_accessory = Peer{ConnLayer{&kPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, CFRAME_RES_ACCESSORY};
        ASSERT_NE(CM_ComMgr_Register(&g_accessory, kAccessoryObject, CFRAME_RES_ACCESSORY), 0);
        CM_ComMgr_SetReady(&g_accessory);
    });
}
std::uint8_t* CarkitStatus(std::uint8_t bits) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = 0, m[1] = 0x26, m[2] = bits, m[3] = 0;
    return m;
}
// The accessory's indication as the accessory server sends it.
void Accessory(std::uint8_t bits) {
    static std::uint8_t s_bits;
    s_bits = bits;
    InUi([] { CM_ComMgr_SendInd(&g_accessory, CarkitStatus(s_bits)); });
}
void ReleaseCalls() {
    InUi([] {
        g_hold_calls = false;
        while (!g_held.empty()) {
            AnswerCalls(g_held.front().first, g_held.front().second);
            g_held.pop_front();
        }
    });
}

// ---- The phone ----

void Up() {
    mbr_set_chunk_probe(nullptr);
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        g_sent.clear();
        g_commands.clear();
        mbr_set_seams(&kRecording);
    });
    pb_test_phone::Up();
    PeersUp();
}
void Down() { mbr_set_seams(nullptr); }
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body, Down, kSettingsObject); }

using pb_test_phone::Entry;
using pb_test_phone::Write;

// ---- A client of the phonebook's for what the writer does not send ----

struct Client {
    ConnLayer cl;
};
Client g_client;
unsigned g_answers = 0;
int g_last_status = 0;
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord) {
    auto* p = ooc_as<std::uint8_t>(payload);
    g_last_status = 0;
    kmf_msg_node* a = nullptr;
    if (kmf_msg_parse(p, &a) && a)
        if (kmf_sb_node* s = kmf_sb_find(a, PB_SB_STATUS, nullptr)) g_last_status = kmf_sb_bytes(s)[4];
    if (a) kmf_msg_node_free(a);
    CM_KMFMes_Free(p);
    ++g_answers;
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "BrowserPathsClient"};
void ClientUp() {
    InUi([] {
        g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0, 0), 0);
        CM_ComMgr_SetReady(&g_client);
    });
}
// Sends the built request and waits for its answer; the answer's status
// sub-block's status (0 without one).
int Ask(kmf_msg_node* n) {
    static std::uint8_t* s_m;
    s_m = nullptr;
    EXPECT_TRUE(kmf_msg_build(n, &s_m));
    kmf_msg_node_free(n);
    const unsigned before = g_answers;
    InUi([] { CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_client, s_m); });
    EXPECT_TRUE(SettleUntil([&] { return g_answers > before; }, 40)) << "no answer";
    int status = 0;
    InUi([&] { status = g_last_status; });
    return status;
}
// An entry with a caller group (field 30) written to the phone memory.
void WriteInGroup(const char16_t* name, const char16_t* number, std::uint8_t group) {
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[4] = 2, h[5] = PB_MEM_PHONE;
    const std::uint16_t any = 0xFFFF;
    std::memcpy(h + 6, &any, 2);
    pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name), seq, 0x80);
    pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(number), 1, seq, 0x80);
    kmf_sb_node* g = kmf_sb_new(30);
    kmf_sb_bytes(g)[4] = 0x80;
    kmf_sb_bytes(g)[5] = group;
    kmf_sb_seq_append(seq, g);
    kmf_sb_append(n, seq);
    EXPECT_EQ(Ask(n), 0) << "written";
}

// ---- The browser ----

mbrApplication* g_mbr = nullptr;
MbrResult g_result{};
bool g_reported = false, g_had_entry = false;
std::u16string g_entry_name;
std::uint8_t g_entry_group = 0;
void WatchResult() {
    g_reported = false;
    g_result = MbrResult{};
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MBR_RESULT) return;
        g_reported = true;
        auto* res = ooc_as<MbrResult>(r.a1);
        g_result = *res;
        g_result.entry = nullptr, g_result.position = nullptr;
        g_entry_name.clear();
        g_entry_group = 0;
        g_had_entry = res->entry != nullptr;
        if (res->entry) {
            if (kmf_sb_node* nm = kmf_sb_seq_find(res->entry, 7))
                g_entry_name = reinterpret_cast<const char16_t*>(kmf_sb_bytes(nm) + 6);
            if (kmf_sb_node* gr = kmf_sb_seq_find(res->entry, 30)) g_entry_group = kmf_sb_bytes(gr)[5];
            kmf_sb_seq_free(res->entry);
        }
        if (res->position) os_block_dealloc(res->position);
        os_block_dealloc(res);
    });
}

MbrListStart g_list{};
MbrListStart ListStart(std::uint32_t view, std::uint32_t order = 1) {
    MbrListStart s{};
    s.memory = PB_MEM_PHONE;
    s.view = view;
    s.order = order;
    s.key4_allowed = 1;
    s.return_entry = 1;
    return s;
}
void Start(const MbrListStart& s, std::uint16_t initial_key = 0) {
    g_list = s;
    WatchResult();
    InUi([&] {
        g_mbr = static_cast<mbrApplication*>(mbrApplication_create(0, Caller()));
        ASSERT_NE(g_mbr, nullptr);
        ooc_send(g_mbr, MBR_START_LIST, ooc_ptr(&g_list), 0, initial_key);
    });
}
template <class S>
void StartWith(std::uint16_t event, S* record) {
    static std::uint16_t s_event;
    static void* s_record;
    s_event = event, s_record = record;
    WatchResult();
    InUi([] {
        g_mbr = static_cast<mbrApplication*>(mbrApplication_create(0, Caller()));
        ASSERT_NE(g_mbr, nullptr);
        ooc_send1(g_mbr, s_event, ooc_ptr(s_record));
    });
}

bool Idle() {
    bool idle = false;
    InUi([&] { idle = mbr_exists() && g_mbr->g.state == MBR_S_IDLE && !g_mbr->busy && g_mbr->panel_ready; });
    return idle;
}
std::string Shown() {
    std::string out;
    InUi([&] {
        if (!mbr_exists()) return void(out = "no browser");
        out = "state " + std::to_string(g_mbr->g.state) + " busy " + std::to_string(g_mbr->busy) + " ready " +
              std::to_string(g_mbr->panel_ready) + " count " + std::to_string(g_mbr->count) + " highlight " +
              std::to_string(g_mbr->highlight);
    });
    return out + (g_reported ? " reported kind " + std::to_string(g_result.kind) + " failed " +
                                   std::to_string(g_result.failed) + " error " + std::to_string(g_result.error)
                             : "");
}
#define WAIT_IDLE(what) ASSERT_TRUE(SettleUntil(Idle, 40)) << what << ": " << Shown()
#define WAIT_REPORTED(what) ASSERT_TRUE(SettleUntil([] { return g_reported; }, 40)) << what << ": " << Shown()
#define WAIT_GONE() ASSERT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40))

void Notify(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    InUi([&] { ooc_send(g_mbr, PANELAPP_NOTIFIED, code, a, b); });
}
void Cancel() {
    InUi([] { ooc_send0(g_mbr, MBR_CANCEL); });
}
std::u16string RowName(unsigned row) {
    std::u16string s;
    InUi([&] { s = reinterpret_cast<const char16_t*>(g_mbr->rows[row].name); });
    return s;
}
std::u16string Highlighted() {
    unsigned h = 0;
    InUi([&] { h = g_mbr->highlight; });
    return RowName(h);
}
template <class T>
T Field(T mbrApplication::*f) {
    T v{};
    InUi([&] {
        if (mbr_exists()) v = g_mbr->*f;
    });
    return v;
}

std::vector<Entry> Named(std::initializer_list<const char16_t*> names) {
    std::vector<Entry> out;
    unsigned i = 0;
    for (const char16_t* n : names) out.push_back({n, u"0401" + std::u16string(1, static_cast<char16_t>(u'0' + i++ % 10))});
    return out;
}

// ---- The call key ----

// The accessory's indication asks the call server for its calls unless
// both bits 0x40 and 0x20 of its byte 2 are set; with no call the browser
// takes it as key 4 (kind 3, the highlighted entry read whole), with a call
// or without key4_allowed nothing ends. The call key of the panel (192)
// ends with kind 3 without asking.
void CallKey() {
    Write(Named({u"Ann", u"Bob", u"Cat"}));
    const struct {
        std::uint8_t bits, calls, key4;
        bool asks, ends;
    } cases[] = {
        {0x00, 0, 1, true, true},  {0x40, 0, 1, true, true},   {0x20, 0, 1, true, true},
        {0x60, 0, 1, false, false}, {0xE0, 0, 1, false, false}, {0x00, 1, 1, true, false},
        {0x00, 2, 1, true, false},  {0x00, 0, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << int(c.bits) << " calls " << int(c.calls) << " key4 " << int(c.key4));
        auto s = ListStart(1);
        s.key4_allowed = c.key4;
        Start(s);
        WAIT_IDLE("list");
        Notify(MBR_NTF_DOWN);
        WAIT_IDLE("on Bob");
        ClearSent();
        static std::uint8_t s_calls;
        s_calls = c.calls;
        InUi([] { g_calls = s_calls, g_call_requests = 0; });
        Accessory(c.bits);
        if (c.ends) {
            WAIT_REPORTED("the call key");
            EXPECT_EQ(g_result.kind, 3);
            EXPECT_EQ(g_result.failed, 0u);
            EXPECT_TRUE(g_had_entry);
            EXPECT_EQ(g_entry_name, u"Bob");
        } else {
            // Whatever it asks is answered before the browser is idle again.
            if (c.asks) {
                ASSERT_TRUE(SettleUntil([] {
                    unsigned n = 0;
                    InUi([&] { n = g_call_requests; });
                    return n >= 1;
                }, 40));
            }
            ASSERT_TRUE(SettleUntil([&] { return Idle() && Field(&mbrApplication::g).state == MBR_S_IDLE; }, 40));
            Settle();
            EXPECT_FALSE(g_reported);
            EXPECT_EQ(Highlighted(), u"Bob");
        }
        const auto asked = SentTo(CFRAME_RES_CALL);
        if (c.asks) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].bytes.size(), 2u);
            EXPECT_EQ(asked[0].bytes[1], 0x20);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        if (!g_reported) Cancel();
        WAIT_REPORTED("ended");
        WAIT_GONE();
    }
    // The panel's call key: kind 3 at once, the call server not asked.
    Start(ListStart(1));
    WAIT_IDLE("list");
    ClearSent();
    Notify(MBR_NTF_CALL);
    WAIT_REPORTED("call key");
    EXPECT_EQ(g_result.kind, 3);
    EXPECT_EQ(g_entry_name, u"Ann");
    EXPECT_TRUE(SentTo(CFRAME_RES_CALL).empty());
}
TEST(MbrBrowserPaths, CallKey) { OnPhone(CallKey); }

// The accessory's call key while a list read is out (an edge read past the
// last row, a letter jump) or while the item view is shown: the read's
// reply, the panel's row request and the item view's close are still taken
// while the call server is asked (the browser ends with the entry the read
// brought); asked while idle, keys pressed before the call server answers
// wait in the queue.
void CallKeyDuringRead() {
    Write(Named({u"Ann", u"Bob", u"Cat", u"Dov", u"Eli", u"Fin", u"Gus"}));
    Start(ListStart(1));
    WAIT_IDLE("list");
    for (int i = 0; i < 4; ++i) Notify(MBR_NTF_DOWN);
    WAIT_IDLE("at the last row");
    EXPECT_EQ(Highlighted(), u"Eli");
    InUi([] { g_hold_calls = true, g_calls = 0; });
    std::uint8_t state = 0;
    InUi([&] {
        ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_DOWN, 0, 0);
        state = g_mbr->g.state;
        // The indication as the comm manager hands it over.
        std::uint8_t* m = CarkitStatus(0);
        ooc_send(g_mbr, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_ACCESSORY, 0x26));
    });
    EXPECT_EQ(state, MBR_S_EDGE);
    // The edge read is done although the call server has not answered.
    WAIT_IDLE("the edge read's reply taken while the call server is asked");
    EXPECT_EQ(Highlighted(), u"Fin");
    EXPECT_FALSE(g_reported);
    ReleaseCalls();
    WAIT_REPORTED("the call key once the call server answered");
    EXPECT_EQ(g_result.kind, 3);
    EXPECT_EQ(g_entry_name, u"Fin");
    WAIT_GONE();

    // While the list panel is being filled (it waits for the panel's row
    // request).
    Start(ListStart(1));
    WAIT_IDLE("list");
    InUi([] { g_hold_calls = true, g_calls = 0; });
    InUi([&] {
        ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_STAR, 0, 0);  // a letter jump: a read, then a refresh
        std::uint8_t* m = CarkitStatus(0);
        ooc_send(g_mbr, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_ACCESSORY, 0x26));
    });
    WAIT_IDLE("the jump done while the call server is asked");
    EXPECT_EQ(Highlighted(), u"Bob");
    ReleaseCalls();
    WAIT_REPORTED("the call key");
    EXPECT_EQ(g_result.kind, 3);
    EXPECT_EQ(g_entry_name, u"Bob");
    WAIT_GONE();

    // While the item view is shown: its close is still taken, and the call
    // key then ends the browser on the viewed entry.
    Start(ListStart(1));
    WAIT_IDLE("list");
    Notify(MBR_NTF_DOWN);
    WAIT_IDLE("on Bob");
    Notify(MBR_NTF_HASH);
    static void* s_view = nullptr;
    InUi([] { s_view = g_mbr->item_view; });
    ASSERT_NE(s_view, nullptr);
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] { open = mbr_exists() && g_mbr->item_view && PanelOf(g_mbr->item_view); });
        return open;
    }, 40));
    InUi([] { g_hold_calls = true, g_calls = 0; });
    InUi([] {
        std::uint8_t* m = CarkitStatus(0);
        ooc_send(g_mbr, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_ACCESSORY, 0x26));
    });
    InUi([] { ooc_send(s_view, PANELAPP_NOTIFIED, PB_VIEW_ITEM_NTF_CLOSE, 0, 0); });
    WAIT_IDLE("the list again while the call server is asked");
    EXPECT_EQ(Field(&mbrApplication::item_view), nullptr);
    ReleaseCalls();
    WAIT_REPORTED("the call key");
    EXPECT_EQ(g_result.kind, 3);
    EXPECT_EQ(g_entry_name, u"Bob");
    WAIT_GONE();

    // Asked while idle: the browser waits for the call server (state 4); a
    // key meanwhile is queued and taken before the answer's key 4.
    Start(ListStart(1));
    WAIT_IDLE("list");
    InUi([] { g_hold_calls = true, g_calls = 0; });
    Accessory(0);
    ASSERT_TRUE(SettleUntil([] { return Field(&mbrApplication::g).state == MBR_S_CALLS; }, 40)) << Shown();
    Notify(MBR_NTF_DOWN);
    EXPECT_EQ(Field(&mbrApplication::highlight), 0);
    ReleaseCalls();
    WAIT_REPORTED("the call key");
    EXPECT_EQ(g_result.kind, 3);
    EXPECT_EQ(g_entry_name, u"Bob");
}
TEST(MbrBrowserPaths, CallKeyDuringRead) { OnPhone(CallKeyDuringRead); }

// ---- The change indications ----

// The server's new order (0x3B, as it announces a re-sort): the list is read again around the highlighted entry, which
// keeps its row; while searching the search runs again from its first hit.
void RefreshOnReorder() {
    ClientUp();
    std::vector<Entry> entries = Named({u"Lou", u"Kim", u"Jon", u"Ivy", u"Hal", u"Gus", u"Fay", u"Eva", u"Dan",
                                        u"Cid", u"Bea", u"Ada"});
    Write(entries);
    std::vector<std::u16string> sorted;
    for (const Entry& e : entries) sorted.push_back(e.name);
    std::sort(sorted.begin(), sorted.end());
    Start(ListStart(1));
    WAIT_IDLE("list");
    for (int i = 0; i < 7; ++i) {
        Notify(MBR_NTF_DOWN);
        WAIT_IDLE("down");
    }
    EXPECT_EQ(Field(&mbrApplication::highlight), 4);
    EXPECT_EQ(Highlighted(), sorted[7]);
    // The server's announcement of a new order, as the comm manager hands
    // an indication of resource 3 over.
    auto reorder = [&] {
        ClearSent();
        InUi([] {
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            m[0] = 0, m[1] = PB_ORDER_CHANGED_IND, m[2] = 0, m[3] = 0;
            ooc_send(g_mbr, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(CFRAME_RES_PHONEBOOK, PB_ORDER_CHANGED_IND));
        });
        ASSERT_TRUE(SettleUntil([] { return !Reads().empty() && Idle(); }, 40)) << "no refresh: " << Shown();
    };
    reorder();
    const auto reads = Reads();
    ASSERT_FALSE(reads.empty());
    // The first read of the refresh: the highlighted entry itself, by its
    // memory and location.
    EXPECT_EQ(reads[0].header[2], 1);
    EXPECT_EQ(Field(&mbrApplication::highlight), 4);
    EXPECT_EQ(Highlighted(), sorted[7]);
    EXPECT_EQ(Field(&mbrApplication::count), 5);
    EXPECT_EQ(Field(&mbrApplication::wrap), 0);
    for (unsigned r = 0; r < 5; ++r) EXPECT_EQ(RowName(r), sorted[3 + r]) << r;
    // Moving on after the refresh reads on from the window's last row.
    Notify(MBR_NTF_DOWN);
    WAIT_IDLE("down after the refresh");
    EXPECT_EQ(Highlighted(), sorted[8]);

    // Searching: the refresh runs the search again (its first hit).
    Notify(MBR_NTF_SEARCH_TEXT, 0, ooc_ptr(u"G"));
    WAIT_IDLE("searched");
    EXPECT_EQ(Field(&mbrApplication::search_state), 2);
    EXPECT_EQ(Highlighted(), u"Gus");
    Notify(MBR_NTF_DOWN);
    WAIT_IDLE("down in the hits");
    reorder();
    const auto again = Reads();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0].header[2], 6) << "the search read";
    const Bytes* text = Block(again[0], 7);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(BlockText(*text), u"G");
    EXPECT_EQ(Field(&mbrApplication::highlight), 0);
    EXPECT_EQ(Highlighted(), u"Gus");
    Cancel();
    WAIT_REPORTED("cancelled");
}
TEST(MbrBrowserPaths, RefreshOnReorder) { OnPhone(RefreshOnReorder); }

// A call list's change (0x1B, its memory in sub-block 2) while the memory
// list of that list is shown: the list is read again; for call list 2 the
// start record's `changed` byte is set and the list reopens at its top
// with the new call there. A change of another memory, or in a browse of
// the phone memory, leaves the list alone.
void RefreshOnCallListChange() {
    Write({{u"Ann", u"0401"}}, PB_MEM_CALL_LOG_2);
    Write({{u"Bob", u"0402"}}, PB_MEM_CALL_LOG_2);
    Write({{u"Cat", u"0403"}}, PB_MEM_CALL_LOG_2);
    static MbrMemoryStart m{};
    m = MbrMemoryStart{};
    m.memory = PB_MEM_CALL_LOG_2;
    m.start_location = -1;
    StartWith(MBR_START_MEMORY, &m);
    WAIT_IDLE("call list 2");
    EXPECT_EQ(Field(&mbrApplication::view), 7u);
    const unsigned count = Field(&mbrApplication::count);
    ASSERT_EQ(count, 3u);
    const std::u16string top = RowName(0);
    Notify(MBR_NTF_DOWN);
    WAIT_IDLE("down");
    EXPECT_EQ(Field(&mbrApplication::highlight), 1);

    // Another call list changes: nothing read.
    ClearSent();
    Write({{u"Dov", u"0404"}}, PB_MEM_CALL_LOG_1);
    Settle();
    Settle();
    EXPECT_TRUE(Reads().empty());
    EXPECT_EQ(m.changed, 0);

    // This one changes: read again from the top, the new call first.
    Write({{u"Eli", u"0405"}}, PB_MEM_CALL_LOG_2);
    ASSERT_TRUE(SettleUntil([] { return !Reads().empty() && Idle(); }, 40)) << Shown();
    EXPECT_EQ(m.changed, 1);
    EXPECT_EQ(Field(&mbrApplication::highlight), 0);
    EXPECT_EQ(Field(&mbrApplication::count), 4);
    EXPECT_EQ(RowName(0), u"Eli");
    EXPECT_EQ(RowName(1), top);
    Cancel();
    WAIT_REPORTED("cancelled");
    WAIT_GONE();

    // A browse of the phone memory ignores 0x1B.
    Write(Named({u"Ann", u"Bob"}));
    Start(ListStart(1));
    WAIT_IDLE("phone memory");
    ClearSent();
    Write({{u"Fin", u"0406"}}, PB_MEM_CALL_LOG_2);
    Settle();
    Settle();
    EXPECT_TRUE(Reads().empty());
    Cancel();
    WAIT_REPORTED("cancelled");
}
TEST(MbrBrowserPaths, RefreshOnCallListChange) { OnPhone(RefreshOnCallListChange); }

// ---- The editing sub-mode ----

std::vector<std::uint16_t> Injected() {
    std::vector<std::uint16_t> out;
    for (const Command& c : Commands(MBR_CMD_INJECT)) out.push_back(c.injected.code);
    return out;
}

// Notification 181 with 23 or 0x34 puts the search field into its editing
// sub-mode: up, down and key 7 go to the field as keys 0x32, 0x38 and 0x35
// (a press each), the search text is only kept, the ending and list keys
// do nothing; back still ends (kind 4). A further 181 leaves the sub-mode
// and searches the kept text in the order of its search type (0x2A and
// 0x2B 7, 0x2C 8, any other mode, also an editing one, 2).
void EditingSubMode() {
    Write(Named({u"Ada", u"Bea", u"Ben", u"Cid"}));
    const struct {
        OocWord enter, leave;
        std::uint8_t order;
    } cases[] = {{23, 0x2A, 7}, {0x34, 0x2C, 8}, {23, 0x2B, 7}, {23, 23, 2}, {0x34, 0x11, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "enter " << c.enter << " leave " << c.leave);
        auto s = ListStart(1);
        s.flags = 2;  // the search field from the start
        Start(s);
        WAIT_IDLE("search list");
        EXPECT_EQ(Field(&mbrApplication::search_state), 1);
        Notify(MBR_NTF_SEARCH_TYPE, c.enter);
        EXPECT_EQ(Field(&mbrApplication::editing), 1u);
        ClearSent();
        Notify(MBR_NTF_DOWN);
        Notify(MBR_NTF_UP);
        Notify(MBR_NTF_KEY7);
        Notify(MBR_NTF_SELECT);
        Notify(MBR_NTF_CALL);
        Notify(MBR_NTF_HASH);
        Notify(MBR_NTF_STAR);
        Notify(MBR_NTF_SEARCH_TEXT, 0, ooc_ptr(u"Be"));
        WAIT_IDLE("editing");
        EXPECT_EQ(Injected(), (std::vector<std::uint16_t>{UI_KEY_PRESS | 0x38, UI_KEY_PRESS | 0x32, UI_KEY_PRESS | 0x35}));
        for (const Command& k : Commands(MBR_CMD_INJECT)) {
            EXPECT_EQ(k.injected.kind, UI_KIND_EVENT);
            EXPECT_EQ(k.injected.c, 3u);
        }
        EXPECT_TRUE(Reads().empty()) << "no search, no jump while editing";
        EXPECT_FALSE(g_reported);
        EXPECT_EQ(Field(&mbrApplication::item_view), nullptr);
        EXPECT_EQ(Field(&mbrApplication::highlight), 0);
        std::u16string kept;
        InUi([&] { kept = reinterpret_cast<const char16_t*>(g_mbr->search_text); });
        EXPECT_EQ(kept, u"Be");
        Notify(MBR_NTF_SEARCH_TYPE, c.leave);
        WAIT_IDLE("searched");
        EXPECT_EQ(Field(&mbrApplication::editing), 0u);
        const auto reads = Reads();
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads[0].header[2], 6);
        EXPECT_EQ(reads[0].header[3], c.order);
        const Bytes* text = Block(reads[0], 7);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(BlockText(*text), u"Be");
        EXPECT_EQ(Field(&mbrApplication::search_state), 2);
        // The match orders are the Chinese tables' (none here): only the
        // alphabetical one finds the Latin names.
        if (c.order == 2) EXPECT_EQ(Highlighted(), u"Bea") << Shown();
        // Back ends also from the sub-mode.
        Notify(MBR_NTF_SEARCH_TYPE, c.enter);
        EXPECT_EQ(Field(&mbrApplication::editing), 1u);
        Notify(MBR_NTF_BACK);
        WAIT_REPORTED("back while editing");
        EXPECT_EQ(g_result.kind, 4);
        WAIT_GONE();
    }
    // Other values only set the search type.
    auto s = ListStart(1);
    s.flags = 2;
    Start(s);
    WAIT_IDLE("search list");
    for (OocWord v : {0x2A, 0x2B, 0x2C, 22, 0x33, 0x35}) {
        Notify(MBR_NTF_SEARCH_TYPE, v);
        EXPECT_EQ(Field(&mbrApplication::editing), 0u) << v;
    }
    Cancel();
    WAIT_REPORTED("cancelled");
}
TEST(MbrBrowserPaths, EditingSubMode) { OnPhone(EditingSubMode); }

// ---- The find variant ----

// 0x9872: the list reads carry the group filter (sub-block 49: 1, the
// filter flag, the group), the existence check none, and the list holds the
// group's entries only; view 1 of the record
// is list view 3; key 5 chooses the highlighted entry, read whole.
// Reopened at a position whose entry fails the group test (its caller
// group is not the one browsed), the entry after it in the position is
// read instead.
void FindVariant() {
    ClientUp();
    WriteInGroup(u"Ann", u"0401", 2);
    WriteInGroup(u"Bob", u"0402", 3);
    WriteInGroup(u"Cat", u"0403", 2);
    static MbrFindStart f{};
    f = MbrFindStart{};
    f.memory = PB_MEM_PHONE;
    f.group = 2;
    f.view = 1;
    f.key4_allowed = 1;
    f.return_entry = 1;
    StartWith(MBR_START_FIND, &f);
    WAIT_IDLE("find list");
    EXPECT_EQ(Field(&mbrApplication::view), 3u);
    EXPECT_EQ(Field(&mbrApplication::variant), 1u);
    const auto reads = Reads();
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(Block(reads[0], 49), nullptr) << "the existence check";
    for (std::size_t i = 1; i < reads.size(); ++i) {
        const Bytes* filter = Block(reads[i], 49);
        ASSERT_NE(filter, nullptr) << "read " << i;
        EXPECT_EQ((*filter)[4], 1);
        EXPECT_EQ((*filter)[5], 0);
        std::uint32_t group = 0;
        std::memcpy(&group, filter->data() + 8, 4);
        EXPECT_EQ(group, 2u);
    }
    // The server's filter: the entries of group 2 only.
    ASSERT_EQ(Field(&mbrApplication::count), 2);
    EXPECT_EQ(RowName(0), u"Ann");
    EXPECT_EQ(RowName(1), u"Cat");
    Notify(MBR_NTF_SELECT);
    WAIT_REPORTED("chosen");
    EXPECT_EQ(g_result.kind, 0);
    EXPECT_EQ(g_result.failed, 0u);
    EXPECT_TRUE(g_had_entry);
    EXPECT_EQ(g_entry_name, u"Ann");
    EXPECT_EQ(g_entry_group, 2);
    WAIT_GONE();

    // With the filter flag the value travels in byte 5: the entries of the
    // other groups.
    f.filter_flag = 1;
    ClearSent();
    StartWith(MBR_START_FIND, &f);
    WAIT_IDLE("the other groups");
    for (const ReadReq& r : Reads())
        if (const Bytes* filter = Block(r, 49)) EXPECT_EQ((*filter)[5], 1);
    EXPECT_EQ(Field(&mbrApplication::count), 1);
    EXPECT_EQ(RowName(0), u"Bob");
    if (!g_reported) Cancel();
    WAIT_REPORTED("ended");
    WAIT_GONE();

    // Reopened at Bob (group 3) with Cat after it: Cat is read instead
    // (the locations as written: 1, 2, 3).
    f.filter_flag = 0;
    const std::int16_t bob = 2, cat = 3;
    InUi([&] {
        f.position = static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
        *f.position = MbrPosition{0, PB_MEM_PHONE, bob, 0, PB_MEM_PHONE, cat, 0};
    });
    ClearSent();
    StartWith(MBR_START_FIND, &f);
    WAIT_IDLE("reopened");
    const auto reopen = Reads();
    ASSERT_GE(reopen.size(), 3u);
    auto location = [](const ReadReq& r) {
        std::int16_t l = 0;
        std::memcpy(&l, r.header.data() + 12, 2);
        return l;
    };
    EXPECT_EQ(reopen[1].header[2], 1);
    EXPECT_EQ(location(reopen[1]), bob);
    EXPECT_EQ(reopen[2].header[2], 1);
    EXPECT_EQ(location(reopen[2]), cat);
    EXPECT_EQ(Highlighted(), u"Cat");
    f.position = nullptr;
    Notify(MBR_NTF_BACK);
    WAIT_REPORTED("back");
    EXPECT_EQ(g_result.kind, 4);
}
TEST(MbrBrowserPaths, FindVariant) { OnPhone(FindVariant); }

// The find delegate's short start (0x9881) runs the browser's find variant
// with the record's group and title; leaving the browser with the clear
// key reports result 1 (MfindResult) to the starter.
void FindDelegateShortStart() {
    ClientUp();
    WriteInGroup(u"Ann", u"0401", 4);
    WriteInGroup(u"Bob", u"0402", 4);
    // The delegate browses the memory in use: the phone memory.
    kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
    kmf_sb_bytes(sb)[4] = PB_MEM_PHONE;
    kmf_sb_append(n, sb);
    EXPECT_EQ(Ask(n), 0) << "the memory in use set";
    static const ucs2_char kTitle[] = {'G', '4', 0};
    static MfindShortStart s{};
    s = MfindShortStart{1, 4, ooc_ptr(kTitle)};
    static MfindResult got{};
    static bool s_found = false;
    static mfindApplication* s_deleg = nullptr;
    s_found = false;
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MFIND_RESULT) return;
        auto* res = ooc_as<MfindResult>(r.a1);
        got = *res;
        os_block_dealloc(res);
        s_found = true;
    });
    ClearSent();
    InUi([] {
        s_deleg = static_cast<mfindApplication*>(mfindApplication_create(0, Caller()));
        ASSERT_NE(s_deleg, nullptr);
        ooc_send1(s_deleg, MFIND_START_SHORT, ooc_ptr(&s));
    });
    ASSERT_TRUE(SettleUntil([] {
        bool ok = false;
        InUi([&] {
            ok = mbr_exists() && s_deleg->browser;
            if (ok) g_mbr = static_cast<mbrApplication*>(s_deleg->browser);
        });
        return ok;
    }, 40));
    WAIT_IDLE("the delegate's browser");
    EXPECT_EQ(Field(&mbrApplication::variant), 1u);
    EXPECT_EQ(Field(&mbrApplication::group), 4);
    InUi([] { EXPECT_EQ(g_mbr->title_attrs[2], ooc_ptr(kTitle)); });
    const auto reads = Reads();
    ASSERT_GE(reads.size(), 2u);
    for (std::size_t i = 1; i < reads.size(); ++i) {
        const Bytes* filter = Block(reads[i], 49);
        ASSERT_NE(filter, nullptr) << i;
        EXPECT_EQ((*filter)[4], 1);
        std::uint32_t group = 0;
        std::memcpy(&group, filter->data() + 8, 4);
        EXPECT_EQ(group, 4u);
    }
    EXPECT_EQ(Highlighted(), u"Ann");
    Notify(MBR_NTF_CLEAR);
    ASSERT_TRUE(SettleUntil([] { return s_found; }, 40)) << Shown();
    EXPECT_EQ(got.code, MFIND_LEFT);
    ASSERT_TRUE(SettleUntil([] { return !mbr_exists() && !mfind_exists(); }, 40));
}
TEST(MbrBrowserPaths, FindDelegateShortStart) { OnPhone(FindDelegateShortStart); }

}  // namespace mbr_paths
