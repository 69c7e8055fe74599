// The WIM server's PIN, WIM, certificate and signing handlers and the
// callback table, on the real server, access layer and WIM interface over
// the simulated WIM card (the fixture's) and the card side's stand-in, with
// the phone store: requesters on this
// device and on another record what reaches them; phone memory blocks are
// counted, so what a handler or a callback frees is seen.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "wim_core_state.h"
#include "wimi_wm.h"
#include "wimi_wm_card.h"
#include "wim_sim_card_pump.h"
#include "wim_sim_deleg_double.h"
#include "wimi_wm_sl.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_access.h"
#include "wim_cb.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request.h"
#include "wim_request_internal.h"
#include "wim_server.h"

namespace wim_handlers_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// ---- Requesters: answers arrive through the proxy duplicate ----
struct Party {
    const OocClass* cls;
    Party* original;
    bool local;
    int liveDuplicates;
    std::vector<Bytes> got;
};

Party* Orig(void* o) {
    auto* p = static_cast<Party*>(o);
    return p->original ? p->original : p;
}
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Party* party = Orig(o);
    ++party->liveDuplicates;
    return ooc_ptr(new Party{party->cls, party, false, 0, {}});
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Party*>(o);
    if (p->original) {
        --p->original->liveDuplicates;
        delete p;
    }
    return 0;
}
OocWord IsLocal(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Orig(o)->local ? 1 : 0; }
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
const OocClass kPartyClass = {&kPartyClass, &Object_Class, kPartyEvents, 4, sizeof(Party), "WimTestRequester"};

std::uint8_t* Block(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}
std::uint8_t* Reference() { return Block(Bytes(WIM_REFERENCE_SIZE, 3)); }
Bytes Id22(Bytes id) {
    id.resize(WIM_REFERENCE_SIZE, 0);
    return id;
}
WimData* Data(const std::string& text) {
    auto* record = static_cast<WimData*>(wim_pemba_calloc(sizeof(WimData)));
    record->length = static_cast<std::uint16_t>(text.size());
    record->data = Block(Bytes(text.begin(), text.end()));
    return record;
}

class WimHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        wcs::reset();
        wim_sim_deleg_standin_reset();
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        local = Party{&kPartyClass, nullptr, true, 0, {}};
        remote = Party{&kPartyClass, nullptr, false, 0, {}};
        // The card side opens the channel on the simulated card, or
        // refuses it as the phone's card reader does.
        if (!refusedCard) {
            wim_sim_deleg_standin_channel(4);
            ASSERT_TRUE(wscp::attach());
        }
        blocksAtStart = LiveBlocks();
        server = wim_server_construct(0x3E);
        ASSERT_NE(server, nullptr);
        ooc_send0(server, CL_START);
    }
    void TearDown() override {
        wscp::detach();
        ooc_send0(server, CL_DEACTIVATE);
        ooc_send0(server, OOC_FINALIZE);
        wim_server_object_set(nullptr);
        EXPECT_EQ(wim_sim_deleg_standin_alive(), 0);
        EXPECT_EQ(local.liveDuplicates, 0);
        EXPECT_EQ(remote.liveDuplicates, 0);
        EXPECT_EQ(LiveBlocks(), blocksAtStart) << "phone memory blocks left";
        pmm_stop();
        wcs::reset();
    }
    // The card side reports the channel usable: the start's reader list
    // names its reader and the interface reads the simulated card (the
    // fixture): ready.
    void Ready() {
        wscp::pump();
        EXPECT_EQ(*wimi_card_operations(), nullptr);
        ASSERT_EQ(wimi_interface_state(), 0);
    }
    // The card's one WIM (its token identifier) and the identifiers of its
    // PINs, as the access layer lists them.
    static Bytes TokenId() {
        WimWimListNode* wims = nullptr;
        std::uint8_t count = 0;
        Bytes id;
        if (wim_access_wim_list(0, &wims, &count) == 0 && wims) id.assign(wims->reference, wims->reference + WIM_REFERENCE_SIZE);
        wim_pemba_free_wim_list(wims);
        return id;
    }
    static Bytes PinIdOf(int index) {
        const Bytes token = TokenId();
        if (token.empty()) return {};
        WimPinListRecord* pins = nullptr;
        std::uint8_t count = 0;
        Bytes id;
        if (wim_access_pin_list(Block(token), &count, &pins) == 0 && pins) {
            WimListNode* n = pins->pins;
            for (int i = 0; n && i < index; ++i) n = n->next;
            if (n) id.assign(n->reference, n->reference + WIM_REFERENCE_SIZE);
        }
        wim_pemba_free_pin_list_record(pins);
        return id;
    }
    // A request laid out as T, sent with the key 0x71 << 8 | id.
    template <class T>
    void Send(Party& from, const T& message) {
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
        std::memcpy(m, &message, sizeof(T));
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&from), ooc_ptr(m), 0x7100u | m[1]);
    }
    template <class T>
    static T Message(std::uint8_t id, std::uint8_t transaction = 0x5A) {
        T m{};
        m.transaction = transaction;
        m.id = id;
        return m;
    }
    static Bytes Last(const Party& p) { return p.got.empty() ? Bytes{} : p.got.back(); }
    // The handle of the queued request with that operation id.
    static int HandleOf(std::uint8_t operationId) {
        for (int h = 0; h < 256; ++h)
            if (WIMRequest* r = wim_request_find(static_cast<std::uint8_t>(h));
                r && wim_request_operation_id(r) == operationId)
                return h;
        return -1;
    }

    bool refusedCard = false;
    void* server = nullptr;
    std::uint32_t blocksAtStart = 0;
    Party local{};
    Party remote{};
};

// The card side refusing the channel, as the phone's card reader does.
class WimHandlersRefused : public WimHandlers {
protected:
    WimHandlersRefused() { refusedCard = true; }
};

// The server's start asks for the card; the card side refuses the channel:
// the reader list comes back empty and the start ends with no WIM. The
// interface is ready with nothing on it: a verification names no PIN (7)
// and the WIM list is 5 without WIMs.
TEST_F(WimHandlersRefused, TheRefusedCardLeavesTheCoreStarting) {
    EXPECT_EQ(wimi_interface_state(), 0);
    auto m = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ);
    m.operationId = 4;
    m.reference = Reference();
    m.pin = Data("1234");
    Send(local, m);
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_VERIFY_PIN_RESP, WIMI_NOT_FOUND, 4}));
    Send(local, Message<WimListReq>(WIM_LIST_REQ));
    WimListResp wims;
    ASSERT_EQ(Last(local).size(), sizeof wims);
    std::memcpy(&wims, Last(local).data(), sizeof wims);
    EXPECT_EQ(wims.status, WIMI_NO_WIM);
    EXPECT_EQ(wims.count, 0);
    EXPECT_EQ(wims.list, nullptr);
    // What the booted phone's check of the refused card reads (its
    // calls on the server's task): the start's 5; for a PIN identifier (a
    // PIN of a token) a PIN status finds no WIM (5) and a verification no
    // PIN (7); nothing left waiting.
    EXPECT_EQ(wim_access_start_result(), WIMI_NO_WIM);
    auto status = Message<WimPinStatusReq>(WIM_PIN_STATUS_REQ);
    status.kind = 1;
    status.operationId = 2;
    status.reference = Block(Id22({6, 7, 0, 1, 2, 3, 4, 5}));
    Send(local, status);
    ASSERT_EQ(Last(local).size(), sizeof(WimPinStatusResp));
    EXPECT_EQ(Last(local)[2], WIMI_NO_WIM);
    auto verify = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ);
    verify.operationId = 1;
    verify.reference = Block(Id22({6, 7, 0, 1, 2, 3, 4, 5}));
    verify.pin = Data("1234");
    Send(local, verify);
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_VERIFY_PIN_RESP, WIMI_NOT_FOUND, 1}));
    EXPECT_EQ(local.liveDuplicates, 0) << "nothing waits";
}

// A verification goes to the card and is answered once the card has: with
// the card's result as the status and the request's PIN id.
TEST_F(WimHandlers, VerifyPinAnsweredAtOnceWithTheStatusAndThePinId) {
    Ready();
    const struct {
        const char* pin;
        std::uint8_t status;
    } cases[] = {{"9876", 2}, {"5678", 0}};
    // The signing PIN: the general PIN's verification arms the key
    // identifier's WIM timer, which needs the task these tests run without.
    for (const auto& c : cases) {
        auto m = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ, 0x21);
        m.operationId = 7;
        m.reference = Block(PinIdOf(1));
        m.pin = Data(c.pin);
        const std::size_t before = local.got.size();
        Send(local, m);
        EXPECT_EQ(local.got.size(), before) << "answered once the card has";
        wscp::pump();
        EXPECT_EQ(Last(local), (Bytes{0x21, WIM_VERIFY_PIN_RESP, c.status, 7})) << c.pin;
    }
}

// Host memory behind the phone's blocks that looks, as each block goes
// back, for a PIN left in it.
struct PinWatch {
    static inline std::map<void*, std::size_t> sizes;
    static inline std::string pin;
    static inline int left = 0;
    static void* Alloc(std::size_t bytes) {
        void* p = std::aligned_alloc(16, (bytes + 15) & ~std::size_t{15});
        if (p) sizes[p] = bytes;
        return p;
    }
    static void Free(void* p) {
        if (auto it = sizes.find(p); it != sizes.end()) {
            const auto* bytes = static_cast<const char*>(p);
            if (std::search(bytes, bytes + it->second, pin.begin(), pin.end()) != bytes + it->second) ++left;
            sizes.erase(it);
        }
        std::free(p);
    }
};
const os_mem_host_heap kPinWatchHeap = {PinWatch::Alloc, PinWatch::Free};

// PINs and codes reach the core as counted copies; every block that held
// one (the request's length records, the copies) is zeroed before it goes.
TEST_F(WimHandlers, PinRecordsAreWipedBeforeTheyAreFreed) {
    Ready();
    struct Case {
        std::uint8_t id;
        std::uint8_t core;  // the interface's answer: 7 for a reference naming no PIN or key of the card
    } const cases[] = {{WIM_VERIFY_PIN_REQ, 7},  {WIM_PIN_CHANGE_REQ, 7},     {WIM_PIN_UNBLOCK_REQ, 7},
                       {WIM_PIN_ENABLE_REQ, 7},  {WIM_PIN_DISABLE_REQ, 7},    {WIM_SIGNED_CONTENT_REQ, 7},
                       {WIM_DATA_SIGN_REQ, 7},   {WIM_VERIFY_PIN_REQ, 14}};
    PinWatch::pin = "73915";
    os_mem_host_heap_set(&kPinWatchHeap);
    for (const Case& c : cases) {
        PinWatch::left = 0;
        if (c.core == 14) wcs::state_set(WIMI_STATE_STOPPED);  // gated: the access layer frees the copy
        switch (c.id) {
            case WIM_PIN_CHANGE_REQ:
            case WIM_PIN_UNBLOCK_REQ: {
                auto m = Message<WimPinCodesReq>(c.id);
                m.reference = Reference();
                m.first = Data(PinWatch::pin);
                m.second = Data(PinWatch::pin);
                Send(local, m);
                break;
            }
            case WIM_SIGNED_CONTENT_REQ: {
                auto m = Message<WimSignedContentReq>(c.id);
                m.firstOption = 1;
                m.reference = Reference();
                m.pin = Data(PinWatch::pin);
                m.text = Data("text");
                Send(local, m);
                break;
            }
            case WIM_DATA_SIGN_REQ: {
                auto m = Message<WimDataSignReq>(c.id);
                m.reference = Reference();
                m.pin = Data(PinWatch::pin);
                m.data = Data("data");
                Send(local, m);
                break;
            }
            default: {
                auto m = Message<WimPinReq>(c.id);
                m.reference = Reference();
                m.pin = Data(PinWatch::pin);
                Send(local, m);
                break;
            }
        }
        EXPECT_EQ(Last(local).at(1), c.id + 1);
        EXPECT_EQ(Last(local).at(2), c.core) << int(c.id);
        EXPECT_EQ(PinWatch::left, 0) << "a block went back with the PIN in it, request " << int(c.id);
    }
    os_mem_host_heap_set(nullptr);
}

// A PIN that reaches the card: the command that carried it and every copy
// are zeroed before they go.
TEST_F(WimHandlers, APinSentToTheCardIsWipedFromEveryBlock) {
    Ready();
    const Bytes pinId = PinIdOf(1);
    ASSERT_FALSE(pinId.empty());
    PinWatch::pin = "73915";
    os_mem_host_heap_set(&kPinWatchHeap);
    PinWatch::left = 0;
    auto m = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ);
    m.operationId = 3;
    m.reference = Block(pinId);
    m.pin = Data(PinWatch::pin);
    Send(local, m);
    wscp::pump();
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_VERIFY_PIN_RESP, 2, 3})) << "a wrong PIN";
    EXPECT_EQ(PinWatch::left, 0) << "a block went back with the PIN in it";
}

// Host memory that refuses every block once armed: armed as the server
// takes the requester's proxy, after the request itself is made, so the
// answer is the block that cannot be had.
struct RefuseAfterArming {
    static inline bool armed = false;
    static void* Alloc(std::size_t bytes) {
        return armed ? nullptr : std::aligned_alloc(16, (bytes + 15) & ~std::size_t{15});
    }
    static void Free(void* p) { std::free(p); }
};
const os_mem_host_heap kRefusingHeap = {RefuseAfterArming::Alloc, RefuseAfterArming::Free};
OocWord DuplicateThenRefuse(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord duplicate = Duplicate(o, id, a1, a2, a3);
    RefuseAfterArming::armed = true;
    return duplicate;
}
const OocEvent kRefusingPartyEvents[] = {{CL_DUPLICATE, DuplicateThenRefuse},
                                         {CL_RELEASE, Release},
                                         {CL_IS_LOCAL, IsLocal},
                                         {CL_SEND_WITH_RESOURCE, Answer},
                                         {0, nullptr}};
const OocClass kRefusingPartyClass = {&kRefusingPartyClass, &Object_Class, kRefusingPartyEvents, 4, sizeof(Party),
                                      "WimTestRequesterWithoutMemory"};

// An answer that cannot be allocated cannot be sent: the request goes with
// its message and whatever the core handed over, rather than wait in the
// queue until the server stops.
TEST_F(WimHandlers, ARequestWhoseAnswerCannotBeMadeGoes) {
    Ready();
    Party starved{&kRefusingPartyClass, nullptr, true, 0, {}};
    for (const std::uint8_t id : {WIM_PIN_LIST_REQ, WIM_LIST_REQ, WIM_CLOSE_REQ, WIM_DETAILS_REQ,
                                  WIM_CERT_DETAILS_REQ, WIM_STORE_CLEAR_REQ, WIM_UNSUPPORTED_2D_REQ}) {
        const std::uint32_t before = LiveBlocks();
        os_mem_host_heap_set(&kRefusingHeap);
        if (id == WIM_LIST_REQ) {
            Send(starved, Message<WimListReq>(id));
        } else {
            auto m = Message<WimRefReq>(id);
            m.reference = id == WIM_STORE_CLEAR_REQ ? nullptr : Reference();
            Send(starved, m);
        }
        os_mem_host_heap_set(nullptr);
        RefuseAfterArming::armed = false;
        EXPECT_TRUE(starved.got.empty()) << int(id);
        EXPECT_EQ(starved.liveDuplicates, 0) << "request 0x" << std::hex << int(id) << " still queued";
        EXPECT_EQ(LiveBlocks(), before) << "request 0x" << std::hex << int(id);
    }
}

// A reference of an unknown kind (3) is refused by the store at once.
TEST_F(WimHandlers, CertDeleteErrorAnsweredWithTheStatusAndTheOperationId) {
    auto m = Message<WimCertDeleteReq>(WIM_CERT_DELETE_REQ);
    m.operationId = 0x33;
    m.reference = Reference();
    Send(local, m);
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_CERT_DELETE_RESP, 7, 0x33}));
}

// Requesters on another device: answered at once, nothing reaches the core
// or the store, their pointers are not touched.
TEST_F(WimHandlers, RemoteRequestersAreNotServed) {
    Ready();
    const std::size_t cardBefore = wscp::card().log.size();
    auto close = Message<WimCloseReq>(WIM_CLOSE_REQ);
    close.reference = reinterpret_cast<std::uint8_t*>(0x1234);
    Send(remote, close);
    EXPECT_EQ(Last(remote), (Bytes{0x5A, WIM_CLOSE_RESP}));

    auto verify = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ);
    verify.operationId = 2;
    verify.pin = reinterpret_cast<WimData*>(0x5678);
    Send(remote, verify);
    EXPECT_EQ(Last(remote), (Bytes{0x5A, WIM_VERIFY_PIN_RESP, 255, 2}));

    auto save = Message<WimCertSaveReq>(WIM_CERT_SAVE_REQ);
    save.operationId = 9;
    save.data = reinterpret_cast<std::uint8_t*>(0x9ABC);
    Send(remote, save);
    EXPECT_EQ(Last(remote), (Bytes{0x5A, WIM_CERT_SAVE_RESP, 255, 0}));
    wscp::pump();
    EXPECT_EQ(wscp::card().log.size(), cardBefore) << "nothing reached the card";
    // Nothing reached the store's groups.
    for (std::uint8_t group : {83, 205, 206}) {
        std::uint32_t size = 0;
        EXPECT_NE(wim_pemba_pmm_record_size_get(group, 0, &size), WIM_STATUS_OK) << int(group);
    }
}

// Clearing the store changes the store: only a requester on this device
// has it done; for one on another device the groups stay.
TEST_F(WimHandlers, StoreClearOnlyForALocalRequester) {
    const std::uint8_t bytes[3] = {1, 2, 3};
    const auto holds = [](std::uint8_t group) {
        std::uint32_t size = 0;
        return wim_pemba_pmm_record_size_get(group, 0, &size) == WIM_STATUS_OK && size == 3;
    };
    for (std::uint8_t group : {83, 205, 206}) ASSERT_EQ(wim_pemba_pmm_record_write(group, 0, bytes, 3), 0);
    Send(remote, Message<WimStatusResp>(WIM_STORE_CLEAR_REQ));
    EXPECT_EQ(Last(remote), (Bytes{0x5A, WIM_STORE_CLEAR_RESP, 255}));
    for (std::uint8_t group : {83, 205, 206}) EXPECT_TRUE(holds(group)) << int(group);

    Send(local, Message<WimStatusResp>(WIM_STORE_CLEAR_REQ));
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_STORE_CLEAR_RESP, 0}));
    for (std::uint8_t group : {83, 205, 206}) EXPECT_FALSE(holds(group)) << int(group);
}

// The interface refuses these option bytes; the signing record (PIN and
// text copies) is freed all the same. Accepted ones go on to a signature
// with the named key, which this card does not have: another status.
TEST_F(WimHandlers, SignedContentWithRefusedOptionsGets11) {
    Ready();
    struct Case {
        std::uint8_t first;
        std::uint16_t options;
        bool refused;
    } const cases[] = {{3, 0, true}, {0, 1, true}, {1, 8, true}, {2, 7, false}, {1, 0, false}};
    for (const Case& c : cases) {
        auto m = Message<WimSignedContentReq>(WIM_SIGNED_CONTENT_REQ);
        m.firstOption = c.first;
        m.secondOption = 0x6A;
        wim_be16_set(m.options, c.options);
        m.reference = Reference();
        m.pin = Data("1234");
        m.text = Data("pay 10");
        Send(local, m);
        const Bytes got = Last(local);
        ASSERT_EQ(got.size(), sizeof(WimSignResp));
        if (c.refused)
            EXPECT_EQ(got[2], 11) << int(c.first) << " " << c.options;
        else
            EXPECT_NE(got[2], 11) << int(c.first) << " " << c.options;
        WimSignResp reply;
        std::memcpy(&reply, got.data(), sizeof reply);
        EXPECT_EQ(reply.result, nullptr);
    }
}

// A save the store refuses at once (a target of an unknown kind) is
// answered by the server with the operation id; one the phone store takes
// is answered through the hook with the store's status. The pointers go
// either way (ASan).
TEST_F(WimHandlers, CertSaveAnswersThroughItsHookAndFreesThePointers) {
    struct Case {
        Bytes reference;
        std::uint8_t status;
        std::uint8_t value;
    } const cases[] = {
        {Bytes(WIM_REFERENCE_SIZE, 3), 7, 5},  // kind 3: no store of that kind
        {Bytes{3, 1, 0, 0, 83}, 15, 0},        // the phone store: the bytes are no certificate
    };
    for (const Case& c : cases) {
        auto m = Message<WimCertSaveReq>(WIM_CERT_SAVE_REQ);
        m.operationId = 5;
        m.type = 1;
        wim_be16_set(m.length, 3);
        m.labelLength = 2;
        m.subjectHashLength = 20;
        m.keyIdHashLength = 200;  // more than its field holds: cut to the field
        m.keyHash = Block(Bytes(20, 1));
        Bytes reference = c.reference;
        reference.resize(WIM_REFERENCE_SIZE, 0);
        m.reference = Block(reference);
        m.label = Block({'C', 'A'});
        m.data = Block({1, 2, 3});
        Send(local, m);
        EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_CERT_SAVE_RESP, c.status, c.value}));
    }
    std::uint32_t size = 0;
    EXPECT_NE(wim_pemba_pmm_record_size_get(WIM_DS_GROUP_INDEX, 0, &size), WIM_STATUS_OK);
}

TEST_F(WimHandlers, UnsupportedRequestsFreeTheirPointer) {
    for (std::uint8_t id : {WIM_UNSUPPORTED_2D_REQ, WIM_UNSUPPORTED_2F_REQ}) {
        auto m = Message<WimUnsupportedReq>(id);
        m.reference = Block({1, 2, 3, 4});
        Send(local, m);
        EXPECT_EQ(Last(local), (Bytes{0x5A, static_cast<std::uint8_t>(id + 1), 255, 0}));
    }
}

// A WTLS certificate of the given subject (its signature is not checked
// for a plain certificate).
Bytes WtlsCertificate(const std::string& subject) {
    Bytes out{1, 2};
    const auto name = [&](const std::string& text) {
        out.insert(out.end(), {1, 0, 4, static_cast<std::uint8_t>(text.size())});
        out.insert(out.end(), text.begin(), text.end());
    };
    name("Issuer");
    out.insert(out.end(), {0x3B, 0x9A, 0xCA, 0x00, 0x77, 0x35, 0x94, 0x00});
    name(subject);
    out.insert(out.end(), {2, 0, 0, 3, 1, 0, 1, 0, 8, 0xC1, 2, 3, 4, 5, 6, 7, 9, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    return out;
}

// The parse answer passes the parse check: a certificate the store holds
// already is reported 13, another one keeps its status; a refused parse is
// answered at once with the request's length bytes and data.
TEST_F(WimHandlers, ParseAnswersPassTheStoredCheck) {
    const Bytes held = WtlsCertificate("Held");
    auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
    record->type = 2;
    record->length = static_cast<std::uint16_t>(held.size());
    record->data = Block(held);
    ASSERT_EQ(wim_ds_cert_save(record, 0, nullptr), WIM_STATUS_OK);
    struct Case {
        Bytes data;
        std::uint8_t type;
        std::uint8_t answered;
    } const cases[] = {{held, 2, 13}, {WtlsCertificate("New"), 2, 0}, {{0x30, 0x00}, 0xF1, 15}, {held, 1, 15}};
    for (const Case& c : cases) {
        auto m = Message<WimCertParseReq>(WIM_CERT_PARSE_REQ);
        m.type = c.type;
        wim_be16_set(m.length, static_cast<std::uint16_t>(c.data.size()));
        m.data = Block(c.data);
        Send(local, m);
        WimCertParseResp reply;
        ASSERT_EQ(Last(local).size(), sizeof reply);
        std::memcpy(&reply, Last(local).data(), sizeof reply);
        EXPECT_EQ(reply.status, c.answered) << int(c.type);
        EXPECT_EQ(wim_be16(reply.length), c.data.size());
        EXPECT_EQ(reply.data, m.data);
        EXPECT_EQ(reply.record != nullptr, c.answered != 15) << int(c.type);
        wim_pemba_free_record(reply.record);
        wim_pemba_free(reply.data);  // back to the requester
    }
}

// The WIM's details move into the answer: its two bytes, its buffer and
// three new length records with its texts; the core's record goes.
TEST_F(WimHandlers, WimDetailsMoveIntoTheAnswer) {
    Ready();
    auto m = Message<WimDetailsReq>(WIM_DETAILS_REQ);
    m.reference = Block(TokenId());
    Send(local, m);
    WimDetailsResp reply;
    ASSERT_EQ(Last(local).size(), sizeof reply);
    std::memcpy(&reply, Last(local).data(), sizeof reply);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.detail[0], 0) << "the general PIN needs its entry";
    EXPECT_EQ(reply.detail[1], 0);
    const std::string texts[3] = {"WIM-1", "R740 Test", std::string("\x01\x02\x03\x04\x05", 5)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(reply.text[i], nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.text[i]->data), reply.text[i]->length), texts[i]);
        wim_pemba_free(reply.text[i]->data);
        wim_pemba_free(reply.text[i]);
    }
    wim_pemba_free(reply.buffer);

    ASSERT_NE(reply.buffer, nullptr);
    // A core that is not ready: its byte, nothing moved.
    wcs::state_set(WIMI_STATE_FAILED);
    m.reference = Reference();
    Send(local, m);
    std::memcpy(&reply, Last(local).data(), sizeof reply);
    EXPECT_EQ(reply.status, 6);
    EXPECT_EQ(reply.text[0], nullptr);
}

// ---- The callback table ----

// A callback whose handle names no queued request frees what it is handed
// and sends nothing.
TEST_F(WimHandlers, ACallbackForAnUnknownHandleFreesItsDataAndSendsNothing) {
    const std::uint32_t before = LiveBlocks();
    const std::uint8_t h = 200;
    ASSERT_EQ(wim_request_find(h), nullptr);
    wim_wimi_cb.signed_content(h, 0, 3, Block({1, 2, 3}));
    wim_wimi_cb.data_sign(h, 0, 3, Block({1, 2, 3}));
    wim_wimi_cb.hook_data(h, 0, 1, 3, Block({1, 2, 3}));
    wim_wimi_cb.random(h, 3, Block({1, 2, 3}));
    wim_wimi_cb.cert_parse(h, 0, 3, Block({1, 2, 3}), nullptr);
    wim_wimi_cb.clientkeyexch(h, 2, 0, 3, Block({1, 2, 3}), Block({9}));
    wim_wimi_cb.hash_sign(h, 2, 0, 3, Block({1, 2, 3}));
    wim_wimi_cb.finished(h, 2, 0, 3, Block({1, 2, 3}));
    wim_wimi_cb.keys(h, 2, 0, 1, Block({1}), Block({2}), 1, Block({3}), Block({4}), 1, Block({5}), Block({6}),
                     Block({7}));
    auto* status = static_cast<WimPinStatusRecord*>(wim_pemba_calloc(sizeof(WimPinStatusRecord)));
    status->label = Block({'P', 'I', 'N'});
    status->labelLength = 3;
    wim_wimi_cb.pin_status(h, 0, 0, status);
    wim_wimi_cb.verify_pin(h, 0, 0);
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_TRUE(local.got.empty());
    EXPECT_TRUE(remote.got.empty());
}

// Two verifications wait at once, each under its own handle; each answer
// goes only to its own requester, in the order the core gives them.
TEST_F(WimHandlers, TwoWaitingRequestsAreEachAnsweredByTheirOwnCallback) {
    Ready();
    Party other{&kPartyClass, nullptr, true, 0, {}};
    auto first = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ, 0x11);
    first.operationId = 1;
    first.reference = Block(PinIdOf(1));
    first.pin = Data("1111");
    Send(local, first);
    auto second = Message<WimVerifyPinReq>(WIM_VERIFY_PIN_REQ, 0x22);
    second.operationId = 2;
    second.reference = Block(PinIdOf(1));
    second.pin = Data("2222");
    Send(other, second);
    EXPECT_TRUE(local.got.empty());
    EXPECT_TRUE(other.got.empty());
    const int h1 = HandleOf(1), h2 = HandleOf(2);
    ASSERT_GE(h1, 0);
    ASSERT_GE(h2, 0);
    ASSERT_NE(h1, h2);

    wim_wimi_cb.verify_pin(static_cast<std::uint8_t>(h2), 0x42, 3);
    EXPECT_TRUE(local.got.empty());
    EXPECT_EQ(other.got, (std::vector<Bytes>{{0x22, WIM_VERIFY_PIN_RESP, 3, 0x42}}));
    wim_wimi_cb.verify_pin(static_cast<std::uint8_t>(h1), 0x41, 0);
    EXPECT_EQ(local.got, (std::vector<Bytes>{{0x11, WIM_VERIFY_PIN_RESP, 0, 0x41}}));
    EXPECT_EQ(other.got.size(), 1u);
    EXPECT_EQ(wim_request_find(static_cast<std::uint8_t>(h1)), nullptr);
    EXPECT_EQ(other.liveDuplicates, 0);
}

// A held PIN status completed later through the table: the answer carries
// the core's record, whose label and item move into new records.
TEST_F(WimHandlers, APendingPinStatusIsAnsweredByEntry2) {
    Ready();
    auto m = Message<WimPinStatusReq>(WIM_PIN_STATUS_REQ);
    m.kind = 1;
    m.operationId = 6;
    m.reference = Block(TokenId());
    Send(local, m);
    EXPECT_TRUE(local.got.empty());
    const int h = HandleOf(6);
    ASSERT_GE(h, 0);
    auto* record = static_cast<WimPinStatusRecord*>(wim_pemba_calloc(sizeof(WimPinStatusRecord)));
    record->state = 1;
    record->secondState = 3;
    record->buffer = Block({7});
    record->labelLength = 3;
    record->label = Block({'P', 'I', 'N'});
    record->itemLength = 1;
    record->item = Block({9});
    wim_wimi_cb.pin_status(static_cast<std::uint8_t>(h), 0x10, 0, record);
    ASSERT_EQ(local.got.size(), 1u);
    WimPinStatusResp reply;
    ASSERT_EQ(local.got[0].size(), sizeof reply);
    std::memcpy(&reply, local.got[0].data(), sizeof reply);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.state, 1);
    EXPECT_EQ(reply.secondState, 3);
    EXPECT_EQ(reply.value, 0x10);
    ASSERT_NE(reply.label, nullptr);
    ASSERT_NE(reply.item, nullptr);
    EXPECT_EQ(reply.label->length, 3);
    EXPECT_EQ(std::memcmp(reply.label->data, "PIN", 3), 0);
    EXPECT_EQ(reply.item->length, 1);
    EXPECT_EQ(reply.item->data[0], 9);
    EXPECT_EQ(reply.buffer[0], 7);
    // The answer's records are the requester's.
    wim_pemba_free(reply.buffer);
    wim_pemba_free(reply.label->data);
    wim_pemba_free(reply.label);
    wim_pemba_free(reply.item->data);
    wim_pemba_free(reply.item);
}

// The fixture's card through the server: the WIM list names its WIM, a
// PIN status asked of the card carries the general PIN's label and
// identifier, and a sign text for a key the card does not have is answered
// once, at once, without a result; everything the answers carry is the
// requester's (counted blocks).
TEST_F(WimHandlers, TheCoreStandInPlaysACardWithAUsersKey) {
    Ready();
    Send(local, Message<WimListReq>(WIM_LIST_REQ));
    WimListResp wims;
    ASSERT_EQ(Last(local).size(), sizeof wims);
    std::memcpy(&wims, Last(local).data(), sizeof wims);
    EXPECT_EQ(wims.status, 0);
    ASSERT_EQ(wims.count, 1);
    ASSERT_NE(wims.list, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wims.list->label), wims.list->labelLength), "WIM-1");
    EXPECT_EQ(wims.list->next, nullptr);
    wim_pemba_free_wim_list(wims.list);

    auto status = Message<WimPinStatusReq>(WIM_PIN_STATUS_REQ);
    status.kind = 1;
    status.reference = Block(TokenId());
    Send(local, status);
    wscp::pump();
    WimPinStatusResp pin;
    ASSERT_EQ(Last(local).size(), sizeof pin);
    std::memcpy(&pin, Last(local).data(), sizeof pin);
    EXPECT_EQ(pin.status, 0);
    ASSERT_NE(pin.label, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pin.label->data), pin.label->length), "General PIN");
    ASSERT_NE(pin.buffer, nullptr);
    EXPECT_EQ(Bytes(pin.buffer, pin.buffer + WIM_REFERENCE_SIZE), PinIdOf(0));
    wim_pemba_free(pin.buffer);
    wim_pemba_free(pin.label->data);
    wim_pemba_free(pin.label);
    if (pin.item) {
        wim_pemba_free(pin.item->data);
        wim_pemba_free(pin.item);
    }

    auto once = Message<WimSignedContentReq>(WIM_SIGNED_CONTENT_REQ);
    once.firstOption = 1;
    once.reference = Reference();
    once.pin = Data("5678");
    once.text = Data("Pay 10 EUR");
    const std::size_t answers = local.got.size();
    Send(local, once);
    wscp::pump();
    ASSERT_EQ(local.got.size(), answers + 1);
    WimSignResp at;
    ASSERT_EQ(Last(local).size(), sizeof at);
    std::memcpy(&at, Last(local).data(), sizeof at);
    EXPECT_NE(at.status, 0);
    EXPECT_EQ(at.result, nullptr);
}

// Card data of length 0 from the card side reaches the card path as an
// answer without data, the reason mapped by the server: the waiting
// operation ends with it as its result (reason 0, no data at all, with 15).
// With data, the answer and its status
// word reach it (a selection answered 9000 ends well), and the card path
// frees the block. Answers no session waits for are dropped.
// The card path's sessions travel to the card side under 0xE0 to 0xFF.
constexpr OocWord kSessionTags = 0xDF;
TEST_F(WimHandlers, EmptyCardDataReachesTheCardPathAsAFailedAnswer) {
    Ready();
    void* deleg = wim_server_card_deleg();
    ASSERT_NE(deleg, nullptr);
    std::uint8_t path[] = {0x3F, 0x00};
    WimiSlBuffer file{path, 2};
    const std::pair<OocWord, int> cases[] = {{0, 15}, {1, 1}, {2, 2}, {3, 9}, {4, 4}, {200, 4}};
    for (const auto& [reason, result] : cases) {
        SCOPED_TRACE(static_cast<int>(reason));
        WimiCardSession* session = wimi_card_session_new();
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(wimi_sl_select_path(session->context, &file, nullptr), 0);
        ooc_send(deleg, WIM_SIM_DELEG_DATA, 0, static_cast<OocWord>(kSessionTags + session->tag) << 16, reason);
        EXPECT_EQ(session->context->operation, 0);
        EXPECT_EQ(session->context->result, result);
        wimi_card_session_free(session);
    }
    WimiCardSession* session = wimi_card_session_new();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(wimi_sl_select_path(session->context, &file, nullptr), 0);
    ooc_send(deleg, WIM_SIM_DELEG_DATA, 0, static_cast<OocWord>(kSessionTags + session->tag) << 16 | 2,
             ooc_ptr(Block({0x90, 0x00})));
    EXPECT_EQ(session->context->operation, 0);
    EXPECT_EQ(session->context->result, 0);
    // No session waits on this tag now: dropped, the block freed.
    ooc_send(deleg, WIM_SIM_DELEG_DATA, 0, static_cast<OocWord>(kSessionTags + session->tag) << 16 | 2,
             ooc_ptr(Block({0x90, 0x00})));
    wimi_card_session_free(session);
}

// Card data the core sends goes to the card side as a copy (the caller's
// stays its own); the card side drops it.
TEST_F(WimHandlers, CardSendGoesToTheCardSideAsACopy) {
    const Bytes apdu{0x00, 0xA4, 0x04, 0x00};
    wim_wimi_cb.card_send(0, 2, 0, static_cast<std::uint16_t>(apdu.size()), apdu.data());
    EXPECT_EQ(wim_sim_deleg_standin_dropped(), 1);
    // The core's card-open result for a handle without a running card
    // operation continues nothing.
    wim_wimi_cb.card_opened(0, 3);
    EXPECT_EQ(*wimi_card_operations(), nullptr);
}

}  // namespace

}  // namespace wim_handlers_test

namespace wim_handlers_test {

namespace {

// Save, list, details and delete through the server reach the phone store
// in permanent memory: the list names the saved certificate by its label
// and a kind-1 reference, the details decode it, the delete answers
// through the callback and the list is empty afterwards.
TEST_F(WimHandlers, StoreRoundTripThroughTheServer) {
    const Bytes certificate = WtlsCertificate("Round trip");
    auto save = Message<WimCertSaveReq>(WIM_CERT_SAVE_REQ);
    save.operationId = 4;
    save.type = 2;
    wim_be16_set(save.length, static_cast<std::uint16_t>(certificate.size()));
    save.labelLength = 4;
    save.label = Block({'M', 'i', 'n', 'e'});
    save.data = Block(certificate);
    Send(local, save);
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_CERT_SAVE_RESP, 0, 0}));

    const auto list = [&](std::uint8_t* status, std::uint8_t* count) {
        auto m = Message<WimCertListReq>(WIM_CERT_LIST_REQ);
        auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
        Bytes reference(WIM_REFERENCE_SIZE, 0);
        reference[1] = WIM_REF_PHONE;
        filter->reference = Block(reference);
        m.filter = filter;
        Send(local, m);
        WimCertListResp reply{};
        EXPECT_EQ(Last(local).size(), sizeof reply);
        std::memcpy(&reply, Last(local).data(), sizeof reply);
        *status = reply.status;
        *count = reply.count;
        return reply.list;
    };
    std::uint8_t status = 255, count = 0;
    WimListNode* found = list(&status, &count);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Bytes(found->label, found->label + found->labelLength), (Bytes{'M', 'i', 'n', 'e'}));
    const Bytes reference(found->reference, found->reference + WIM_REFERENCE_SIZE);
    wim_pemba_free_store_list(found);
    EXPECT_EQ(reference[0], 3);
    EXPECT_EQ(reference[1], WIM_REF_PHONE);
    EXPECT_EQ(reference[4], WIM_DS_GROUP_CERTS);

    auto details = Message<WimCertDetailsReq>(WIM_CERT_DETAILS_REQ);
    details.reference = Block(reference);
    Send(local, details);
    WimCertDetailsResp detailsReply{};
    ASSERT_EQ(Last(local).size(), sizeof detailsReply);
    std::memcpy(&detailsReply, Last(local).data(), sizeof detailsReply);
    EXPECT_EQ(detailsReply.status, 0);
    ASSERT_NE(detailsReply.record, nullptr);
    const std::string subject = "Round trip";
    EXPECT_EQ(Bytes(detailsReply.record->subject, detailsReply.record->subject + detailsReply.record->subjectLength),
              Bytes(subject.begin(), subject.end()));
    wim_pemba_free_record(detailsReply.record);

    auto remove = Message<WimCertDeleteReq>(WIM_CERT_DELETE_REQ);
    remove.operationId = 8;
    remove.reference = Block(reference);
    Send(local, remove);
    EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_CERT_DELETE_RESP, 0, 0}));
    found = list(&status, &count);
    EXPECT_EQ(status, 8);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(found, nullptr);
}

}  // namespace

}  // namespace wim_handlers_test

namespace wim_handlers_test {

namespace {

// ---- End to end on the simulated card ----

// A PIN's requests through resource 0x71 on the fixture's card, each
// answered once the card has: the signing PIN verified, a wrong PIN (2, the
// card's counter down), the last try (3, blocked), unblocked with its PUK
// and a new PIN, changed. (The general PIN's operations arm the key
// identifier's WIM timer, which needs the task these tests run without.)
class WimCardEndToEnd : public WimHandlers {
protected:
    // A one-PIN request answered after the card: the answer's status.
    int OnePin(std::uint8_t id, const Bytes& pinId, const std::string& pin) {
        auto m = Message<WimPinReq>(id, 0x31);
        m.operationId = 9;
        m.reference = Block(pinId);
        m.pin = Data(pin);
        Send(local, m);
        wscp::pump();
        const Bytes got = Last(local);
        return got.size() >= 3 && got[1] == id + 1 ? got[2] : -1;
    }
    int TwoCodes(std::uint8_t id, const Bytes& pinId, const std::string& first, const std::string& second) {
        auto m = Message<WimPinCodesReq>(id, 0x32);
        m.reference = Block(pinId);
        m.first = Data(first);
        m.second = Data(second);
        Send(local, m);
        wscp::pump();
        const Bytes got = Last(local);
        return got.size() >= 3 && got[1] == id + 1 ? got[2] : -1;
    }
    int Tries(std::uint8_t reference) {
        const simwim::Pin* pin = wscp::card().pin(reference);
        return pin ? pin->tries : -1;
    }
};

TEST_F(WimCardEndToEnd, PinsAreVerifiedBlockedUnblockedAndChangedOnTheCard) {
    Ready();
    const Bytes signing = PinIdOf(1);
    ASSERT_FALSE(signing.empty());
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "5678"), 0);
    EXPECT_EQ(Tries(2), 3);
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "0000"), 2);
    EXPECT_EQ(Tries(2), 2) << "the card's counter down";
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "0001"), 2);
    EXPECT_EQ(Tries(2), 1);
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "0002"), 3) << "the last try: blocked";
    EXPECT_EQ(Tries(2), 0);
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "5678"), 3) << "blocked, even with the right PIN";

    // Unblocked with the signing PIN's PUK and a new PIN.
    EXPECT_EQ(TwoCodes(WIM_PIN_UNBLOCK_REQ, signing, "87654321", "2468"), 0);
    EXPECT_EQ(Tries(2), 3);
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "2468"), 0);
    // Changed: the old code, then the new one.
    EXPECT_EQ(TwoCodes(WIM_PIN_CHANGE_REQ, signing, "2468", "1357"), 0);
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "1357"), 0);
    EXPECT_EQ(OnePin(WIM_VERIFY_PIN_REQ, signing, "2468"), 2) << "the old PIN no longer";
}

}  // namespace

}  // namespace wim_handlers_test

namespace wim_handlers_test {

namespace {

// The signature's DigestInfo checked with the public key of the fixture's
// certificate, as `openssl pkeyutl -verify` does.
bool Verifies(const std::string& certFile, const Bytes& data, const Bytes& signature) {
    std::ifstream in(wscp::folder() + "/" + certFile, std::ios::binary);
    const Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return false;
    EVP_PKEY* key = X509_get_pubkey(cert);
    EVP_PKEY_CTX* ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    const bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_verify(ctx, signature.data(), signature.size(), data.data(), data.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(cert);
    return ok;
}

// The DigestInfo signText signs with a nonce: SHA-1 over the DER
// authenticated attributes (the nonce's prefix, the nonce, the message
// digest's prefix, the content's SHA-1).
Bytes NonceDigestInfo(const Bytes& content, const Bytes& nonce) {
    const Bytes prefix = {0x31, 0x59, 0x30, 0x18, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09,
                          0x03, 0x31, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01,
                          0x30, 0x18, 0x06, 0x0A, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x19, 0x03,
                          0x31, 0x0A, 0x04, 0x08};
    const Bytes middle = {0x30, 0x23, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04, 0x31, 0x16, 0x04, 0x14};
    std::uint8_t contentDigest[20];
    SHA1(content.data(), content.size(), contentDigest);
    Bytes hashed = prefix;
    hashed.insert(hashed.end(), nonce.begin(), nonce.end());
    hashed.insert(hashed.end(), middle.begin(), middle.end());
    hashed.insert(hashed.end(), contentDigest, contentDigest + 20);
    std::uint8_t digest[20];
    SHA1(hashed.data(), hashed.size(), digest);
    Bytes out = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
    out.insert(out.end(), digest, digest + 20);
    return out;
}

// signText through 0x28 with the card's signing key (named by its index)
// and the signing PIN: the answer 0x29 carries a SignedContent whose
// signature verifies with the signing certificate's key over the digest of
// the authenticated attributes with the nonce the server drew (found in
// the SignedContent); a wrong PIN gives 2 and no result.
TEST_F(WimCardEndToEnd, SignTextWithTheSigningKeyGivesASignedContentThatVerifies) {
    Ready();
    const std::string text = "Pay 10 EUR";
    const Bytes content(text.begin(), text.end());
    const Bytes signingKey = {6, 13, 1, 1, 2, 3, 4, 5};  // key index 1 of the token 0102030405
    struct Case {
        const char* pin;
        std::uint8_t status;
    } const cases[] = {{"5678", 0}, {"0000", 2}};
    for (const Case& c : cases) {
        auto m = Message<WimSignedContentReq>(WIM_SIGNED_CONTENT_REQ, 0x44);
        m.firstOption = 1;
        m.secondOption = 0x6A;
        Bytes key = signingKey;
        key.resize(WIM_REFERENCE_SIZE, 0);
        m.reference = Block(key);
        m.pin = Data(c.pin);
        m.text = Data(text);
        Send(local, m);
        wscp::pump();
        WimSignResp reply;
        ASSERT_EQ(Last(local).size(), sizeof reply) << c.pin;
        std::memcpy(&reply, Last(local).data(), sizeof reply);
        EXPECT_EQ(reply.id, WIM_SIGNED_CONTENT_RESP);
        EXPECT_EQ(reply.status, c.status) << c.pin;
        if (c.status != 0) {
            EXPECT_EQ(reply.result, nullptr);
            continue;
        }
        ASSERT_NE(reply.result, nullptr);
        const Bytes signedContent(reply.result->data, reply.result->data + reply.result->length);
        wim_pemba_free(reply.result->data);
        wim_pemba_free(reply.result);
        ASSERT_GE(signedContent.size(), 4u);
        EXPECT_EQ(signedContent[0], 1) << "version";
        const std::size_t length = signedContent[2] << 8 | signedContent[3];
        ASSERT_EQ(length, 128u);
        ASSERT_GE(signedContent.size(), 4 + length);
        const Bytes signature(signedContent.begin() + 4, signedContent.begin() + 4 + 128);
        bool verified = false;
        for (std::size_t at = 4 + length; !verified && at + 8 <= signedContent.size(); ++at)
            verified = Verifies("sign.der",
                                NonceDigestInfo(content, Bytes(signedContent.begin() + static_cast<long>(at),
                                                               signedContent.begin() + static_cast<long>(at) + 8)),
                                signature);
        EXPECT_TRUE(verified) << "the signature over the digest with the SignedContent's nonce";
    }
}

}  // namespace

}  // namespace wim_handlers_test
