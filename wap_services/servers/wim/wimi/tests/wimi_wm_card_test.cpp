// The WIM server's card operations over the real card path, against the
// simulated WIM card in APPL_PROT_TASK with the real card delegate: the
// open of the WIM application and its tables, a key found by its
// identifier, certificates stored by URL and by value and deleted, read
// back from the card, and the failures of the open.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "wim_core_state.h"
#include "wimi_wm.h"
#include "cm_timer.h"
#include "ooc.h"
#include "wim_card_ops.h"
#include "wim_pemba.h"
#include "wimi_card_phone.h"
#include "wimi_sim_card.h"
#include "wimi_wm_card.h"
#include "wimi_wm_sl.h"
#include "wimi_wm_store.h"

namespace {

using simwim::Bytes;
using simwim::Card;

std::string g_fixture;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
const Bytes kApp = {0x3F, 0x00, 0x50, 0x15};
Bytes Fid(std::uint8_t hi, std::uint8_t lo) { return Cat({kApp, {hi, lo}}); }
// An unused-space entry: path, index, and a two-byte length.
Bytes Unused(const Bytes& path, unsigned index, unsigned length) {
    const Bytes len = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    Bytes inner = Cat({{0x04, static_cast<std::uint8_t>(path.size())}, path,
                       {0x02, 0x02, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)},
                       {0x80, static_cast<std::uint8_t>(len.size())}, len});
    Bytes seq = Cat({{0x30, static_cast<std::uint8_t>(inner.size())}, inner});
    return Cat({{0x30, static_cast<std::uint8_t>(seq.size())}, seq});
}
std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(b.size() ? b.size() : 1)));
    if (p && !b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}
// A kind-2 reference holding the path.
std::uint8_t* PathReference(const Bytes& path) {
    Bytes r(22, 0);
    r[0] = static_cast<std::uint8_t>(path.size());
    r[1] = 2;
    std::copy(path.begin(), path.end(), r.begin() + 2);
    return Block(r);
}

// ---- The card's answers, by request tag, to the card path ----

void Answer(std::uint8_t tag, std::uint8_t error, std::uint8_t* response, std::uint16_t length) {
    wimi_wm_card_response(tag, error, length, response);
}

// ---- The callback that answers a request ----

struct Heard {
    int handle, value, status;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> g_heard;
void Callback(std::uint8_t handle, std::uint8_t value, std::uint8_t status) {
    g_heard.push_back({handle, value, status});
}

// The WIM timers' client (their expiries are ended by the tests).
OocWord TimerExpiry(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kTimerClientEvents[] = {{CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr}};
const OocClass kTimerClientClass = {&kTimerClientClass, &Object_Class, kTimerClientEvents, 0, sizeof(OocObject),
                                    "WimiCardTimerClient"};
OocObject g_timerClient{&kTimerClientClass};
void NoExpiry(void*) {}

struct Session {
    Card card;
    std::uint32_t blocks = 0;

    bool Start(bool load = true) {
        if (load && !simwim::load(card, g_fixture)) return false;
        wim_pemba_timer_client_set(&g_timerClient);
        // The timer service's own blocks come with its first timer.
        std::uint8_t first = 0;
        if (!wim_pemba_timer_create_plain(&first, NoExpiry)) return false;
        wim_pemba_timer_delete(first);
        blocks = wcd::live_blocks();
        g_heard.clear();
        wcd::route_tags(Answer);
        wimi_card_sender_set(wcd::send);
        // The interface ready (without a WIM of its own): the card
        // operations' gate is open.
        wcs::state_set(WIMI_STATE_READY);
        return wcd::up(card);
    }
    // The channel is open: the WIM application opens on slot 0.
    std::uint8_t Open(std::uint8_t handle = 7) {
        const std::uint8_t r = wim_card_ops.channel_result(handle, 0, 0);
        wcd::settle();
        return r;
    }
    WimiSlContext* Core() { return wimi_card_wim_context(); }
    Bytes* File(std::uint8_t hi, std::uint8_t lo) { return card.file({0x50, 0x15, hi, lo}); }
    // A certificate's value read back from the card through a session of
    // the card path.
    Bytes Read(std::uint8_t index, std::uint16_t length) {
        WimiCardSession* s = wimi_card_session_new();
        if (!s) return {};
        Bytes out(length, 0);
        WimiSlBuffer buffer{out.data(), length};
        if (wimi_sl_cert_read(s->context, index, &buffer) != 0) out.clear();
        wcd::settle();
        if (s->context->result != 0) out.clear();
        wimi_card_session_free(s);
        return out;
    }
    void End() {
        if (WimiSlContext* core = wimi_card_wim_context(); core && core->apps && core->apps->open) {
            wimi_sl_close_all(core);
            wcd::settle();
        }
        wimi_card_wim_context_drop();
        EXPECT_EQ(*wimi_card_operations(), nullptr);
        EXPECT_EQ(wimi_card_sessions_alive(), 0);
        EXPECT_EQ(wimi_card_ops_alive(), 0);
        wcd::down();
        wcd::route_tags(nullptr);
        wimi_card_sender_set(nullptr);
        wim_pemba_timer_client_set(nullptr);
        wcs::reset();
        EXPECT_EQ(wcd::live_blocks(), blocks) << "phone memory blocks left";
    }
};

// A save request of the WIM server: the certificate, its label, the place
// (the card's master file), and for a user certificate the key identifier
// of a card key with the issuer key hash.
WimCertSaveRecord* SaveRequest(const Bytes& value, const std::string& label, const Bytes& keyId) {
    auto* r = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
    r->type = 1;
    r->flags = keyId.empty() ? 0 : 1;
    r->length = static_cast<std::uint16_t>(value.size());
    r->data = Block(value);
    r->labelLength = static_cast<std::uint8_t>(label.size());
    r->label = Block(Str(label));
    r->reference = PathReference({0x3F, 0x00});
    if (!keyId.empty()) {
        r->keyIdHash = Block(keyId);
        r->keyIdHashLength = 20;
        r->keyHash = Block(Bytes(20, 0x22));
    }
    return r;
}
void FreeSaveRequest(WimCertSaveRecord* r) {
    wim_pemba_free(r->data);
    wim_pemba_free(r->label);
    wim_pemba_free(r->reference);
    wim_pemba_free(r->keyIdHash);
    wim_pemba_free(r->keyHash);
    wim_pemba_free(r->subjectHash);
    wim_pemba_free(r->issuerHash);
    wim_pemba_free(r);
}

// ---- The open ----

void OpenFillsTheTables() {
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Open(), 0);
    WimiSlContext* core = s.Core();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->apps->open, 1);
    EXPECT_EQ(core->apps->pinCount, 2);
    EXPECT_EQ(core->apps->keyCount, 2);
    EXPECT_EQ(core->apps->certCount, 3);
    EXPECT_EQ(*wimi_card_operations(), nullptr) << "the open ended";
    EXPECT_EQ(wimi_card_sessions_alive(), 0);
    EXPECT_TRUE(g_heard.empty()) << "the open has no callback";
    s.End();
}
TEST(WimiCardPath, TheWimApplicationOpensAndItsTablesAreRead) { EXPECT_EQ(wcd::run(OpenFillsTheTables), 0); }

// Without the WIM application (a card of no files) the open fails and the
// WIM context goes; with the interface failed (6) a key lookup answers 6 at
// once.
void NoApplication() {
    Session s;
    ASSERT_TRUE(s.Start(false));
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(*wimi_card_operations(), nullptr);
    wcs::state_set(WIMI_STATE_FAILED);
    std::uint16_t flags = 0;
    std::uint8_t* ref = nullptr;
    const Bytes id(20, 0x11);
    const std::size_t sent = s.card.log.size();
    EXPECT_EQ(wim_card_ops.key_find(id.data(), &flags, &ref), 6);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(s.card.log.size(), sent) << "no card work";
    s.End();
}
TEST(WimiCardPath, WithoutTheWimApplicationTheOpenLeavesSix) { EXPECT_EQ(wcd::run(NoApplication), 0); }

// A refused open: the card side's failure is passed back without card
// work; a card refusing the logical channel (6D00 to MANAGE CHANNEL) ends
// the open.
void RefusedOpen() {
    Session s;
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(wim_card_ops.channel_result(7, 0, 2), 2);
    wcd::settle();
    EXPECT_TRUE(s.card.log.empty());
    EXPECT_EQ(wimi_card_sessions_alive(), 0);
    s.card.script(simwim::sw(0x6D00), 0x70);
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(*wimi_card_operations(), nullptr) << "the failed open ended";
    EXPECT_EQ(wimi_card_sessions_alive(), 0);
    ASSERT_FALSE(s.card.log.empty());
    EXPECT_EQ(s.card.log.front()[1], 0x70) << "MANAGE CHANNEL first";
    s.End();
}
TEST(WimiCardPath, ARefusedOpenPassesTheFailureOrLeavesSix) { EXPECT_EQ(wcd::run(RefusedOpen), 0); }

// ---- Keys ----

void KeyFind() {
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Open(), 0);
    WimiSlContext* core = s.Core();
    for (std::uint8_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(int(k));
        const WimiSlKey& key = core->keys[k];
        ASSERT_EQ(key.idLength, 20);
        std::uint16_t flags = 0;
        std::uint8_t* ref = nullptr;
        ASSERT_EQ(wim_card_ops.key_find(key.id, &flags, &ref), 0);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref[0], 21);
        EXPECT_EQ(ref[1], 13);
        EXPECT_EQ(ref[2], k);
        EXPECT_EQ(Bytes(ref + 3, ref + 22), Bytes(key.id, key.id + 19)) << "19 identifier bytes fill it";
        EXPECT_EQ(flags, key.usage);
        wim_pemba_free(ref);
    }
    const Bytes other(20, 0x77);
    std::uint16_t flags = 0;
    std::uint8_t* ref = nullptr;
    EXPECT_EQ(wim_card_ops.key_find(other.data(), &flags, &ref), 7);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(wim_card_ops.key_find(nullptr, &flags, &ref), 11);
    s.End();
}
TEST(WimiCardPath, AKeyIsFoundByItsIdentifier) { EXPECT_EQ(wcd::run(KeyFind), 0); }

// ---- Certificates on the card ----

// The fixture's card with 400 free bytes in the user certificate directory
// and an unused-space file naming a free area of 1000 bytes at 200 in file
// 4350.
void Prepare(Session& s) {
    Bytes* cdf = s.File(0x44, 0x03);
    cdf->insert(cdf->end(), 340, 0xFF);
    s.card.add_ef({0x50, 0x15, 0x43, 0x50}, Bytes(1200, 0));
    s.card.add_ef({0x50, 0x15, 0x50, 0x33}, Cat({Unused(Fid(0x43, 0x50), 200, 1000), Bytes(40, 0xFF)}));
}

void StoreAndDelete() {
    Session s;
    ASSERT_TRUE(s.Start());
    Prepare(s);
    ASSERT_EQ(s.Open(), 0);
    WimiSlContext* core = s.Core();
    WimiSlApp* app = core->apps;
    ASSERT_EQ(app->certCount, 3);
    const Bytes keyId(core->keys[0].id, core->keys[0].id + 20);
    const std::string url = "http://ca.test/c.der";
    {
        SCOPED_TRACE("by URL: kept in the directory entry");
        WimCertSaveRecord* request = SaveRequest(Str(url), "Link", keyId);
        ASSERT_EQ(wim_card_ops.cert_save(21, request, Callback), 1);
        EXPECT_EQ(request->data, nullptr) << "the buffers moved into the operation";
        ASSERT_NE(*wimi_card_operations(), nullptr);
        wcd::settle();
        EXPECT_EQ(g_heard, (std::vector<Heard>{{21, 0, 0}}));
        EXPECT_EQ(*wimi_card_operations(), nullptr);
        ASSERT_EQ(app->certCount, 4);
        const WimiSlCert& entry = core->certs[3];
        EXPECT_EQ(std::string(entry.label, entry.label + entry.labelLength), "Link");
        EXPECT_EQ(entry.valueInDirectory, 1);
        EXPECT_EQ(Bytes(entry.keyId, entry.keyId + entry.keyIdLength), keyId);
        // The entry on the card: its URL in the directory file.
        const Bytes& cdf = *s.File(0x44, 0x03);
        const Bytes want = Str(url);
        EXPECT_NE(std::search(cdf.begin(), cdf.end(), want.begin(), want.end()), cdf.end());
        FreeSaveRequest(request);
        g_heard.clear();
    }
    const Bytes value = *s.File(0x43, 0x42);
    const Bytes keyId2(core->keys[1].id, core->keys[1].id + 20);
    {
        SCOPED_TRACE("by value: in the free area, read back equal");
        WimCertSaveRecord* request = SaveRequest(value, "Copy", keyId2);
        ASSERT_EQ(wim_card_ops.cert_save(22, request, Callback), 1);
        wcd::settle();
        EXPECT_EQ(g_heard, (std::vector<Heard>{{22, 0, 0}}));
        ASSERT_EQ(app->certCount, 5);
        const WimiSlCert& entry = core->certs[4];
        EXPECT_EQ(entry.valueInDirectory, 0);
        EXPECT_EQ(Bytes(entry.path, entry.path + entry.pathLength), Fid(0x43, 0x50));
        const Bytes& file = *s.File(0x43, 0x50);
        ASSERT_LE(entry.valueOffset + value.size(), file.size());
        EXPECT_EQ(Bytes(file.begin() + entry.valueOffset, file.begin() + entry.valueOffset + static_cast<long>(value.size())),
                  value);
        EXPECT_EQ(s.Read(4, static_cast<std::uint16_t>(value.size())), value);
        FreeSaveRequest(request);
        g_heard.clear();
    }
    {
        SCOPED_TRACE("deleted by its card object path");
        const WimiSlCert& entry = core->certs[4];
        const Bytes path(entry.path, entry.path + entry.pathLength);
        ASSERT_EQ(wim_card_ops.cert_delete(23, PathReference(path), Callback), 1);
        wcd::settle();
        EXPECT_EQ(g_heard, (std::vector<Heard>{{23, 0, 0}}));
        EXPECT_EQ(app->certCount, 4);
        for (std::uint8_t i = 0; i < app->certCount; ++i)
            EXPECT_NE(std::string(core->certs[i].label, core->certs[i].label + core->certs[i].labelLength), "Copy");
        g_heard.clear();
    }
    {
        SCOPED_TRACE("refused: the CA certificate is not modifiable, an unknown path is not found");
        std::uint8_t ca = 255;
        for (std::uint8_t i = 0; i < app->certCount; ++i)
            if (core->certs[i].authority) ca = i;
        ASSERT_NE(ca, 255);
        const Bytes caPath(core->certs[ca].path, core->certs[ca].path + core->certs[ca].pathLength);
        const std::size_t sent = s.card.log.size();
        EXPECT_EQ(wim_card_ops.cert_delete(24, PathReference(caPath), Callback), 4);
        EXPECT_EQ(wim_card_ops.cert_delete(24, PathReference(Fid(0x43, 0x99)), Callback), 7);
        WimCertSaveRecord* request = SaveRequest(value, "Copy", keyId2);
        wim_pemba_free(request->reference);
        request->reference = PathReference(Fid(0x43, 0x99));
        EXPECT_EQ(wim_card_ops.cert_save(25, request, Callback), 5);
        FreeSaveRequest(request);
        EXPECT_EQ(s.card.log.size(), sent);
        EXPECT_TRUE(g_heard.empty());
    }
    s.End();
}
TEST(WimiCardPath, CertificatesAreStoredByUrlAndByValueAndDeletedOnTheCard) {
    EXPECT_EQ(wcd::run(StoreAndDelete), 0);
}

// A store the card cannot take: a user certificate of no card key is
// refused before any card command.
void StoreRefused() {
    Session s;
    ASSERT_TRUE(s.Start());
    Prepare(s);
    ASSERT_EQ(s.Open(), 0);
    const std::size_t sent = s.card.log.size();
    WimCertSaveRecord* request = SaveRequest(Str("http://ca.test/x.der"), "None", Bytes(20, 0x77));
    EXPECT_EQ(wim_card_ops.cert_save(26, request, Callback), 11);
    EXPECT_EQ(s.card.log.size(), sent);
    EXPECT_EQ(*wimi_card_operations(), nullptr);
    FreeSaveRequest(request);
    s.End();
}
TEST(WimiCardPath, AStoreForNoCardKeyIsRefusedWithoutACommand) { EXPECT_EQ(wcd::run(StoreRefused), 0); }

// A card gone from the slot closes the open application there (no card
// command); a second close finds none (171).
void SlotClose() {
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Open(), 0);
    const std::size_t sent = s.card.log.size();
    EXPECT_EQ(wim_card_ops.channel_result(8, 0, 1), 0);
    EXPECT_EQ(s.Core()->apps->open, 0);
    EXPECT_EQ(wim_card_ops.channel_result(8, 0, 1), 171);
    EXPECT_EQ(s.card.log.size(), sent);
    s.End();
}
TEST(WimiCardPath, ACardGoneClosesTheApplicationOnItsSlot) { EXPECT_EQ(wcd::run(SlotClose), 0); }

// A resume with the hold flag ends a running store at once: no callback,
// the card's answer to the command in flight is dropped, nothing is left.
void ResumeHold() {
    Session s;
    ASSERT_TRUE(s.Start());
    Prepare(s);
    ASSERT_EQ(s.Open(), 0);
    WimiSlContext* core = s.Core();
    const Bytes keyId(core->keys[0].id, core->keys[0].id + 20);
    WimCertSaveRecord* request = SaveRequest(Str("http://ca.test/h.der"), "Held", keyId);
    ASSERT_EQ(wim_card_ops.cert_save(27, request, Callback), 1);
    WimiOpEntry* entry = *wimi_card_operations();
    ASSERT_NE(entry, nullptr);
    static_cast<WimiCardOp*>(entry->record)->active = 0;
    EXPECT_EQ(wim_card_ops.op_resume(entry, 1), 0);
    EXPECT_EQ(*wimi_card_operations(), nullptr);
    EXPECT_EQ(wimi_card_sessions_alive(), 0);
    wcd::settle();
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(core->apps->certCount, 3);
    FreeSaveRequest(request);
    s.End();
}
TEST(WimiCardPath, AResumeWithTheHoldFlagEndsTheRunningStore) { EXPECT_EQ(wcd::run(ResumeHold), 0); }

// Card answers from outside: one without its status word ends the waiting
// work as a failed answer (15), a transport failure with its code, the
// status word alone as the card's answer; answers of tags no session waits
// on are dropped, their blocks freed. One phone for each.
struct BadCase {
    const char* name;
    Bytes answer;
    std::uint8_t status;
    std::uint8_t result;
};
const BadCase kBadCases[] = {
    {"one byte", {0x90}, 0, 15},
    {"no bytes", {}, 0, 15},
    {"a transport failure", {0x90, 0x00}, 4, 4},
    {"the status word alone", {0x90, 0x00}, 0, 0},
};
const BadCase* g_badCase = nullptr;

void BadAnswer() {
    const BadCase& k = *g_badCase;
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Open(), 0);
    const Bytes path = Fid(0x50, 0x32);
    std::uint8_t bytes[6];
    std::memcpy(bytes, path.data(), 6);
    WimiSlBuffer file{bytes, 6};
    WimiCardSession* session = wimi_card_session_new();
    ASSERT_NE(session, nullptr);
    // The card does not answer this selection: the case's answer does.
    wimi_card_sender_set(nullptr);
    ASSERT_EQ(wimi_sl_select_path(session->context, &file, nullptr), 0);
    ASSERT_EQ(session->context->operation, WIMI_SL_OP_SELECT);
    wimi_wm_card_response(session->tag, k.status, static_cast<std::uint16_t>(k.answer.size()),
                          k.answer.empty() ? nullptr : Block(k.answer));
    wimi_card_sender_set(wcd::send);
    if (k.result == 0) {
        EXPECT_EQ(session->context->operation, WIMI_SL_OP_SELECT) << "the next file of the path is selected";
    } else {
        EXPECT_EQ(session->context->operation, 0);
        EXPECT_EQ(session->context->result, k.result);
    }
    wimi_card_session_free(session);
    for (std::uint8_t tag : {0, 1, 33, 255}) wimi_wm_card_response(tag, 0, 2, Block({0x90, 0x00}));
    wimi_wm_card_response(2, 0, 0, nullptr);
    wcd::settle();
    s.End();
}
TEST(WimiCardPath, BadCardAnswersEndTheWaitingWorkOrAreDropped) {
    for (const BadCase& k : kBadCases) {
        SCOPED_TRACE(k.name);
        g_badCase = &k;
        EXPECT_EQ(wcd::run(BadAnswer), 0);
    }
}

// ---- The operations' timers ----

// Keyed by the card object path: the same path restarts its timer, no path
// restarts the timer of the id given; an expired timer goes.
void OpTimers() {
    Session s;
    ASSERT_TRUE(s.Start());
    const Bytes path = Fid(0x43, 0x41);
    std::uint8_t id = 0xEE;
    ASSERT_EQ(wimi_card_op_timer_set(path.data(), 6, 600000, &id), 0);
    EXPECT_NE(wim_pemba_timer_handle_get(id), 0u);
    std::uint8_t again = 0xEE;
    EXPECT_EQ(wimi_card_op_timer_set(path.data(), 6, 1000, &again), 0);
    EXPECT_EQ(again, id) << "the same path restarts its timer";
    const Bytes other = Fid(0x43, 0x42);
    std::uint8_t second = 0xEE;
    EXPECT_EQ(wimi_card_op_timer_set(other.data(), 6, 1000, &second), 0);
    EXPECT_NE(second, id);
    std::uint8_t byId = id;
    EXPECT_EQ(wimi_card_op_timer_set(nullptr, 0, 300000, &byId), 0);
    std::uint8_t unknown = 200;
    EXPECT_EQ(wimi_card_op_timer_set(nullptr, 0, 300000, &unknown), 7);
    EXPECT_EQ(wimi_card_op_timer_set(path.data(), 6, 1000, nullptr), 7);
    // The expiry, ended here.
    EXPECT_TRUE(wim_pemba_timer_expired(wim_pemba_timer_handle_get(id), id));
    EXPECT_EQ(wim_pemba_timer_handle_get(id), 0u) << "an expired timer goes";
    EXPECT_EQ(wimi_card_op_timer_set(nullptr, 0, 1000, &byId), 7);
    EXPECT_NE(wim_pemba_timer_handle_get(second), 0u);
    s.End();
    EXPECT_EQ(wim_pemba_timer_handle_get(second), 0u) << "the WIM context's end takes its timers";
}
TEST(WimiCardPath, OperationTimersAreKeyedByTheirPath) { EXPECT_EQ(wcd::run(OpTimers), 0); }

class Environment : public ::testing::Environment {
public:
    void SetUp() override { g_fixture = simwim::make_fixture(WIMI_CARD_SCRIPT); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
