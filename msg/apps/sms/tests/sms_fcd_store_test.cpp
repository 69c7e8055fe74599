// The folder and message list on the real SMS memory server (in the UI
// task, over the file services of a fresh data folder): messages written
// into the inbox through the server, the list read from it, keys on the
// real list panel. Recorders stand in the SIM server's and the
// phonebook's places (the phonebook knows no one).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "gen_app.h"
#include "golden.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sim_msg.h"
#include "sms_fcd.h"
#include "sms_fcd_app.h"
#include "sms_mem_msg.h"
#include "sms_memory_server.h"
#include "sms_msg.h"
#include "sms_sim_memory.h"
#include "sms_store_records.h"
#include "sms_subblock.h"
#include "ui_scenario.h"
#include "wait_deleg.h"

namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSimObject = 0x32, kPhonebookObject = 0x45, kClientObject = 0x50;

std::u16string Str(const ucs2_char* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u""; }

struct Peer {
    ConnLayer cl;
    std::uint16_t object;
};
std::mutex g_lock;
std::vector<std::pair<std::uint16_t, Bytes>> g_got;  // (key or object, payload)
void* g_app = nullptr;

OocWord PeerIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    const std::uint16_t object = static_cast<Peer*>(o)->object;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({object == kClientObject ? static_cast<std::uint16_t>(a3) : object, b});
    }
    if (object == kPhonebookObject && g_app) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t none[4] = {0, 0x08, 1, 0};
        std::memcpy(m, none, 4);
        ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), 0x0308);
    }
    return 0;
}
const OocEvent kPeerEvents[] = {{CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 1, sizeof(Peer), "FcdStorePeer"};
Peer g_sim, g_phonebook, g_client;

void Register(Peer& p, std::uint16_t object, std::uint8_t resource) {
    p.cl = ConnLayer{&kPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    p.object = object;
    ASSERT_NE(CM_ComMgr_Register(&p, object, resource), 0);
    CM_ComMgr_SetReady(&p);
}

std::size_t GotCount(std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::size_t n = 0;
    for (auto& g : g_got) n += g.first == key;
    return n;
}
Bytes LastGot(std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_got.rbegin(); it != g_got.rend(); ++it)
        if (it->first == key) return it->second;
    return {};
}

// A received message from `from` written into the phone memory's inbox.
void Store(const char* from, const char* text) {
    Bytes wire;
    InUi([&] {
        SmsMessage* m = sms_msg_new();
        m->kind = SMS_KIND_DELIVER;
        m->status = SMS_STATUS_UNREAD;
        for (std::size_t k = 0; from[k]; ++k) m->address[k] = static_cast<ucs2_char>(from[k]);
        const std::size_t n = std::strlen(text);
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
        for (std::size_t k = 0; k <= n; ++k) m->text[k] = static_cast<ucs2_char>(text[k]);
        std::uint16_t length = 0;
        std::uint8_t* chain = nullptr;
        ASSERT_TRUE(sms_msg_build_subblocks(m, 0, &length, &chain, SMS_BUILD_STORE, 0));
        wire = {1, SMS_MEM_WRITE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 0, 0, SMS_STATUS_UNREAD, 1};
        wire.insert(wire.end(), chain, chain + length);
        sms_buf_free(chain);
        sms_msg_free(m);
    });
    const std::uint16_t key = static_cast<std::uint16_t>(SMS_MEMORY_RESOURCE << 8 | SMS_MEM_WRITE_RESP);
    const std::size_t before = GotCount(key);
    InUi([&] {
        std::uint8_t* q = CM_KMFMes_Alloc(static_cast<std::uint32_t>(wire.size()));
        std::memcpy(q, wire.data(), wire.size());
        CM_ComMgr_SendToResource(SMS_MEMORY_RESOURCE, &g_client, q);
    });
    ASSERT_TRUE(SettleUntil([&] { return GotCount(key) > before; }));
    ASSERT_EQ(LastGot(key)[2], SMS_MEM_DONE);
}

struct Outcome {
    bool got = false, closed = false;
    FCD_RESULT r{};
};
Outcome g_out;

void Up() {
    g_out = Outcome{};
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == SMS_FCD_SELECTION) {
            g_out.got = true;
            std::memcpy(&g_out.r, reinterpret_cast<const void*>(r.a1), sizeof g_out.r);
        }
        if (r.event == SMS_FCD_CLOSED) {
            g_out.closed = true;
            g_app = nullptr;
        }
    });
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
        Register(g_sim, kSimObject, 0x09);
        Register(g_phonebook, kPhonebookObject, 0x03);
        Register(g_client, kClientObject, 0);
        // The card keeps no short messages: the phone memory takes them.
        ooc_send(sms_memory_server(), SIM_EV_SMS_75, SIM_SMS_NO_SERVICE, 0, 0);
    });
    dialog_test::Settle();
}
void Down() {
    InUi([] {
        if (pmm_started()) pmm_stop();
    });
}

bool ListShown() {
    bool shown = false;
    InUi([&] { shown = g_app && dialog_test::PanelOf(g_app) != nullptr && GenApp_Of(g_app)->state == FCD_ST_LIST; });
    return shown;
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras x;
    x.routes = {{SMS_MEMORY_SERVER_OBJECT, ui_scenario::kUi}, {kSimObject, ui_scenario::kUi},
                {kPhonebookObject, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

// The inbox of three messages read from the server (its count low byte
// first), each line with its stored text; the focus moved down once and
// the line selected: its location and text.
void InboxFromTheServer() {
    Up();
    Store("5551", "first");
    Store("5552", "second");
    Store("5553", "third");
    FCD_REQUEST q{};
    q.kind = SMS_FOLDER_INBOX;
    static const char16_t kOpen[] = u"Open";
    q.key_a_text = ooc_ptr(kOpen);
    InUi([&] {
        g_app = sms_fcdApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_app, nullptr);
        ooc_send(g_app, SMS_FCD_START, ooc_ptr(&q), 0, 0);
    });
    ASSERT_TRUE(SettleUntil(ListShown));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("sms_fcd_inbox", gdi_lcd_disp));
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return g_out.got; }));
    EXPECT_EQ(g_out.r.code, SMS_FCD_OPENED);
    EXPECT_EQ(g_out.r.count, 3);
    EXPECT_EQ(g_out.r.focus, 1);
    EXPECT_EQ(g_out.r.folders, 0u);
    EXPECT_NE(g_out.r.location, 0);
    // The server keeps the text's beginning as the stored name (kind 3),
    // which the phonebook (knowing no one) leaves.
    EXPECT_EQ(Str(g_out.r.text), u"second");
    ASSERT_TRUE(SettleUntil([] { return g_out.closed; }));
    bool wait = true;
    InUi([&] { wait = dialog_test::DialogOfClass(&wait_delegApplication_Class) != nullptr; });
    EXPECT_FALSE(wait);
    Down();
}
TEST(SmsFcdStore, InboxFromTheServer) { OnPhone(InboxFromTheServer); }

}  // namespace
