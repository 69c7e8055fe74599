// Short messages on the simulated card (sim_card_phone.h) with the SIM
// tasks as the phone runs them:
//  - the SMS memory server (resource 0x14, object 0x4C) in the UI task's
//    place with its SIM memory, which takes the upper layer's short-message
//    record events: at the card's start it reads every record (0x119F) in
//    order, fills its index and reports 0x1A once every memory is ready. A
//    test client of the UI task sends it requests of resource 0x14; the
//    client task sends the card requests of the upper layer itself, and
//    0x11FB and 0x11E6 as blocks of their own, the UI task keeping every
//    record event on its way to the server;
//  - SMS-PP data download on the real road (sms_server_fixture.h): the
//    network simulation's SMS_TASK hands the SMS server in CS_MAIN_TASK an
//    SMS-DELIVER for the card, the server routes it to the SIM server as
//    0x08, and the card's failure goes back to the network as the SMS
//    server's delivery report.
// With libosmocore the card's records are made of gsm340_gen_oa and
// gsm_7bit_encode_n, and the texts read back are decoded with
// gsm_7bit_decode_n; with tshark the SMS-PP envelope is decoded by
// etsi_cat. Each scenario is a process of its own; every wait is bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(SIM_SW_HAVE_OSMOGSM)
extern "C" {
#include <stdint.h>
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm0411_utils.h>
#include <osmocom/gsm/gsm_utils.h>
}
#endif

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cs_main_task.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sms_mem_msg.h"
#include "sms_memory_server.h"
#include "sms_msg.h"
#include "sms_server_fixture.h"
#include "sms_sim.h"
#include "sms_sim_memory.h"
#include "sms_tpdu.h"
#include "srv_sms.h"
#include "srv_two_tasks.h"
#include "upl_atk_etsi_cat.h"
#include "upl_atk_test_bytes.h"
#include "upl_sms.h"

namespace sms_card_memory_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;
namespace im = upl_sms_image;

// ---- The UI task's place: the SMS memory server and a client of it ----

constexpr os_task_id kUiTask = SIM_UI_TASK;
constexpr std::uint8_t kUiManager = 17;
constexpr std::uint16_t kMemoryClient = 0x55;

// A record event on its way to the server, with a copy of the image of
// 0x0770 and 0x077B (the server's to free).
struct Seen {
    std::uint16_t id;
    SimWord a1, a2;
    Bytes image;
};
// A message of resource 0x14 that reached the client.
struct Reply {
    std::uint16_t key;
    Bytes bytes;
};

std::mutex g_lock;
std::vector<Seen> g_seen;
std::vector<Reply> g_replies;

// A request for the client, from the client task to the UI task: a block
// whose first byte is 1 like a simple event's, a mark no event carries.
struct MemoryAsk {
    std::uint8_t kind;
    std::uint8_t mark;
    std::uint16_t word;
    std::uint16_t length;
    std::uint8_t bytes[1];
};
constexpr std::uint8_t kAskMark = 0xEE;
constexpr std::uint16_t kAskWord = 0x7B0D;

ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_replies.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer),
                               "SmsMemoryTestClient"};
constexpr std::uint16_t kReadyKey = SMS_MEMORY_RESOURCE << 8 | SMS_MEM_READY_IND;
const std::uint16_t kClientKeys[] = {0xFFFF, kReadyKey, 0};
const std::uint16_t* const kClientSubscriptions[] = {kClientKeys, nullptr};

// The image a record event carries (no more than its block).
Bytes ImageOf(SimWord word) {
    const auto* block = reinterpret_cast<const std::uint8_t*>(word);
    if (!block || !os_block_known(block)) return {};
    return Bytes(block, block + std::min<std::size_t>(UPL_SMS_IMAGE, os_block_requested_size(block)));
}

int UiEvent(CM_SimpleEvent* e) {
    if (e->flags == kAskMark && e->word == kAskWord) {
        const auto* ask = reinterpret_cast<const MemoryAsk*>(e);
        std::uint8_t* m = CM_KMFMes_Alloc(ask->length);
        if (m) {
            std::memcpy(m, ask->bytes, ask->length);
            EXPECT_EQ(CM_ComMgr_SendToResource(SMS_MEMORY_RESOURCE, &g_client, m), 0);
        }
        return 0;  // the loop frees the block
    }
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a1 = e->args[0], a2 = e->args[1], a3 = e->args[2];
    os_block_dealloc(e);
    Seen seen{id, a1, a2, {}};
    if (id == SIM_EV_SMS_STORAGE) seen.image = ImageOf(a2);
    if (id == SIM_EV_SMS_7B) seen.image = ImageOf(a1);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back(std::move(seen));
    }
    CM_ComMgr_BroadcastEvent(id, a1, a2, a3);
    return 1;
}

srv_tasks::Manager<4> g_ui{"CM_UI", kUiManager, true};
const CM_TaskLoopConfig kUiLoop = {&g_ui.instance, nullptr, 0, nullptr, UiEvent, nullptr};

void UiTask() {
    CM_TaskLoop_Init(kUiLoop);
    SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
    g_client.cls = &kClientClass;
    EXPECT_NE(CM_ComMgr_Register(&g_client, kMemoryClient, 0), 0);
    CM_ComMgr_SetSubscriptions(&g_client, kClientSubscriptions);
    CM_ComMgr_SetReady(&g_client);
    CM_ComMgr_UpdateSubscriptions();
    for (;;) CM_TaskLoop_Handle(kUiLoop, os_msg_receive());
}

// A phone with the card `card`, the UI task's place and the client's
// `script`; the run's result.
int RunCard(const simcard::Card& card, void (*script)()) {
    simcard::Phone phone(card);
    phone.capture(true);
    phone.permanent_memory(true);
    phone.task(kUiTask, "UI_TASK", UiTask, 100, 32, 4);
    RouteToTask(kUiTask, {kUiManager, SMS_MEMORY_SERVER_OBJECT, kMemoryClient});
    Prepare(phone, script);
    const int rc = phone.run(600000);
    RouteToTask(kClientTask, {});
    return rc;
}

// ---- The client task's side ----

void Ready() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
}

// A bounded wait of three minutes of the phone's time: the card's
// simulator takes each record read as a hand-over between threads, which
// on a loaded host wait for its scheduler.
template <class F>
bool AwaitLong(F done) {
    for (int minute = 0; minute < 3; ++minute)
        if (AwaitUntil(done)) return true;
    return false;
}

std::vector<Seen> SeenOf(std::uint16_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Seen> of;
    for (const Seen& s : g_seen)
        if (s.id == id) of.push_back(s);
    return of;
}
std::size_t Count(std::uint16_t id) { return SeenOf(id).size(); }

std::vector<Reply> Replies(std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Reply> of;
    for (const Reply& r : g_replies)
        if (r.key == key) of.push_back(r);
    return of;
}

// Sends `request` from the UI task's client to resource 0x14; its reply of
// id `answer_id` (empty, with a failure, when none came within the bound).
Bytes AskMemory(const Bytes& request, std::uint8_t answer_id) {
    const auto key = static_cast<std::uint16_t>(SMS_MEMORY_RESOURCE << 8 | answer_id);
    const std::size_t before = Replies(key).size();
    const auto size = static_cast<std::uint32_t>(offsetof(MemoryAsk, bytes) + request.size());
    auto* ask = static_cast<MemoryAsk*>(os_block_alloc(size));
    if (!ask) {
        ADD_FAILURE() << "no block for the request";
        return {};
    }
    ask->kind = CM_SIMPLE_EVENT_KIND;
    ask->mark = kAskMark;
    ask->word = kAskWord;
    ask->length = static_cast<std::uint16_t>(request.size());
    std::memcpy(ask->bytes, request.data(), request.size());
    os_msg_send_wait(kUiTask, reinterpret_cast<SimWord>(ask));
    if (!AwaitLong([&] { return Replies(key).size() > before; })) {
        ADD_FAILURE() << "no reply 0x" << std::hex << int(answer_id) << " to request 0x" << int(request.at(1));
        return {};
    }
    const Bytes reply = Replies(key)[before].bytes;
    EXPECT_GE(reply.size(), 2u);
    if (!reply.empty()) EXPECT_EQ(reply[0], request.at(0)) << "the request's transaction id";
    return reply;
}

// The SIM memory's status as the reply 0x09 gives it.
struct SimStatus {
    std::uint8_t result = 0xFF;
    unsigned capacity = 0, used = 0;
    std::uint8_t full = 0xFF;
};
// The SIM memory's memory-status sub-block among those from `at` on.
SimStatus SimFigures(const Bytes& r, std::size_t at) {
    SimStatus s;
    if (r.size() > 2) s.result = r[2];
    for (; at + SMS_MEM_STATUS_SB_LENGTH <= r.size(); at += SMS_MEM_STATUS_SB_LENGTH) {
        if (r[at + 2] != SMS_MEMORY_SIM) continue;
        s.capacity = static_cast<unsigned>(r[at + 4] << 8 | r[at + 5]);
        s.used = static_cast<unsigned>(r[at + 6] << 8 | r[at + 7]);
        s.full = r[at + 10];
    }
    return s;
}
SimStatus StatusOfSim(std::uint8_t tid) {
    return SimFigures(AskMemory({tid, SMS_MEM_STATUS_REQ, 0, 0}, SMS_MEM_STATUS_RESP), SMS_MEM_SHORT_LENGTH);
}

// The records the SIM memory read (the record of each 0x0770 it got, in
// order) from index `from` of those events on.
std::vector<int> RecordsRead(std::size_t from) {
    std::vector<int> records;
    const std::vector<Seen> reads = SeenOf(SIM_EV_SMS_STORAGE);
    for (std::size_t i = from; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].a1, UI_SIM_SMS_READ_OK) << "read " << i;
        records.push_back(reads[i].image.size() > im::kRecord ? reads[i].image[im::kRecord] : -1);
    }
    return records;
}

const std::vector<int> kTenRecords = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The memory's load: each record read once, in order, then 0x1A to the
// client once every memory is ready (the `ready`th of them).
void AwaitLoaded(std::size_t reads_before, std::size_t ready) {
    ASSERT_TRUE(AwaitLong([&] { return Replies(kReadyKey).size() >= ready; })) << "no 0x1A " << ready;
    EXPECT_EQ(RecordsRead(reads_before), kTenRecords);
    EXPECT_EQ(Replies(kReadyKey).size(), ready);
}

// ---- Short-message records through the upper layer ----

using atk_test::Address;
using atk_test::Pack7;

const Bytes kSca = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};  // +447785016005
const Bytes kScts = {0x20, 0x21, 0x30, 0x41, 0x52, 0x63, 0x40};
const std::string kText = "Hello card";
const std::string kOriginator = "12345678901";  // 11 digits

void Put(Bytes& b, std::size_t at, const Bytes& what) { std::copy(what.begin(), what.end(), b.begin() + at); }
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return at + n <= b.size() ? Bytes(b.begin() + at, b.begin() + at + n) : Bytes{};
}

// A received, read SMS-DELIVER for record `record`.
Bytes Deliver(std::uint8_t record) {
    Bytes b(UPL_SMS_IMAGE, 0);
    b[im::kStatus] = 0x03;
    b[im::kKind] = UPL_SMS_DELIVER;
    b[im::kRecord] = record;
    Put(b, im::kSca, kSca);
    b[im::kFirstOctet] = 0x04;
    b[im::kDeliverUdl] = static_cast<std::uint8_t>(kText.size());
    Put(b, im::kDeliverOa, Address(kOriginator));
    Put(b, im::kDeliverScts, kScts);
    Put(b, im::kDeliverUd, Pack7(kText));
    return b;
}

// Waits (bounded) for the next event of `id` after the `before` there were.
bool AwaitEvent(std::uint16_t id, std::size_t before, Seen* out) {
    if (!AwaitLong([&] { return Count(id) > before; })) {
        ADD_FAILURE() << "no event " << std::hex << id << " within the bound";
        return false;
    }
    *out = SeenOf(id)[before];
    return true;
}

// The 0x119F read of `record`: the event 0x0770.
Seen Read(std::uint8_t record) {
    const std::size_t before = Count(SIM_EV_SMS_STORAGE);
    EXPECT_EQ(sim_upl_bytes_send(SIM_UPL_SMS_STORAGE, record, 0), 1);
    Seen seen{};
    AwaitEvent(SIM_EV_SMS_STORAGE, before, &seen);
    return seen;
}

// The 0x11C0 store of `image`: the event 0x0771.
Seen Store(const Bytes& image) {
    const std::size_t before = Count(SIM_EV_SMS_WRITE);
    EXPECT_EQ(sim_upl_data_send(SIM_UPL_SMS_WRITE, image.data(), image.size()), 1);
    Seen seen{};
    AwaitEvent(SIM_EV_SMS_WRITE, before, &seen);
    return seen;
}

#if defined(SIM_SW_HAVE_OSMOGSM)
// A card record of a received SMS-DELIVER as libosmocore encodes its
// address and text: status, service centre, first octet, TP-OA, TP-PID 0,
// TP-DCS 0, the time stamp, TP-UDL and the packed text, 0xFF after.
Bytes OracleRecord(std::uint8_t status, const std::string& originator, const std::string& text) {
    Bytes r = {status};
    r.insert(r.end(), kSca.begin(), kSca.end());
    r.push_back(0x04);
    std::uint8_t oa[16];
    const int n = gsm340_gen_oa(oa, sizeof oa, 1, 1, originator.c_str());
    EXPECT_GT(n, 2);
    r.insert(r.end(), oa, oa + std::max(n, 0));
    r.insert(r.end(), {0x00, 0x00});
    r.insert(r.end(), kScts.begin(), kScts.end());
    std::uint8_t ud[160];
    int octets = 0;
    const int septets = gsm_7bit_encode_n(ud, sizeof ud, text.c_str(), &octets);
    r.push_back(static_cast<std::uint8_t>(septets));
    r.insert(r.end(), ud, ud + octets);
    r.resize(UPL_SMS_CARD, 0xFF);
    return r;
}
Bytes OracleRecord() { return OracleRecord(0x03, kOriginator, kText); }

// The text of a stored message's sub-block, decoded by libosmocore.
std::string TextOf(const Bytes& subblock) {
    SmsTpduRecord r{};
    const auto n = static_cast<std::uint32_t>(subblock.size());
    if (n < 2 || !sms_tpdu_from_subblock(&r, subblock.data(), n)) return "<no record>";
    char text[200] = {};
    gsm_7bit_decode_n(text, sizeof text, r.u.deliver.user_data, r.u.deliver.udl);
    return text;
}
#endif

void RecordsScript() {
    Ready();
    // The card start-up counted the records and reported the store ready;
    // the SIM memory read each of the ten (free) records in order, and the
    // client heard 0x1A once every memory was ready.
    AwaitLoaded(0, 1);
    ASSERT_GT(Count(SIM_EV_SMS_7A), 0u);
    ASSERT_GT(Count(SIM_EV_SMS_75), 0u);
    EXPECT_EQ(SeenOf(SIM_EV_SMS_7A)[0].a1, 10u);
    EXPECT_EQ(SeenOf(SIM_EV_SMS_75)[0].a1, UI_SIM_SMS_INIT_OK);
    const SimStatus status = StatusOfSim(1);
    EXPECT_EQ(status.result, SMS_MEM_DONE);
    EXPECT_EQ(status.capacity, 10u);
    EXPECT_EQ(status.used, 0u);
    EXPECT_EQ(status.full, 0);

    // A DELIVER stored in record 3: event 0x0771 with the record.
    const Bytes image = Deliver(3);
    Seen seen = Store(image);
    EXPECT_EQ(seen.a1, UI_SIM_SMS_STORE_OK);
    EXPECT_EQ(seen.a2, 3u);
#if defined(SIM_SW_HAVE_OSMOGSM)
    // The card took the record libosmocore makes of the message.
    Bytes update = {0xA0, 0xDC, 0x03, 0x04, 0xB0};
    const Bytes record = OracleRecord();
    update.insert(update.end(), record.begin(), record.end());
    update.insert(update.end(), {0x90, 0x00});
    EXPECT_TRUE(sim_apdu::capture_holds(update));
#endif
    // Read back through 0x119F: event 0x0770 with the same fields.
    seen = Read(3);
    EXPECT_EQ(seen.a1, UI_SIM_SMS_READ_OK);
    ASSERT_EQ(seen.image.size(), UPL_SMS_IMAGE);
    EXPECT_EQ(seen.image[im::kKind], UPL_SMS_DELIVER);
    EXPECT_EQ(seen.image[im::kRecord], 3);
    EXPECT_EQ(Slice(seen.image, 0, 2), Slice(image, 0, 2));
    EXPECT_EQ(Slice(seen.image, im::kSca, 50), Slice(image, im::kSca, 50));
#if defined(SIM_SW_HAVE_OSMOGSM)
    char text[200] = {};
    gsm_7bit_decode_n(text, sizeof text, seen.image.data() + im::kDeliverUd, seen.image[im::kDeliverUdl]);
    EXPECT_EQ(std::string(text), kText);
#endif

    // Status 5 on the received record with its 11-digit originator: event
    // 0x0772, the record rewritten into the outgoing layout.
    std::size_t before = Count(SIM_EV_SMS_STATUS);
    EXPECT_EQ(sim_upl_bytes_send(SIM_UPL_SMS_STATUS_SET, 3, 0x05), 1);
    ASSERT_TRUE(AwaitEvent(SIM_EV_SMS_STATUS, before, &seen));
    EXPECT_EQ(seen.a1, UI_SIM_SMS_UPDATE_OK);
    EXPECT_EQ(seen.a2, 3u);
    seen = Read(3);
    ASSERT_EQ(seen.image.size(), UPL_SMS_IMAGE);
    EXPECT_EQ(seen.image[im::kStatus], 0x05);
    EXPECT_EQ(seen.image[im::kKind], UPL_SMS_SUBMIT);
    EXPECT_EQ(seen.image[im::kSubmitDa], 0);
    EXPECT_EQ(seen.image[im::kSubmitUdl], kText.size());
    EXPECT_EQ(Slice(seen.image, im::kSubmitUd, Pack7(kText).size()), Pack7(kText));

    // 0x11E6 as a block of its own: the message reference of the now
    // mobile-originated record, without an event.
    auto* pair = static_cast<std::uint8_t*>(os_block_alloc(2));
    ASSERT_NE(pair, nullptr);
    pair[0] = 3;
    pair[1] = 0x5C;
    auto* reference = static_cast<sim_upl_pointer_req*>(sim_upl_alloc(SIM_UPL_SHORT_MSG_1, sizeof(sim_upl_pointer_req)));
    ASSERT_NE(reference, nullptr);
    reference->pointer = pair;
    sim_upl_send(reference);
    seen = Read(3);
    ASSERT_EQ(seen.image.size(), UPL_SMS_IMAGE);
    EXPECT_EQ(seen.image[im::kSubmitMr], 0x5C);

    // 0x11FB as a block of its own: record 4 stored, then cleared; the
    // store's event and the clear's, the record free.
    Bytes four = image;
    four[im::kRecord] = 4;
    auto* clear = static_cast<sim_upl_data_req<UPL_SMS_IMAGE>*>(
        sim_upl_alloc(SIM_UPL_SHORT_MSG_3, sizeof(sim_upl_data_req<UPL_SMS_IMAGE>)));
    ASSERT_NE(clear, nullptr);
    std::memcpy(clear->data, four.data(), UPL_SMS_IMAGE);
    before = Count(SIM_EV_SMS_WRITE);
    const std::size_t cleared = Count(SIM_EV_SMS_6C);
    sim_upl_send(clear);
    ASSERT_TRUE(AwaitEvent(SIM_EV_SMS_6C, cleared, &seen));
    EXPECT_EQ(seen.a1, UI_SIM_SMS_CLEAR_OK);
    ASSERT_TRUE(AwaitEvent(SIM_EV_SMS_WRITE, before, &seen));
    EXPECT_EQ(seen.a1, UI_SIM_SMS_STORE_OK);
    EXPECT_EQ(seen.a2, 4u);
    seen = Read(4);
    EXPECT_EQ(seen.a1, UI_SIM_SMS_READ_OK);
    ASSERT_EQ(seen.image.size(), UPL_SMS_IMAGE);
    EXPECT_EQ(seen.image[im::kKind], UPL_SMS_FREE);
    EXPECT_EQ(seen.image[im::kStatus], 0);

    // Record 0 is refused by the store and the read; the records after it
    // are kept.
    Bytes zero = image;
    zero[im::kRecord] = 0;
    seen = Store(zero);
    EXPECT_EQ(seen.a1, UI_SIM_SMS_MEMORY_FULL);
    EXPECT_EQ(seen.a2, 0u);
    seen = Read(0);
    EXPECT_EQ(seen.a1, UI_SIM_SMS_INVALID_LOCATION);
    EXPECT_TRUE(seen.image.empty());
    seen = Read(3);
    ASSERT_EQ(seen.image.size(), UPL_SMS_IMAGE);
    EXPECT_EQ(seen.image[im::kKind], UPL_SMS_SUBMIT);
}

TEST(SmsStorageWithTheCard, ADeliverStoredReadBackRewrittenClearedAndRecordZeroRefused) {
    EXPECT_EQ(RunCard(simcard::test_card(), RecordsScript), 0);
}

#if defined(SIM_SW_HAVE_OSMOGSM)
// ---- The SIM memory against the card's records ----

const std::string kThird = "third record";
const std::string kSeventh = "the seventh";
const std::string kWritten = "written through the store";

// The test card with records 3 (unread) and 7 (read) holding DELIVERs.
simcard::Card TwoRecordsCard() {
    simcard::Card c = simcard::test_card();
    simcard::Ef* sms = c.ef(0x6F3C);
    EXPECT_NE(sms, nullptr);
    if (!sms) return c;
    EXPECT_EQ(sms->records, 10);
    const Bytes third = OracleRecord(0x03, "4477001122", kThird);
    const Bytes seventh = OracleRecord(0x01, "123456", kSeventh);
    std::copy(third.begin(), third.end(), sms->data.begin() + 2 * UPL_SMS_CARD);
    std::copy(seventh.begin(), seventh.end(), sms->data.begin() + 6 * UPL_SMS_CARD);
    return c;
}

// The write request 0x00 of a DELIVER of `text` to memory 1, the inbox, a
// free place, unread: the message's sub-block made of a record with
// libosmocore's address and text.
Bytes WriteToSim(std::uint8_t tid, const std::string& text) {
    SmsTpduRecord r{};
    r.sim_status = SMS_STATUS_UNREAD;
    r.kind = SMS_TPDU_DELIVER;
    std::copy(kSca.begin(), kSca.end(), r.sc_address);
    r.first_octet = 0x04;
    const int n = gsm340_gen_oa(r.u.deliver.originator, sizeof r.u.deliver.originator, 1, 1, "4477009988");
    EXPECT_GT(n, 2);
    std::copy(kScts.begin(), kScts.end(), r.u.deliver.scts);
    int octets = 0;
    r.u.deliver.udl = static_cast<std::uint8_t>(
        gsm_7bit_encode_n(r.u.deliver.user_data, sizeof r.u.deliver.user_data, text.c_str(), &octets));
    std::uint8_t* sb = sms_tpdu_to_subblock(&r);
    Bytes m = {tid, SMS_MEM_WRITE_REQ, SMS_MEMORY_SIM, SMS_FOLDER_INBOX, 0, 0, SMS_STATUS_UNREAD, 1};
    if (!sb) {
        ADD_FAILURE() << "no sub-block of the record";
        return m;
    }
    m.insert(m.end(), sb, sb + sb[1]);
    sms_buf_free(sb);
    return m;
}

// The read 0x02 of SIM location `location` (not marked read): the reply's
// result and the text of its message's sub-block.
std::pair<int, std::string> ReadFromSim(std::uint8_t tid, std::uint16_t location) {
    const Bytes r = AskMemory({tid, SMS_MEM_READ_REQ, SMS_MEMORY_SIM, SMS_FOLDER_ANY,
                               static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location), 0, 0},
                              SMS_MEM_READ_RESP);
    if (r.size() < SMS_MEM_REPLY_FIXED_LENGTH) return {-1, ""};
    return {r[2], r[2] == SMS_MEM_DONE ? TextOf(Bytes(r.begin() + SMS_MEM_REPLY_FIXED_LENGTH, r.end())) : ""};
}

// The SIM memory's locations in use, as a browse 0x0C of every folder and
// status lists them.
std::vector<int> Browse(std::uint8_t tid) {
    const Bytes r = AskMemory({tid, SMS_MEM_BROWSE_REQ, SMS_MEMORY_SIM, SMS_FOLDER_ANY, SMS_MASK_ANY, 0, 0, 0},
                              SMS_MEM_BROWSE_RESP);
    std::vector<int> locations;
    if (r.size() < 6) return locations;
    EXPECT_EQ(r[2], SMS_MEM_DONE);
    const std::size_t entries = static_cast<std::size_t>(r[4] | r[5] << 8);
    for (std::size_t i = 0; i < entries && 6 + 2 * i + 1 < r.size(); ++i)
        locations.push_back(r[6 + 2 * i] << 8 | r[7 + 2 * i]);
    return locations;
}

// The SIM server's state, as it passes it with the event 0x0775 (to the UI
// task, ahead of what the client task sends there after it).
void SimState(std::uint8_t state) {
    EXPECT_EQ(sim_event_post(sim_event_word(SIM_EV_SMS_75, 1), state), 1);
}

void SimMemoryScript() {
    Ready();
    // Ten reads 0x119F in order, then 0x1A: the index holds records 3 and 7.
    AwaitLoaded(0, 1);
    SimStatus s = StatusOfSim(1);
    EXPECT_EQ(s.result, SMS_MEM_DONE);
    EXPECT_EQ(s.capacity, 10u);
    EXPECT_EQ(s.used, 2u);
    EXPECT_EQ(s.full, 0);
    EXPECT_EQ(Browse(2), (std::vector<int>{3, 7}));
    EXPECT_EQ(ReadFromSim(3, 3), (std::pair<int, std::string>{SMS_MEM_DONE, kThird}));
    EXPECT_EQ(ReadFromSim(4, 7), (std::pair<int, std::string>{SMS_MEM_DONE, kSeventh}));

    // A message written through 0x00 to memory 1 takes the first free
    // record and reads back through 0x02 with its text.
    const Bytes w = AskMemory(WriteToSim(5, kWritten), SMS_MEM_WRITE_RESP);
    ASSERT_GE(w.size(), SMS_MEM_REPLY_FIXED_LENGTH);
    EXPECT_EQ(w[2], SMS_MEM_DONE);
    EXPECT_EQ(w[3], SMS_MEMORY_SIM);
    const std::uint16_t written = static_cast<std::uint16_t>(w[4] << 8 | w[5]);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(ReadFromSim(6, written), (std::pair<int, std::string>{SMS_MEM_DONE, kWritten}));
    EXPECT_EQ(Browse(7), (std::vector<int>{1, 3, 7}));

    // The SIM server ready again (0x7D): every memory reloaded, the SIM
    // memory's ten records read again in order, 0x1A again.
    const std::size_t reads = Count(SIM_EV_SMS_STORAGE);
    SimState(SIM_SMS_READY);
    AwaitLoaded(reads, 2);
    s = StatusOfSim(8);
    EXPECT_EQ(s.result, SMS_MEM_DONE);
    EXPECT_EQ(s.capacity, 10u);
    EXPECT_EQ(s.used, 3u);
    EXPECT_EQ(Browse(9), (std::vector<int>{1, 3, 7}));

    // No SMS service on the card (0xA0): no places, the memory full (the
    // UI task takes the state before the request that follows it); the
    // memory is ready, so the status gives its figures and no "not ready";
    // a write to the SIM memory answers full with them.
    SimState(SIM_SMS_NO_SERVICE);
    s = StatusOfSim(11);
    EXPECT_EQ(s.result, SMS_MEM_DONE);
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_EQ(s.full, 1);
    const Bytes full = AskMemory(WriteToSim(12, kWritten), SMS_MEM_WRITE_RESP);
    ASSERT_EQ(full.size(), SMS_MEM_REPLY_FIXED_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(full[2], SMS_MEM_FULL);
    EXPECT_EQ(full[11], 2);
    const SimStatus figures = SimFigures(full, SMS_MEM_REPLY_FIXED_LENGTH);
    EXPECT_EQ(figures.capacity, 0u);
    EXPECT_EQ(figures.used, 0u);
    EXPECT_EQ(figures.full, 1);
    EXPECT_TRUE(Browse(13).empty());
}

TEST(SmsSimMemoryWithTheCard, ReadsEveryRecordInOrderStoresReadsBackAndFollowsTheSimState) {
    EXPECT_EQ(RunCard(TwoRecordsCard(), SimMemoryScript), 0);
}
#endif

// ---- SMS-PP data download through the SMS server ----

// The test card with data download via SMS-PP (service 26) and the toolkit
// (service 29).
simcard::Card DownloadCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F38)->data[6] = 0x0C;
    c.ef(0x6F38)->data[7] = 0x03;
    return c;
}

// The network's SMS-DELIVER for the card: the originating address 1234,
// TP-PID 0x7F, 8-bit class 2 data (0xF6), the time stamp, 5 bytes of user
// data; from the service centre +447785016005.
const Bytes kDownload = {0x04, 0x04, 0x91, 0x21, 0x43, 0x7F, 0xF6, 0x20, 0x21, 0x22,
                         0x23, 0x24, 0x25, 0x26, 0x05, 0x02, 0x70, 0x00, 0x00, 0x01};

// A download request 0x08 as the SMS server lays it out, of TP-PID `pid`:
// the deliver sub-block of kDownload with its addresses and user data.
Bytes Download(std::uint8_t tid, std::uint8_t pid) {
    Bytes b(20, 0);
    b[0] = tid;
    b[1] = 0x08;
    b[6] = 0x04;
    b[7] = pid;
    b[8] = 0xF6;
    for (int i = 0; i < 7; ++i) b[9 + i] = static_cast<std::uint8_t>(0x20 + i);
    b[19] = 3;
    const Bytes oa = {0x00, 12, 1, 6, 4, 0x91, 0x21, 0x43, 0, 0, 0, 0};
    const Bytes sca = {0x01, 12, 2, 8, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
    const Bytes ud = {0x02, 12, 5, 5, 0x02, 0x70, 0x00, 0x00, 0x01, 0, 0, 0};
    for (const Bytes* sb : {&oa, &sca, &ud}) b.insert(b.end(), sb->begin(), sb->end());
    return b;
}

// The envelope's objects after its tag and length: the devices network to
// card, the service centre's address, the SMS-DELIVER.
Bytes EnvelopeBody() {
    return {0x82, 0x02, 0x83, 0x81, 0x06, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50, 0x8B, 0x14,
            0x04, 0x04, 0x91, 0x21, 0x43, 0x7F, 0xF6, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
            0x05, 0x02, 0x70, 0x00, 0x00, 0x01};
}

// The SIM server's download answers (0x09 of resource 2) the SMS server got.
std::vector<Bytes> Answers() {
    std::vector<Bytes> a;
    for (const sms_fx::Traffic& t :
         sms_fx::TrafficOf(sms_fx::Key(SIM_SMS_DOWNLOAD_ANSWER, SIM_SMS_SERVER_RESOURCE), true))
        a.push_back(t.bytes);
    return a;
}

bool AwaitAnswers(std::size_t count) {
    return kt::wait_until([count] { return Answers().size() >= count; }, sms_fx::kWaitMs);
}

void CaptureOn() { EXPECT_TRUE(sim_apdu::capture_begin(sms_fx::Folder() + "/apdu.pcap")); }

void DownloadBody() {
    sms_fx::PhoneUp();
    // TP-PID 0x7F from the network: the SMS server routes the message to the
    // SIM server, which sends the envelope D1, answered 9F 00 without
    // response data; the SMS server gets the error with the failure report
    // TP-FCS 0xD5, under transaction id 0 (the card's result ends no request
    // of its), and reports the failure to the network: RP cause 0x6F and
    // the DELIVER-REPORT with TP-FCS 0xD5.
    sms_fx::Deliver(kDownload, kSca);
    ASSERT_TRUE(AwaitAnswers(1));
    const auto routed = sms_fx::TrafficOf(sms_fx::Key(0x08, SIM_SMS_SERVER_RESOURCE), false);
    ASSERT_EQ(routed.size(), 1u);
    ASSERT_GE(routed[0].bytes.size(), 8u);
    EXPECT_EQ(routed[0].bytes[4], 0x00) << "a deliver sub-block";
    EXPECT_EQ(Answers()[0], (Bytes{0x00, 0x09, 1, SIM_SMS_PP_ERROR, 0, 0, 0, 1, 6, 8, 0, SIM_SMS_PP_FCS_ERROR, 0, 0,
                                   0, 0, 0}));
    Bytes apdu = {0xA0, 0xC2, 0x00, 0x00, 0x25, 0xD1, 0x23};
    const Bytes body = EnvelopeBody();
    apdu.insert(apdu.end(), body.begin(), body.end());
    apdu.insert(apdu.end(), {0x9F, 0x00});
    EXPECT_TRUE(sim_apdu::capture_holds(apdu)) << [] {
        std::string envelopes;
        for (const Bytes& a : sim_apdu::capture_read(sms_fx::Folder() + "/apdu.pcap"))
            if (a.size() > 1 && a[1] == 0xC2) envelopes += ::testing::PrintToString(a) + "\n";
        return envelopes;
    }();
    ASSERT_TRUE(sms_fx::AwaitPrimitives(1, SMS_LL_REPORT_REQ));
    const sms_fx::Primitive report = sms_fx::PrimitivesOf(SMS_LL_REPORT_REQ).at(0);
    EXPECT_EQ(report.value, SIM_SMS_PP_ERROR);
    ASSERT_FALSE(report.first.empty());
    const Bytes tpdu(report.first.begin() + 1,
                     report.first.begin() + 1 + std::min<std::size_t>(report.first[0], report.first.size() - 1));
    ASSERT_GE(tpdu.size(), 2u);
    EXPECT_EQ(tpdu[0] & 0x03, 0x00) << "a DELIVER-REPORT";
    EXPECT_EQ(tpdu[1], SIM_SMS_PP_FCS_ERROR);
    // TP-PID 0 is no download: the SIM server, given the request as the SMS
    // server lays it out, answers the SMS server 0x5F at once.
    sms_fx::InCs([] {
        const Bytes request = Download(0x43, 0x00);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, request.data(), request.size());
        EXPECT_EQ(CM_ComMgr_SendToAddress(zn_address_make(0, SIM_SRV_OBJECT), sms_fx::ServerObject(),
                                          SIM_SMS_SERVER_RESOURCE, m),
                  0);
    });
    ASSERT_TRUE(AwaitAnswers(2));
    EXPECT_EQ(Answers()[1], (Bytes{0x43, 0x09, 1, SIM_SMS_PP_NOT_DOWNLOAD, 0, 0, 0, 0, 0}));
}

TEST(SmsPpDownloadWithTheCard, AMessageForTheCardGoesAsEnvelopeD1AndItsFailureBackToTheNetwork) {
    sms_fx::Setup setup;
    setup.card = DownloadCard();
    setup.before_start = CaptureOn;
    EXPECT_EQ(sms_fx::Run(DownloadBody, setup), 0);
    if (!etsi_cat::tshark_available()) GTEST_SKIP() << "tshark is not installed";
    char folder[] = "/tmp/sms_pp_envelope_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/pp_envelope.pcap";
    const bool written = etsi_cat::pcap_write(path, {EnvelopeBody()});
    const auto rows = etsi_cat::fields(path, {"etsi_cat.comp_tlv.src_dev", "etsi_cat.comp_tlv.dst_dev",
                                              "etsi_cat.comp_tlv.address.ton", "gsm_sms.tp-mti", "gsm_sms.tp-oa",
                                              "gsm_sms.tp-pid", "_ws.malformed"});
    std::remove(path.c_str());
    ::rmdir(folder);
    ASSERT_TRUE(written);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "0x83");
    EXPECT_EQ(rows[0][1], "0x81");
    EXPECT_EQ(rows[0][2], "0x01");
    EXPECT_EQ(rows[0][3], "0");
    EXPECT_EQ(rows[0][4], "1234");
    EXPECT_EQ(rows[0][5], "127");
    EXPECT_TRUE(rows[0][6].empty() || rows[0][6] == "<MISSING>");
}

}  // namespace

}  // namespace sms_card_memory_test
