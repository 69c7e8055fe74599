// The WIM server's PIN and certificate requests through resource 0x71 end
// to end in
// APPL_PROT_TASK: the real server, its access layer, the real WIM interface
// and card delegate WIMSimDeleg, the simulated WIM card's reader (object
// 0x51) serving the fixture's card (make_wim_card.py). The general PIN's
// operations arm the key identifier's WIM timer, whose client is the server;
// the test ends the timer itself from the task. The script's checks run in
// the phone's child process.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "cert.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_access.h"
#include "wim_cert_chain.h"
#include "wim_cert_store.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"
#include "wim_server.h"
#include "wimi_sim_card.h"
#include "wimi_wm.h"
#include "wimi_wm_card.h"
#include "wimi_wm_sl.h"
#include "zn.h"

namespace wim_card_e2e_task_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kApplProt = 37;
constexpr std::uint8_t kCm = fwt::kCmX;
constexpr os_timer_id kShort = 2;

// ---- The task ----

CM_ComMgrDyn dyn;
CM_ComMgrRecord rec[12];
std::uint16_t numbers[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrInstance inst = {&dyn, rec, kNoStart, numbers, "CM_APPL_PROT", 12, 0, kCm};
const CM_TimerPair kTimers[] = {{kShort, 1}};
CM_TaskLoopConfig loop = {&inst, kTimers, 1, nullptr, nullptr, nullptr};

void (*g_script)() = nullptr;

void Routes() {
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        t.fill(ZN_TASK_NONE);
        t[kCm] = kApplProt;
        for (int o = 0x20; o < 0x40; ++o) t[o] = kApplProt;
        t[0x51] = kApplProt;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void Settle() {
    for (int round = 0; round < 1000; ++round) {
        CM_ComMgr_UpdateSubscriptions();
        if (CM_ComMgr_DrainLocalQueue() == 0) return;
    }
}

void Task() {
    Routes();
    zn_init();
    CM_TaskLoop_Init(loop);
    Settle();
    g_script();
    Settle();
    kt::finish();
    for (;;) CM_TaskLoop_Handle(loop, os_msg_receive());
}

int RunPhone(void (*script)()) {
    g_script = script;
    kt::Tables t;
    t.task(kApplProt, "APPL_PROT_TASK", Task, 100, 32, 4);
    t.timer(kShort, "WIMI_T_SHORT", kApplProt);
    kt::resume_order({kApplProt});
    return kt::run_phone(t);
}

// ---- The requester: answers arrive through its proxy duplicate ----

struct Party {
    const OocClass* cls;
    Party* original;
    int liveDuplicates;
    std::vector<Bytes> got;
};
Party* Orig(void* o) {
    auto* p = static_cast<Party*>(o);
    return p->original ? p->original : p;
}
const OocClass* PartyClass();
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Party* party = Orig(o);
    ++party->liveDuplicates;
    return ooc_ptr(new Party{PartyClass(), party, 0, {}});
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Party*>(o);
    if (p->original) {
        --p->original->liveDuplicates;
        delete p;
    }
    return 0;
}
OocWord IsLocal(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
OocWord Answer(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a3);
    if (!m) return 0;
    Orig(o)->got.emplace_back(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kPartyEvents[] = {{CL_DUPLICATE, Duplicate},
                                 {CL_RELEASE, Release},
                                 {CL_IS_LOCAL, IsLocal},
                                 {CL_SEND_WITH_RESOURCE, Answer},
                                 {0, nullptr}};
const OocClass kPartyClass = {&kPartyClass, &Object_Class, kPartyEvents, 4, sizeof(Party), "WimPinTaskRequester"};
const OocClass* PartyClass() { return &kPartyClass; }

std::uint8_t* Block(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}
WimData* Data(const std::string& text) {
    auto* record = static_cast<WimData*>(wim_pemba_calloc(sizeof(WimData)));
    record->length = static_cast<std::uint16_t>(text.size());
    record->data = Block(Bytes(text.begin(), text.end()));
    return record;
}

// ---- The phone: the server started on the fixture's card ----

struct Phone {
    simwim::Card card;
    std::string folder;
    void* server = nullptr;
    Party local{&kPartyClass, nullptr, 0, {}};

    // Called on the card before the server starts (files added or grown).
    void (*prepare)(simwim::Card&) = nullptr;

    bool Start() {
        pmm_test_folder_anew();
        if (!pmm_test_start()) return false;
        folder = simwim::make_fixture(WIMI_CARD_SCRIPT);
        if (!simwim::load(card, folder)) return false;
        if (prepare) prepare(card);
        simwim::reader_create(&card);
        server = wim_server_construct(0x3E);
        if (!server) return false;
        ooc_send0(server, CL_START);
        Settle();
        return wimi_interface_state() == WIMI_STATE_READY;
    }
    void End() {
        ooc_send0(server, CL_DEACTIVATE);
        Settle();
        ooc_send0(server, OOC_FINALIZE);
        wim_server_object_set(nullptr);
        Settle();
        simwim::reader_delete();
        EXPECT_EQ(local.liveDuplicates, 0) << "nothing waits";
        pmm_stop();
    }

    // The identifier of the card's PIN `index`, as the access layer lists it.
    static Bytes PinId(int index) {
        WimWimListNode* wims = nullptr;
        std::uint8_t count = 0;
        Bytes token;
        if (wim_access_wim_list(0, &wims, &count) == 0 && wims)
            token.assign(wims->reference, wims->reference + WIM_REFERENCE_SIZE);
        wim_pemba_free_wim_list(wims);
        if (token.empty()) return {};
        WimPinListRecord* pins = nullptr;
        Bytes id;
        if (wim_access_pin_list(Block(token), &count, &pins) == 0 && pins) {
            WimListNode* n = pins->pins;
            for (int i = 0; n && i < index; ++i) n = n->next;
            if (n) id.assign(n->reference, n->reference + WIM_REFERENCE_SIZE);
        }
        wim_pemba_free_pin_list_record(pins);
        return id;
    }
    // A one-PIN request through 0x71, answered once the card has: the
    // answer's status, or -1 without the matching answer.
    // A request laid out as T through 0x71, the task settled after: the
    // answers it got.
    template <class T>
    const std::vector<Bytes>& Send(T m) {
        m.transaction = 0x31;
        std::uint8_t* message = CM_KMFMes_Alloc(sizeof m);
        std::memcpy(message, &m, sizeof m);
        local.got.clear();
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&local), ooc_ptr(message), 0x7100u | m.id);
        Settle();
        return local.got;
    }
    int OnePin(std::uint8_t id, const Bytes& pinId, const std::string& pin) {
        WimPinReq m{};
        m.transaction = 0x31;
        m.id = id;
        m.operationId = 9;
        m.reference = Block(pinId);
        m.pin = Data(pin);
        std::uint8_t* message = CM_KMFMes_Alloc(sizeof m);
        std::memcpy(message, &m, sizeof m);
        local.got.clear();
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&local), ooc_ptr(message), 0x7100u | id);
        Settle();
        if (local.got.size() != 1) return -1;
        const Bytes& got = local.got.back();
        return got.size() >= 3 && got[1] == id + 1 ? got[2] : -1;
    }
    bool Enabled(std::uint8_t reference) {
        const simwim::Pin* pin = card.pin(reference);
        return pin && pin->enabled;
    }
    // MANAGE CHANNEL close commands the card has had.
    std::size_t Closes() const {
        std::size_t n = 0;
        for (const Bytes& c : card.log) n += c.size() >= 4 && c[1] == 0x70 && c[2] == 0x80;
        return n;
    }
};

// The WIM timer started now, or 0xFFFF.
unsigned RunningTimer() {
    for (unsigned id = 0; id < 256; ++id) {
        const std::uint32_t handle = wim_pemba_timer_handle_get(static_cast<std::uint8_t>(id));
        if (handle && CM_Timer_Started(handle)) return id;
    }
    return 0xFFFF;
}

// The key identifier's timer ends now (as its expiry would reach the
// server): the cached session closes.
void EndTimer(unsigned timer) {
    const std::uint32_t handle = wim_pemba_timer_handle_get(static_cast<std::uint8_t>(timer));
    EXPECT_TRUE(wim_pemba_timer_expired(handle, static_cast<std::uint8_t>(timer)));
    Settle();
}

// Disable and enable of the general PIN (disabling allowed on the fixture's
// card): the card's verification requirement off and on again, each
// success arming the key identifier's timer, which the test ends (the
// cached session's channel is closed on the card). Disabling twice finds
// the verification not enabled (27), enabling twice finds it enabled (27);
// a wrong PIN counts down on the card (2); the signing PIN may not be
// disabled (9). Verification of the disabled PIN still checks the value.
void DisableAndEnable() {
    Phone p;
    ASSERT_TRUE(p.Start());
    const Bytes general = Phone::PinId(0);
    const Bytes signing = Phone::PinId(1);
    ASSERT_FALSE(general.empty());
    ASSERT_FALSE(signing.empty());
    ASSERT_TRUE(p.Enabled(1));
    EXPECT_EQ(RunningTimer(), 0xFFFFu);

    EXPECT_EQ(p.OnePin(WIM_PIN_DISABLE_REQ, general, "0000"), 2) << "wrong PIN";
    EXPECT_EQ(p.card.pin(1)->tries, 2) << "the card's counter down";
    EXPECT_TRUE(p.Enabled(1));
    EXPECT_EQ(RunningTimer(), 0xFFFFu) << "a failure lets the cached identifier expire at once";

    EXPECT_EQ(p.OnePin(WIM_PIN_DISABLE_REQ, general, "1234"), 0);
    EXPECT_FALSE(p.Enabled(1)) << "DISABLE VERIFICATION on the card";
    EXPECT_EQ(p.card.pin(1)->tries, 3) << "the counter reset by the right PIN";
    unsigned timer = RunningTimer();
    ASSERT_NE(timer, 0xFFFFu) << "the general PIN's key identifier is cached with a timer";
    std::size_t closes = p.Closes();
    EndTimer(timer);
    EXPECT_EQ(p.Closes(), closes + 1) << "the timer's end closes the cached session";
    EXPECT_EQ(RunningTimer(), 0xFFFFu);

    EXPECT_EQ(p.OnePin(WIM_PIN_DISABLE_REQ, general, "1234"), 27) << "verification not enabled";
    EXPECT_EQ(p.OnePin(WIM_VERIFY_PIN_REQ, general, "1234"), 0) << "the value is still checked";
    if (unsigned t = RunningTimer(); t != 0xFFFFu) EndTimer(t);
    EXPECT_EQ(p.OnePin(WIM_PIN_DISABLE_REQ, signing, "5678"), 9) << "disabling not allowed";
    EXPECT_TRUE(p.Enabled(2));

    EXPECT_EQ(p.OnePin(WIM_PIN_ENABLE_REQ, general, "1234"), 0);
    EXPECT_TRUE(p.Enabled(1)) << "ENABLE VERIFICATION on the card";
    timer = RunningTimer();
    ASSERT_NE(timer, 0xFFFFu);
    closes = p.Closes();
    EndTimer(timer);
    EXPECT_EQ(p.Closes(), closes + 1);

    EXPECT_EQ(p.OnePin(WIM_PIN_ENABLE_REQ, general, "1234"), 27) << "verification already enabled";
    EXPECT_EQ(p.OnePin(WIM_VERIFY_PIN_REQ, general, "1234"), 0);
    if (unsigned t = RunningTimer(); t != 0xFFFFu) EndTimer(t);
    EXPECT_EQ(p.OnePin(WIM_VERIFY_PIN_REQ, general, "4321"), 2);
    EXPECT_EQ(RunningTimer(), 0xFFFFu);
    p.End();
}

// ---- The card's certificates ----

struct Listed {
    std::string label;
    Bytes reference;
};

// A certificate list request (0x14) for the card (a kind-6 reference as
// the location) with the filter's search type and flags: its status and
// entries.
int ListCard(Phone& p, std::uint8_t location, std::uint16_t flags, std::vector<Listed>* out) {
    WimCertListReq m{};
    m.id = WIM_CERT_LIST_REQ;
    m.selector = 255;
    auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
    Bytes reference(WIM_REFERENCE_SIZE, 0);
    reference[0] = 1;
    reference[1] = location;
    filter->reference = Block(reference);
    filter->keyIdType = 0;
    filter->value = flags;
    m.filter = filter;
    const std::vector<Bytes>& got = p.Send(m);
    if (got.size() != 1 || got[0].size() != sizeof(WimCertListResp)) return -1;
    WimCertListResp reply{};
    std::memcpy(&reply, got[0].data(), sizeof reply);
    int n = 0;
    for (WimListNode* node = reply.list; node; node = node->next, ++n)
        out->push_back({std::string(node->label, node->label + node->labelLength),
                        Bytes(node->reference, node->reference + WIM_REFERENCE_SIZE)});
    wim_pemba_free_store_list(reply.list);
    EXPECT_EQ(n, reply.count);
    return reply.status;
}

// A certificate read request (0x1E) for the reference: the status, and the
// certificate's bytes on success.
int ReadCert(Phone& p, const Bytes& reference, Bytes* der) {
    WimCertReadReq m{};
    m.id = WIM_CERT_READ_REQ;
    m.reference = Block(reference);
    const std::vector<Bytes>& got = p.Send(m);
    if (got.size() != 1 || got[0].size() < 3) return -1;
    const int status = got[0][2];
    if (got[0].size() == sizeof(WimCertReadResp)) {
        WimCertReadResp reply{};
        std::memcpy(&reply, got[0].data(), sizeof reply);
        auto* object = static_cast<CertObject*>(reply.certificate);
        if (object) der->assign(object->encoding, object->encoding + cert_length_get(object));
        cert_release(&object);
    }
    return status;
}

std::string Sha1Hex(const Bytes& data) {
    std::uint8_t digest[20];
    SHA1(data.data(), data.size(), digest);
    std::string out;
    char hex[4];
    for (std::uint8_t b : digest) {
        std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : ":%02X", b);
        out += hex;
    }
    return out;
}

// What `openssl x509 -fingerprint -sha1` prints for the fixture's file.
std::string OpensslFingerprint(const std::string& file) {
    const std::string command = "openssl x509 -inform DER -noout -fingerprint -sha1 -in '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    if (!read) return {};
    std::string text(line);
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return {};
    text = text.substr(eq + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The store's read of a card certificate's value, as the server's 0x1E
// handler calls it; the answer comes later to the callback.
struct ValueRead {
    bool heard = false;
    std::uint8_t status = 255;
    Bytes value;
} g_valueRead;
void HeardValue(std::uint8_t, std::uint8_t status, std::uint8_t, std::uint16_t length, std::uint8_t* data) {
    g_valueRead.heard = true;
    g_valueRead.status = status;
    if (data) g_valueRead.value.assign(data, data + length);
    wim_pemba_free(data);
}

// The card's certificates listed through 0x14 (the certification
// authority's without the user flag, the two user certificates with it)
// and read through 0x1E: each read gives the fixture's certificate, its
// SHA-1 fingerprint equal to openssl's of the fixture's file.
void CardCertificates() {
    Phone p;
    ASSERT_TRUE(p.Start());
    const std::map<std::string, std::string> files = {
        {"R740 Test CA", "ca.der"}, {"WIM Auth", "auth.der"}, {"WIM Sign", "sign.der"}};
    std::vector<Listed> listed;
    EXPECT_EQ(ListCard(p, WIM_REF_CARD, 0x0000, &listed), 0) << "authority certificates";
    const std::size_t authorities = listed.size();
    EXPECT_EQ(ListCard(p, WIM_REF_CARD, 0xFFFF, &listed), 0) << "user certificates: the keys of every usage";
    std::map<std::string, int> seen;
    for (const Listed& l : listed) ++seen[l.label];
    EXPECT_EQ(authorities, 1u);
    EXPECT_EQ(seen, (std::map<std::string, int>{{"R740 Test CA", 1}, {"WIM Auth", 1}, {"WIM Sign", 1}}));
    for (const Listed& l : listed) {
        EXPECT_EQ(l.reference[1], WIM_REF_CARD) << l.label;
        Bytes der;
        EXPECT_EQ(ReadCert(p, l.reference, &der), 0) << l.label;
        ASSERT_FALSE(der.empty()) << l.label;
        const auto file = files.find(l.label);
        ASSERT_NE(file, files.end()) << l.label;
        const std::string expected = OpensslFingerprint(p.folder + "/" + file->second);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Sha1Hex(der), expected) << l.label;
    }
    // Both stores: the card's certificates first; the phone store is empty.
    std::vector<Listed> both;
    EXPECT_EQ(ListCard(p, WIM_REF_NONE, 0x0000, &both), 0);
    ASSERT_EQ(both.size(), authorities);
    EXPECT_EQ(both[0].reference, listed[0].reference);
    // A read whose answer comes after the store's waiting reads were
    // emptied (the interface's stop or start): the value is dropped.
    g_valueRead = {};
    std::uint8_t type = 0;
    std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    EXPECT_EQ(wim_ds_cert_read(41, Block(listed[0].reference), HeardValue, &type, &data, &length),
              WIM_STATUS_PENDING);
    wim_ds_waiting_clear();
    Settle();
    EXPECT_FALSE(g_valueRead.heard);
    // An unknown card reference: the interface finds no certificate.
    Bytes unknown = listed[0].reference;
    unknown[WIM_REFERENCE_SIZE - 1] ^= 0x5A;
    unknown[2] ^= 0x5A;
    Bytes none;
    EXPECT_NE(ReadCert(p, unknown, &none), 0);
    EXPECT_TRUE(none.empty());
    p.End();
}


// ---- Certificates stored on the card and deleted ----

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
const Bytes kApp = {0x3F, 0x00, 0x50, 0x15};
Bytes Fid(std::uint8_t hi, std::uint8_t lo) { return Cat({kApp, {hi, lo}}); }
// An unused-space entry: path, index and a two-byte length.
Bytes Unused(const Bytes& path, unsigned index, unsigned length) {
    Bytes inner = Cat({{0x04, static_cast<std::uint8_t>(path.size())}, path,
                       {0x02, 0x02, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)},
                       {0x80, 0x02, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)}});
    Bytes seq = Cat({{0x30, static_cast<std::uint8_t>(inner.size())}, inner});
    return Cat({{0x30, static_cast<std::uint8_t>(seq.size())}, seq});
}
// Room on the card: 340 free bytes in the user certificate directory and
// a free area of 1000 bytes at 200 in file 4350.
void Room(simwim::Card& card) {
    // The card's files are named from the application's directory.
    Bytes* cdf = card.file({0x50, 0x15, 0x44, 0x03});
    if (cdf) cdf->insert(cdf->end(), 340, 0xFF);
    card.add_ef({0x50, 0x15, 0x43, 0x50}, Bytes(1200, 0));
    card.add_ef({0x50, 0x15, 0x50, 0x33}, Cat({Unused(Fid(0x43, 0x50), 200, 1000), Bytes(40, 0xFF)}));
}
// A reference of `kind` holding a card object path.
Bytes PathReference(std::uint8_t kind, const Bytes& path) {
    Bytes r(WIM_REFERENCE_SIZE, 0);
    r[0] = static_cast<std::uint8_t>(path.size());
    r[1] = kind;
    std::copy(path.begin(), path.end(), r.begin() + 2);
    return r;
}

// A certificate save request (0x18) for a user certificate of the card key
// `keyId`, stored on the card (a kind-2 reference): the answer's status.
int SaveOnCard(Phone& p, const Bytes& value, const std::string& label, const Bytes& keyId) {
    WimCertSaveReq m{};
    m.id = WIM_CERT_SAVE_REQ;
    m.operationId = 6;
    m.type = 1;
    wim_be16_set(m.flags, 1);
    wim_be16_set(m.length, static_cast<std::uint16_t>(value.size()));
    m.labelLength = static_cast<std::uint8_t>(label.size());
    m.keyIdHashLength = 20;
    std::memcpy(m.keyIdHash, keyId.data(), 20);
    m.keyHash = Block(Bytes(20, 0x22));
    m.reference = Block(PathReference(2, {0x3F, 0x00}));
    m.label = Block(Bytes(label.begin(), label.end()));
    m.data = Block(value);
    const std::vector<Bytes>& got = p.Send(m);
    if (got.size() != 1 || got[0].size() < 3 || got[0][1] != WIM_CERT_SAVE_RESP) return -1;
    return got[0][2];
}
int DeleteOnCard(Phone& p, const Bytes& reference) {
    WimCertDeleteReq m{};
    m.id = WIM_CERT_DELETE_REQ;
    m.operationId = 7;
    m.reference = Block(reference);
    const std::vector<Bytes>& got = p.Send(m);
    if (got.size() != 1 || got[0].size() < 3 || got[0][1] != WIM_CERT_DELETE_RESP) return -1;
    return got[0][2];
}
const WimiSlCert* CardEntry(const std::string& label) {
    const WimiSlContext* core = wimi_card_wim_context();
    if (!core || !core->apps) return nullptr;
    for (std::uint8_t i = 0; i < core->apps->certCount && i < WIMI_SL_CERTS; ++i)
        if (std::string(core->certs[i].label, core->certs[i].label + core->certs[i].labelLength) == label)
            return &core->certs[i];
    return nullptr;
}


// A certificate saved on the card by URL and one by value through 0x18,
// each answered once the card has; both are then listed among the user
// certificates through 0x14. The one by value reads back through 0x1E
// equal to what was saved (openssl's fingerprint of the fixture's file);
// the one by URL reads back its URL through the store's read (the server's
// 0x1E answer carries a parsed certificate, which a URL is not). The one
// by value is deleted through 0x16 by its card object path, the one by URL
// by the reference its listing gave; neither is listed after.
void StoredAndDeleted() {
    Phone p;
    p.prepare = Room;
    ASSERT_TRUE(p.Start());
    const WimiSlContext* core = wimi_card_wim_context();
    ASSERT_NE(core, nullptr);
    const Bytes key0(core->keys[0].id, core->keys[0].id + 20);
    const Bytes key1(core->keys[1].id, core->keys[1].id + 20);
    const std::string url = "https://ca.test/user.der";
    EXPECT_EQ(SaveOnCard(p, Bytes(url.begin(), url.end()), "Link", key0), 0) << "by URL";
    std::ifstream in(p.folder + "/auth.der", std::ios::binary);
    const Bytes authDer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(authDer.empty());
    EXPECT_EQ(SaveOnCard(p, authDer, "Copy", key1), 0) << "by value";
    const WimiSlCert* link = CardEntry("Link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->valueInDirectory, 1) << "the URL kept in the directory entry";
    const WimiSlCert* copy = CardEntry("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->valueInDirectory, 0);
    const Bytes copyPath(copy->path, copy->path + copy->pathLength);
    EXPECT_EQ(copyPath, Fid(0x43, 0x50)) << "in the free area";

    std::vector<Listed> users;
    EXPECT_EQ(ListCard(p, WIM_REF_CARD, 0xFFFF, &users), 0);
    std::map<std::string, Bytes> byLabel;
    for (const Listed& l : users) byLabel[l.label] = l.reference;
    ASSERT_EQ(byLabel.count("Link"), 1u);
    ASSERT_EQ(byLabel.count("Copy"), 1u);
    Bytes der;
    EXPECT_EQ(ReadCert(p, byLabel["Copy"], &der), 0);
    EXPECT_EQ(der, authDer) << "read back equal";
    EXPECT_EQ(Sha1Hex(der), OpensslFingerprint(p.folder + "/auth.der"));

    g_valueRead = {};
    std::uint8_t type = 0;
    std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    EXPECT_EQ(wim_ds_cert_read(40, Block(byLabel["Link"]), HeardValue, &type, &data, &length), WIM_STATUS_PENDING);
    Settle();
    EXPECT_TRUE(g_valueRead.heard);
    EXPECT_EQ(g_valueRead.status, 0);
    EXPECT_EQ(g_valueRead.value, Bytes(url.begin(), url.end())) << "the URL read back";

    EXPECT_EQ(DeleteOnCard(p, PathReference(WIM_REF_CARD, copyPath)), 0);
    EXPECT_EQ(CardEntry("Copy"), nullptr);
    users.clear();
    EXPECT_EQ(ListCard(p, WIM_REF_CARD, 0xFFFF, &users), 0);
    for (const Listed& l : users) EXPECT_NE(l.label, "Copy");
    EXPECT_EQ(DeleteOnCard(p, PathReference(WIM_REF_CARD, copyPath)), WIM_STATUS_NOT_FOUND) << "gone";

    // The one by URL is deleted by the reference its listing gave.
    EXPECT_EQ(DeleteOnCard(p, byLabel["Link"]), 0) << "deleted by its listed reference";
    EXPECT_EQ(CardEntry("Link"), nullptr);
    users.clear();
    EXPECT_EQ(ListCard(p, WIM_REF_CARD, 0xFFFF, &users), 0);
    for (const Listed& l : users) EXPECT_NE(l.label, "Link");
    p.End();
}

}  // namespace

TEST(WimCardE2E, CertificatesStoredOnTheCardByUrlAndByValueReadBackAndAreDeleted) {
    EXPECT_EQ(RunPhone(StoredAndDeleted), 0);
}

TEST(WimCardE2E, TheCardsCertificatesAreListedAndReadThroughTheServer) { EXPECT_EQ(RunPhone(CardCertificates), 0); }

TEST(WimPinTask, TheGeneralPinIsDisabledAndEnabledOnTheCardThroughTheServer) { EXPECT_EQ(RunPhone(DisableAndEnable), 0); }

}  // namespace wim_card_e2e_task_test
