// The multi-part transfers (0x1A save, 0x1C read) through the WIM server in
// a running task (wim_card_phone: the real card reader beside it) on the
// phone store. Each transfer's inactivity timer is read and stepped to its
// end inside the task (phone time), never waited for.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cert.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "wim_card_phone.h"
#include "wim_cb.h"
#include "wim_cert_parts.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"
#include "wim_server.h"
#include "wim_access.h"
#include "wimi_wm.h"

namespace wim_cert_parts_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The requester: answers arrive through its proxy duplicate ----
struct Party {
    const OocClass* cls;
    Party* original;
    std::vector<Bytes>* got;
};
std::vector<Bytes> g_got;
int g_duplicates = 0;

OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_duplicates;
    return ooc_ptr(new Party{static_cast<Party*>(o)->cls, static_cast<Party*>(o), &g_got});
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Party*>(o);
    if (p->original) {
        --g_duplicates;
        delete p;
    }
    return 0;
}
OocWord IsLocal(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
OocWord Answer(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a3);
    if (!m) return 0;
    g_got.emplace_back(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kPartyEvents[] = {{CL_DUPLICATE, Duplicate},
                                 {CL_RELEASE, Release},
                                 {CL_IS_LOCAL, IsLocal},
                                 {CL_SEND_WITH_RESOURCE, Answer},
                                 {0, nullptr}};
const OocClass kPartyClass = {&kPartyClass, &Object_Class, kPartyEvents, 4, sizeof(Party), "WimPartsRequester"};
Party g_party{&kPartyClass, nullptr, &g_got};

void* g_server = nullptr;
std::uint32_t g_blocks = 0;

Bytes g_big;  // a 1500-byte X.509 certificate (read before the phone runs)

void Send(const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    ooc_send(g_server, CL_MESSAGE_IN, ooc_ptr(&g_party), ooc_ptr(m), 0x7100u | m[1]);
    wcp::settle();
}

Bytes Last() { return g_got.empty() ? Bytes{} : g_got.back(); }

// A 0x1A piece: header, label, the piece's bytes.
Bytes SavePiece(std::uint8_t transfer, bool last, std::uint8_t type, std::uint16_t total, const Bytes& part,
                const std::string& label = "Big") {
    Bytes m(WIM_CERT_PART_SAVE_HEAD_BYTES, 0);
    m[0] = 0x5A;
    m[1] = WIM_CERT_PART_SAVE_REQ;
    m[2] = transfer;
    m[3] = last ? 1 : 0;
    wim_be16_set(&m[6], total);
    wim_be16_set(&m[8], static_cast<std::uint16_t>(part.size()));
    m[10] = type;
    m[74] = static_cast<std::uint8_t>(label.size());
    m.insert(m.end(), label.begin(), label.end());
    m.insert(m.end(), part.begin(), part.end());
    return m;
}

Bytes ReadPiece(std::uint8_t transfer, std::uint8_t position) { return {0x5A, WIM_CERT_PART_READ_REQ, transfer, position}; }

// Saves `data` in pieces of `piece` bytes; the final answer's status.
int SaveInPieces(const Bytes& data, std::uint8_t type, std::size_t piece, const std::string& label) {
    std::uint8_t transfer = 0;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t n = std::min(piece, data.size() - at);
        const bool last = at + n == data.size();
        Send(SavePiece(transfer, last, type, static_cast<std::uint16_t>(data.size()),
                       Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n)), label));
        const Bytes a = Last();
        if (a.size() != 4 || a[1] != WIM_CERT_PART_SAVE_RESP) return -1;
        if (last) return a[2];
        if (a[2] != 0) return a[2];
        transfer = a[3];
    }
    return -2;
}

struct ReadPieceSeen {
    std::uint8_t transfer, last, status;
    std::uint16_t total, n;
    std::uint8_t type;
    std::string label;
    Bytes bytes;
};
ReadPieceSeen Seen(const Bytes& a) {
    ReadPieceSeen s{};
    if (a.size() < WIM_CERT_PART_READ_HEAD_BYTES || a[1] != WIM_CERT_PART_READ_RESP) return s;
    s.transfer = a[2];
    s.last = a[3];
    s.total = wim_be16(&a[6]);
    s.n = wim_be16(&a[8]);
    s.type = a[10];
    s.status = a[75];
    const std::size_t m = a[74];
    if (WIM_CERT_PART_READ_HEAD_BYTES + m <= a.size()) {
        s.label.assign(a.begin() + WIM_CERT_PART_READ_HEAD_BYTES, a.begin() + static_cast<long>(WIM_CERT_PART_READ_HEAD_BYTES + m));
        s.bytes.assign(a.begin() + static_cast<long>(WIM_CERT_PART_READ_HEAD_BYTES + m), a.end());
    }
    return s;
}

// Reads the certificate at `position` piece by piece: the pieces' lengths.
std::vector<std::uint16_t> ReadAll(std::uint8_t position, Bytes* out, std::string* label = nullptr) {
    std::vector<std::uint16_t> lengths;
    std::uint8_t transfer = 0;
    for (int i = 0; i < 10; ++i) {
        Send(ReadPiece(transfer, position));
        const ReadPieceSeen s = Seen(Last());
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(Last().size(), WIM_CERT_PART_READ_HEAD_BYTES + s.label.size() + s.n);
        lengths.push_back(s.n);
        out->insert(out->end(), s.bytes.begin(), s.bytes.end());
        if (label) *label = s.label;
        transfer = s.transfer;
        if (s.last) break;
    }
    return lengths;
}

std::size_t Pending() {
    std::size_t n = 0;
    if (WIMPendingList* p = wim_server_pending())
        for (WIMNode* at = p->list.node.next; at; at = at->next) ++n;
    return n;
}

void Start() {
    g_got.clear();
    // The task's first framework timer makes the block of timer records
    // the task keeps: counted from after it.
    wim_pemba_timer_client_set(&g_party);
    wim_pemba_timer_holder_free(wim_pemba_timer_holder_new(nullptr, nullptr));
    wim_pemba_timer_client_set(nullptr);
    g_blocks = wcp::live_blocks();
    g_server = wim_server_construct(0x3E);
    ASSERT_NE(g_server, nullptr);
    ooc_send0(g_server, CL_START);
    wcp::settle();
}

void Stop() {
    ooc_send0(g_server, CL_DEACTIVATE);
    wcp::settle();
    ooc_send0(g_server, OOC_FINALIZE);
    wim_server_object_set(nullptr);
    EXPECT_EQ(wim_server_pending(), nullptr) << "the stop dropped the transfers";
    EXPECT_EQ(g_duplicates, 0);
    EXPECT_EQ(wcp::live_blocks(), g_blocks) << "phone memory blocks left";
}

// A 1500-byte certificate saved in 660-byte pieces reads back exactly in
// pieces of 660, 660 and 180; 660 bytes are one piece, 661 two (660, 1).
void SaveAndRead() {
    Start();
    ASSERT_EQ(g_big.size(), 1500u);
    EXPECT_EQ(SaveInPieces(g_big, CERT_TYPE_X509, 660, "Big"), 0);
    EXPECT_EQ(Pending(), 0u);
    Bytes back;
    std::string label;
    EXPECT_EQ(ReadAll(1, &back, &label), (std::vector<std::uint16_t>{660, 660, 180}));
    EXPECT_EQ(back, g_big);
    EXPECT_EQ(label, "Big");
    const ReadPieceSeen head = Seen(Last());
    EXPECT_EQ(head.total, 1500);
    EXPECT_EQ(head.type, CERT_TYPE_X509);
    EXPECT_EQ(Pending(), 0u) << "the last piece ends the transfer";

    // Stored as received (type 4): exactly 660, and 661.
    Bytes b660(660), b661(661);
    for (std::size_t i = 0; i < b661.size(); ++i) b661[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::copy(b661.begin(), b661.begin() + 660, b660.begin());
    b660[0] = 0x42;  // not the same bytes as the 661's first 660
    EXPECT_EQ(SaveInPieces(b660, 4, 500, "Six sixty"), 0);
    EXPECT_EQ(SaveInPieces(b661, 4, 700, "Six sixty-one"), 0);
    Bytes r660, r661;
    EXPECT_EQ(ReadAll(2, &r660), (std::vector<std::uint16_t>{660}));
    EXPECT_EQ(r660, b660);
    EXPECT_EQ(ReadAll(3, &r661), (std::vector<std::uint16_t>{660, 1}));
    EXPECT_EQ(r661, b661);
    Stop();
}
TEST(WimCertParts, ACertificateSavedInPiecesReadsBackExactly) { EXPECT_EQ(wcp::run(SaveAndRead), 0); }

// The server's start against the real card reader, which refuses the card
// channel as on the phone: the reader list comes back empty, the start ends
// with no WIM (5), the interface is ready with nothing on it and the WIM
// list answers 5 without WIMs.
void RefusedCard() {
    Start();
    EXPECT_EQ(wim_access_start_result(), WIMI_NO_WIM);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_READY);
    WimWimListNode* wims = nullptr;
    std::uint8_t count = 9;
    EXPECT_EQ(wim_access_wim_list(0, &wims, &count), WIMI_NO_WIM);
    EXPECT_EQ(wims, nullptr);
    EXPECT_EQ(count, 0);
    Stop();
}
TEST(WimCertParts, TheCardReadersRefusalEndsTheStartWithNoWim) { EXPECT_EQ(wcp::run(RefusedCard), 0); }

// Pieces adding up to more than the total, a piece above its own total, a
// last piece short of the total and a piece shorter than it announces: 12,
// and the transfer ends; nothing is stored.
void SaveRefusals() {
    Start();
    const Bytes sixty(60, 0x33);
    Send(SavePiece(0, false, 4, 100, sixty));
    ASSERT_EQ(Last().size(), 4u);
    EXPECT_EQ(Last()[2], 0);
    const std::uint8_t transfer = Last()[3];
    // A callback of a handle no request holds (0, which the save in flight
    // has not taken) does not reach the transfer.
    const std::size_t answers = g_got.size();
    wim_wimi_cb.hook_status(0, 0, 0);
    EXPECT_EQ(Pending(), 1u);
    EXPECT_EQ(g_got.size(), answers);
    Send(SavePiece(transfer, true, 4, 100, sixty));
    EXPECT_EQ(Last(), (Bytes{0x5A, WIM_CERT_PART_SAVE_RESP, 12, transfer}));
    EXPECT_EQ(Pending(), 0u);

    Send(SavePiece(0, false, 4, 50, sixty));
    EXPECT_EQ(Last()[2], 12) << "a piece above its total";
    EXPECT_EQ(Pending(), 0u);

    // One step inside: a piece of exactly its total is taken.
    Send(SavePiece(0, true, 4, 60, sixty));
    EXPECT_EQ(Last()[2], 0);

    Send(SavePiece(0, true, 4, 100, sixty));
    EXPECT_EQ(Last()[2], 12) << "the last piece short of the total";

    Bytes cut = SavePiece(0, true, 4, 60, sixty);
    cut.resize(cut.size() - 1);
    Send(cut);
    EXPECT_EQ(Last()[2], 12) << "a piece shorter than it announces";
    EXPECT_EQ(Pending(), 0u);

    // Only the one of exactly its total was stored.
    Send(ReadPiece(0, 2));
    EXPECT_EQ(Last().size(), WIM_CERT_PART_READ_FAILURE_BYTES);
    Stop();
}
TEST(WimCertParts, PiecesThatDoNotAddUpGive12) { EXPECT_EQ(wcp::run(SaveRefusals), 0); }

// A read left after its first piece: its timer runs 5 s of phone time,
// stepped to its end here; the transfer is gone without an answer and its
// old id starts a new transfer with the next id. A position beyond the
// store gives the 78-byte failure with 8 in byte 75.
void IdleAndBeyond() {
    Start();
    ASSERT_EQ(SaveInPieces(g_big, CERT_TYPE_X509, 1500, "Big"), 0);
    // The phone's clock stands from the piece to the timer's reading.
    std::optional<kt::ClockHold> hold;
    hold.emplace();
    Send(ReadPiece(0, 1));
    const ReadPieceSeen first = Seen(Last());
    EXPECT_EQ(first.last, 0);
    ASSERT_EQ(Pending(), 1u);
    WIMRequest* transfer = wim_pending_find(wim_server_pending(), first.transfer, WIM_CERT_PART_READ_REQ);
    ASSERT_NE(transfer, nullptr);
    std::uint8_t timer = 0;
    ASSERT_TRUE(wim_cert_parts_timer(transfer, &timer));
    const std::uint32_t handle = wim_pemba_timer_handle_get(timer);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(CM_Timer_Remaining(handle), WIM_PART_IDLE_MS / 5) << "5 s in 5-ms ticks";
    hold.reset();
    const std::size_t answers = g_got.size();
    CM_Timer_Stop(handle);
    ooc_send(g_server, CM_TIMER_EXPIRY, handle, 0, 0);
    wcp::settle();
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(g_got.size(), answers) << "no answer";

    Send(ReadPiece(first.transfer, 1));
    const ReadPieceSeen again = Seen(Last());
    EXPECT_NE(again.transfer, first.transfer);
    EXPECT_EQ(again.transfer, static_cast<std::uint8_t>(first.transfer + 1));
    EXPECT_EQ(again.bytes, Bytes(g_big.begin(), g_big.begin() + 660)) << "from the start";

    Send(ReadPiece(0, 9));
    const Bytes failed = Last();
    ASSERT_EQ(failed.size(), WIM_CERT_PART_READ_FAILURE_BYTES);
    EXPECT_EQ(failed[1], WIM_CERT_PART_READ_RESP);
    EXPECT_EQ(failed[3], 1);
    EXPECT_EQ(failed[75], 8);
    EXPECT_EQ(Pending(), 1u) << "the one left by the restart";
    Stop();
}
TEST(WimCertParts, AnIdleTransferGoesAndAPositionBeyondGives8) { EXPECT_EQ(wcp::run(IdleAndBeyond), 0); }

}  // namespace

}  // namespace wim_cert_parts_test

// The big certificate comes from the chain tests' script, made before the
// phone runs.
namespace {
struct BigCert : ::testing::Environment {
    void SetUp() override {
        char folder[] = "/tmp/wim-parts-certs-XXXXXX";
        if (!mkdtemp(folder)) return;
        const std::string command = std::string("/usr/bin/python3 ") + WIM_CHAIN_CERT_SCRIPT + " " + folder;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(std::string(folder) + "/big", std::ios::binary);
            wim_cert_parts_test::g_big = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
        std::system((std::string("rm -rf ") + folder).c_str());
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new BigCert);
}  // namespace
