// Short messages on the simulated card (sim_card_phone.h) with the SIM
// tasks as the phone runs them:
//  - the SMS storage on the card (SIMMessageMemory, a stand-in) as an
//    object of the UI task, which takes the upper layer's short-message
//    record events; the client sends the storage's requests with the upper
//    layer's send functions, and 0x11FB and 0x11E6 as blocks of their own;
//  - SMS-PP data download on the real road (sms_server_fixture.h): the
//    network simulation's SMS_TASK hands the SMS server in CS_MAIN_TASK an
//    SMS-DELIVER for the card, the server routes it to the SIM server as
//    0x08, and the card's failure goes back to the network as the SMS
//    server's delivery report.
// With libosmocore the stored card record is compared with a record made of
// gsm340_gen_oa and gsm_7bit_encode_n, and the text read back is decoded
// with gsm_7bit_decode_n; with tshark the SMS-PP envelope is decoded by
// etsi_cat. Each scenario is a process of its own; every wait is bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

#include "SimMessageMemory.h"
#include "cs_main_task.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sms_server_fixture.h"
#include "sms_sim.h"
#include "srv_sms.h"
#include "srv_two_tasks.h"
#include "upl_atk_etsi_cat.h"
#include "upl_atk_test_bytes.h"
#include "upl_sms.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;
namespace im = upl_sms_image;

// ---- A framework task of the phone's beside the SIM tasks ----

// The UI task with its manager's object number; its loop hands simple
// events to the subscribed objects.
constexpr os_task_id kUiTask = SIM_UI_TASK;
constexpr std::uint8_t kUiManager = 17;

srv_tasks::Manager<4> g_ui{"CM_UI", kUiManager, true};

void UiTask() {
    CM_TaskLoop_Init(g_ui.loop);
    sim_message_memory_standin_create(SIM_MESSAGE_MEMORY_STANDIN_OBJECT);
    for (;;) CM_TaskLoop_Handle(g_ui.loop, os_msg_receive());
}

void Ready() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
}

// ---- Short-message records through the storage's stand-in ----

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

std::size_t Count(std::uint16_t id) { return sim_message_memory_seen(id).size(); }

// Waits (bounded) for the next event of `id` after the `before` there were.
bool AwaitEvent(std::uint16_t id, std::size_t before, SimMessageMemorySeen* out) {
    if (!AwaitUntil([&] { return Count(id) > before; })) {
        ADD_FAILURE() << "no event " << std::hex << id << " within a minute";
        return false;
    }
    *out = sim_message_memory_seen(id)[before];
    return true;
}

// The 0x119F read of `record`: the event 0x0770.
SimMessageMemorySeen Read(std::uint8_t record) {
    const std::size_t before = Count(SIM_EV_SMS_STORAGE);
    EXPECT_EQ(sim_upl_bytes_send(SIM_UPL_SMS_STORAGE, record, 0), 1);
    SimMessageMemorySeen seen{};
    AwaitEvent(SIM_EV_SMS_STORAGE, before, &seen);
    return seen;
}

// The 0x11C0 store of `image`: the event 0x0771.
SimMessageMemorySeen Store(const Bytes& image) {
    const std::size_t before = Count(SIM_EV_SMS_WRITE);
    EXPECT_EQ(sim_upl_data_send(SIM_UPL_SMS_WRITE, image.data(), image.size()), 1);
    SimMessageMemorySeen seen{};
    AwaitEvent(SIM_EV_SMS_WRITE, before, &seen);
    return seen;
}

#if defined(SIM_SW_HAVE_OSMOGSM)
// The card record of Deliver() as libosmocore encodes its address and text.
Bytes OracleRecord() {
    Bytes r = {0x03};
    r.insert(r.end(), kSca.begin(), kSca.end());
    r.push_back(0x04);
    std::uint8_t oa[16];
    const int n = gsm340_gen_oa(oa, sizeof oa, 1, 1, kOriginator.c_str());
    EXPECT_GT(n, 2);
    r.insert(r.end(), oa, oa + std::max(n, 0));
    r.insert(r.end(), {0x00, 0x00});
    r.insert(r.end(), kScts.begin(), kScts.end());
    std::uint8_t ud[160];
    int octets = 0;
    const int septets = gsm_7bit_encode_n(ud, sizeof ud, kText.c_str(), &octets);
    r.push_back(static_cast<std::uint8_t>(septets));
    r.insert(r.end(), ud, ud + octets);
    r.resize(UPL_SMS_CARD, 0xFF);
    return r;
}
#endif

void RecordsScript() {
    Ready();
    // The card start-up counted the records and reported the store ready.
    ASSERT_TRUE(AwaitUntil([] { return Count(SIM_EV_SMS_7A) > 0 && Count(SIM_EV_SMS_75) > 0; }));
    EXPECT_EQ(sim_message_memory_seen(SIM_EV_SMS_7A)[0].a1, 10u);
    EXPECT_EQ(sim_message_memory_seen(SIM_EV_SMS_75)[0].a1, UI_SIM_SMS_INIT_OK);

    // A DELIVER stored in record 3: event 0x0771 with the record.
    const Bytes image = Deliver(3);
    SimMessageMemorySeen seen = Store(image);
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
    simcard::Phone phone(simcard::test_card());
    phone.capture(true);
    phone.task(kUiTask, "UI_TASK", UiTask, 100, 32, 4);
    RouteToTask(kUiTask, {kUiManager, SIM_MESSAGE_MEMORY_STANDIN_OBJECT});
    Prepare(phone, RecordsScript);
    EXPECT_EQ(phone.run(), 0);
    RouteToTask(kClientTask, {});
}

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
