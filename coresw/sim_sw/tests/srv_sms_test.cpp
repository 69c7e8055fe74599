// The SIM server's SMS services on the server with its real queue
// (srv_harness.h): SMS-PP data download (the decision, the record the upper
// layer gets, the acknowledgement for every outcome of the card), the SMS
// parameter records, the short message status item, the cell broadcast
// identifiers and the cell broadcast download.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_fuzz_support.h"
#include "srv_harness.h"
#include "srv_sms.h"
#include "upl_files.h"
#include "upl_sms.h"

namespace srv_sms_test {

namespace {

using srvt::Bytes;
namespace pm = upl_smsp_image;

// ---- The answers to the SMS server ----

Bytes Answer(std::uint8_t outcome, const Bytes& data, std::uint8_t dcs = 0xF6) {
    UplSmsPpResult r{};
    r.outcome = outcome;
    r.length = static_cast<std::uint8_t>(data.size());
    if (!data.empty()) std::memcpy(r.data, data.data(), data.size());
    std::uint8_t out[SIM_SMS_PP_ANSWER_MAX];
    const std::size_t n = srv_sms_pp_answer_build(r, dcs, out);
    return Bytes(out, out + n);
}

TEST(SmsPpAnswer, EveryOutcomeOfTheCard) {
    // Done without response data: 8 bytes, cause 0, no report.
    EXPECT_EQ(Answer(UPL_SMS_PP_DONE, {}), (Bytes{0, 0x09, 1, 0, 0, 0, 0, 0}));
    // Done with 3 bytes: the report of 23 bytes with TP-PID, TP-DCS and the
    // user data.
    const Bytes with = Answer(UPL_SMS_PP_DONE, {0xA1, 0xA2, 0xA3});
    EXPECT_EQ(with, (Bytes{0, 0x09, 1, 0, 0, 0, 0, 1, 6, 23, 0, 0, 0, 0, 0, 2, 0x09, 0x04, 0x01, 0x07, 0x0A, 11,
                           0x7F, 0xF6, 0x80, 7, 3, 0, 0xA1, 0xA2, 0xA3}));
    // Busy: 17 bytes whatever the data, TP-FCS 0xD4.
    for (const Bytes& data : {Bytes{}, Bytes{1, 2, 3, 4}}) {
        const Bytes busy = Answer(UPL_SMS_PP_BUSY, data);
        ASSERT_EQ(busy.size(), 17u);
        EXPECT_EQ(busy[3], SIM_SMS_PP_ERROR);
        EXPECT_EQ(busy[7], 1);
        EXPECT_EQ(busy[9], 8);
        EXPECT_EQ(busy[11], SIM_SMS_PP_FCS_BUSY);
    }
    // Failed or a download error without data: the busy card's form, 0xD5.
    for (std::uint8_t outcome : {UPL_SMS_PP_FAILED, UPL_SMS_PP_ERROR_DATA}) {
        const Bytes failed = Answer(outcome, {});
        EXPECT_EQ(failed, (Bytes{0, 0x09, 1, 0x6F, 0, 0, 0, 1, 6, 8, 0, 0xD5, 0, 0, 0, 0, 0}));
    }
    // A download error with data: the whole report, 0xD5.
    const Bytes error = Answer(UPL_SMS_PP_ERROR_DATA, {0xB1, 0xB2});
    ASSERT_EQ(error.size(), 8u + 22);
    EXPECT_EQ(error[3], SIM_SMS_PP_ERROR);
    EXPECT_EQ(error[9], 22);
    EXPECT_EQ(error[11], SIM_SMS_PP_FCS_ERROR);
    EXPECT_EQ(Bytes(error.end() - 2, error.end()), (Bytes{0xB1, 0xB2}));
    // Another outcome: 8 bytes, cause 0.
    EXPECT_EQ(Answer(9, {1}), (Bytes{0, 0x09, 1, 0, 0, 0, 0, 0}));
    // The most response data.
    EXPECT_EQ(Answer(UPL_SMS_PP_DONE, Bytes(UPL_SMS_PP_DATA_MAX, 0x11)).size(), SIM_SMS_PP_ANSWER_MAX);
}

// A download request as the SMS server lays it out: address sub-blocks of
// kinds 1 (the TP form) and 2 (the RP form, its count byte first) and the
// user data.
Bytes DownloadWith(std::uint8_t pid, std::uint8_t oa_kind, const Bytes& sca, std::uint8_t count = 3) {
    Bytes b(20, 0);
    b[0] = 0x42;
    b[1] = 0x08;
    b[6] = 0x04;
    b[7] = pid;
    b[8] = 0xF6;
    for (int i = 0; i < 7; ++i) b[9 + i] = static_cast<std::uint8_t>(0x20 + i);
    b[19] = count;
    const Bytes oa = {0x00, 12, oa_kind, 6, 4, 0x91, 0x21, 0x43, 0, 0, 0, 0};
    const Bytes ud = {0x02, 12, 5, 5, 0x02, 0x70, 0x00, 0x00, 0x01, 0, 0, 0};
    b.insert(b.end(), oa.begin(), oa.end());
    b.insert(b.end(), sca.begin(), sca.end());
    b.insert(b.end(), ud.begin(), ud.end());
    return b;
}
Bytes Download(std::uint8_t pid, std::uint8_t oa_kind = 1, std::uint8_t sca_kind = 2, std::uint8_t count = 3) {
    return DownloadWith(pid, oa_kind, {0x01, 12, sca_kind, 8, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}, count);
}

// The service centre's address reaches the record without its count byte
// (the envelope's address object holds TON/NPI and the digits); a count
// that passes the sub-block's data is cut to it.
TEST(SmsPpRecord, TheCentresAddressWithoutItsCountByte) {
    struct Case {
        const char* what;
        Bytes sca;
        Bytes kept;
    };
    const Case cases[] = {
        {"as the SMS server lays it out", {0x01, 12, 2, 8, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50},
         {0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}},
        {"a count past the data", {0x01, 8, 2, 4, 0x07, 0x91, 0x44, 0x77}, {0x91, 0x44, 0x77}},
        {"a count short of the data", {0x01, 8, 2, 4, 0x02, 0x91, 0x44, 0x77}, {0x91, 0x44}},
        {"a data length past the sub-block", {0x01, 8, 2, 9, 0x07, 0x91, 0x44, 0x77}, {0x91, 0x44, 0x77}},
        {"no address", {0x01, 4, 2, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes request = DownloadWith(0x7F, 1, c.sca);
        sim_sms_pp_record r;
        ASSERT_TRUE(srv_sms_pp_record_read(request.data(), static_cast<std::uint32_t>(request.size()), true, &r));
        EXPECT_EQ(Bytes(r.sca, r.sca + r.sca_length), c.kept);
        EXPECT_EQ(r.oa_type, 0x91) << "the sub-blocks after it found";
        EXPECT_EQ(r.udl, 5);
    }
}

// ---- The services on the server ----

struct Sent {
    std::uint16_t id;
    Bytes data;
};
std::vector<Sent> g_sent;
std::vector<std::uint8_t*> g_images;
std::vector<Bytes> g_to_sms;
int g_result = 1;

int Data(std::uint16_t id, const std::uint8_t* data, std::size_t n) {
    if (!g_result) return 0;
    g_sent.push_back({id, Bytes(data, data + n)});
    return 1;
}
int Pointer(void* image) {
    if (!g_result) return 0;
    g_images.push_back(static_cast<std::uint8_t*>(image));
    return 1;
}

int PortToResource(std::uint8_t resource, void*, std::uint8_t* m) {
    EXPECT_EQ(resource, SIM_SMS_SERVER_RESOURCE);
    g_to_sms.push_back(Bytes(m, m + kmf_payload_available(m)));
    CM_KMFMes_Free(m);
    return 0;
}
const SimSrvPorts kPorts = srv_fuzz_ports(nullptr, PortToResource);

// Services 25, 26 (set: allocated and activated) and 29.
void Services(std::uint8_t byte6, std::uint8_t byte7 = 0x03) {
    std::uint8_t sst[12] = {0x0F, 0x33, 0x0C};
    sst[6] = byte6;
    sst[7] = byte7;
    sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
}

class SimSmsServices : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        sim_srv_ports_set(&kPorts);
        g_sent.clear();
        g_images.clear();
        g_to_sms.clear();
        g_result = 1;
        const SrvSmsUpl upl{Data, Pointer};
        srv_sms_upl_set(&upl);
        srv_sms_install();
        Ready();
        live = srvt::LiveBlocks();
    }
    void TearDown() override {
        srv_sms_upl_set(nullptr);
        SrvTest::TearDown();
    }
    std::uint32_t live = 0;
};

TEST_F(SimSmsServices, ADownloadForTheCardGoesToTheUpperLayerAndItsResultToTheSmsServer) {
    Services(0x0F);
    Message(2, Download(0x7F));
    EXPECT_TRUE(g_to_sms.empty());
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, SIM_UPL_SMS_PP);
    ASSERT_EQ(g_sent[0].data.size(), sizeof(sim_sms_pp_record));
    sim_sms_pp_record r;
    std::memcpy(&r, g_sent[0].data.data(), sizeof r);
    EXPECT_EQ(r.sca_length, 7);
    EXPECT_EQ(Bytes(r.sca, r.sca + 7), (Bytes{0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}));
    EXPECT_EQ(r.first_octet, 0x04);
    EXPECT_EQ(r.oa_digits, 4);
    EXPECT_EQ(r.oa_type, 0x91);
    EXPECT_EQ(Bytes(r.oa, r.oa + 2), (Bytes{0x21, 0x43}));
    EXPECT_EQ(r.pid, 0x7F);
    EXPECT_EQ(r.dcs, 0xF6);
    EXPECT_EQ(r.scts[6], 0x26);
    EXPECT_EQ(r.udl, 5);
    EXPECT_EQ(Bytes(r.ud, r.ud + 5), (Bytes{0x02, 0x70, 0x00, 0x00, 0x01}));
    // The card's result: done with two bytes; the kept coding scheme in the report.
    auto* result = static_cast<UplSmsPpResult*>(os_block_alloc(sizeof(UplSmsPpResult)));
    *result = UplSmsPpResult{};
    result->outcome = UPL_SMS_PP_DONE;
    result->length = 2;
    result->data[0] = 0xC1;
    result->data[1] = 0xC2;
    Event(UPL_ATK_EV_SMS_PP_RESULT, ooc_ptr(result));
    ASSERT_EQ(g_to_sms.size(), 1u);
    EXPECT_EQ(g_to_sms[0].size(), 30u);
    EXPECT_EQ(g_to_sms[0][3], SIM_SMS_PP_ACK);
    EXPECT_EQ(g_to_sms[0][23], 0xF6);
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimSmsServices, MessagesNotForTheCardAreAnswered0x5FAtOnce) {
    struct Case {
        const char* what;
        std::uint8_t byte6, byte7;
        Bytes request;
    };
    Bytes short_ud = Download(0x7F);
    short_ud[20 + 24 + 1] = 40;  // the user data sub-block passes the payload
    Bytes long_oa = Download(0x7F);
    long_oa[21] = 255;
    Bytes none = Download(0x7F);
    none.resize(22);
    const std::vector<Case> cases = {
        {"TP-PID 0", 0x0F, 0x03, Download(0x00)},
        {"service 26 activated, not allocated", 0x0B, 0x03, Download(0x7F)},
        {"service 26 allocated, not activated", 0x07, 0x03, Download(0x7F)},
        {"without service 29", 0x0F, 0x00, Download(0x7F)},
        {"originator of kind 2", 0x0F, 0x03, Download(0x7F, 2)},
        {"centre address of kind 1", 0x0F, 0x03, Download(0x7F, 1, 1)},
        {"user data sub-block past the payload", 0x0F, 0x03, short_ud},
        {"originator sub-block past the payload", 0x0F, 0x03, long_oa},
        {"no sub-blocks", 0x0F, 0x03, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Services(c.byte6, c.byte7);
        g_to_sms.clear();
        g_sent.clear();
        Message(2, c.request);
        EXPECT_TRUE(g_sent.empty());
        ASSERT_EQ(g_to_sms.size(), 1u);
        EXPECT_EQ(g_to_sms[0], (Bytes{0x42, 0x09, 1, 0x5F, 0, 0, 0, 0, 0}));
    }
    // Two sub-blocks without the user data (parameter count 2): for the card,
    // no user data.
    Services(0x0F);
    g_to_sms.clear();
    Message(2, Download(0x7F, 1, 2, 2));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(g_to_sms.empty());
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

// A parameter read request for record `n`.
Bytes Bc(std::uint8_t tid, std::uint8_t type, Bytes rest = {}) {
    Bytes b = {tid, SIM_SMS_REQ, type};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

TEST_F(SimSmsServices, ParameterRecordsReadAndWritten) {
    std::uint8_t sizes[20];
    sim_cache_file_sizes_get(sizes);
    sim_cache_control()->file_sizes[UPL_FS_SMSP_ALPHA] = 12;
    sim_cache_control()->file_sizes[UPL_FS_SMSP_COUNT] = 2;
    Request(Bc(5, SIM_SMS_PARAM_READ, {1}));
    ASSERT_EQ(g_images.size(), 1u);
    std::uint8_t* image = g_images[0];
    EXPECT_EQ(image[0], 1);
    std::memset(image + 1, 0, UPL_SMSP_IMAGE - 1);
    image[pm::kIndicators] = 0xE0;
    image[pm::kVp] = 0xA7;
    image[pm::kDa] = 4;
    image[pm::kSca] = 3;
    std::memset(image + pm::kAlpha, 0xFF, 17);
    std::memcpy(image + pm::kAlpha, "Home", 4);
    Event(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK, ooc_ptr(image));
    Bytes a = NextReply();
    ASSERT_EQ(a.size(), 38u + 2 * 5);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{5, 0xBD, SIM_SMS_PARAM_READ, 0x01}));
    EXPECT_EQ(a[4], 1);
    EXPECT_EQ(a[5], 0xE0);
    EXPECT_EQ(a[32], 0xA7);
    EXPECT_EQ(a[8], 4);
    EXPECT_EQ(a[20], 3);
    EXPECT_EQ(a[33], 5);
    EXPECT_EQ(Bytes(a.begin() + 36, a.begin() + 46), (Bytes{0, 'H', 0, 'o', 0, 'm', 0, 'e', 0, 0}));
    // An empty alpha identifier: 40 bytes, byte 33 = 1.
    g_images.clear();
    Request(Bc(6, SIM_SMS_PARAM_READ, {2}));
    ASSERT_EQ(g_images.size(), 1u);
    std::memset(g_images[0] + pm::kAlpha, 0xFF, 17);
    Event(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK, ooc_ptr(g_images[0]));
    a = NextReply();
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a[33], 1);
    // Not read, and a read answered without the image: 0x24, byte 33 = 0.
    for (bool with_image : {true, false}) {
        g_images.clear();
        Request(Bc(7, SIM_SMS_PARAM_READ, {2}));
        ASSERT_EQ(g_images.size(), 1u);
        if (with_image)
            Event(SIM_EV_SMS_RECORD, UI_SIM_DATA_NOT_AVAIL, ooc_ptr(g_images[0]));
        else
            Event(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK, 0);
        a = NextReply();
        ASSERT_EQ(a.size(), 38u);
        EXPECT_EQ(a[3], 0x24);
        EXPECT_EQ(a[33], 0);
    }
    EXPECT_EQ(srvt::LiveBlocks(), live);

    // The write: request bytes 3 to 31 and the text as the alpha identifier.
    Bytes w = Bc(8, SIM_SMS_PARAM_WRITE, Bytes(33, 0));
    w[3] = 1;
    w[4] = 0x1E;
    w[7] = 0xA7;
    w[8] = 4;
    w[33] = 3;
    const Bytes text = {0, 'O', 0, 'K', 0, 0};
    w.insert(w.end(), text.begin(), text.end());
    Request(w);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, SIM_UPL_SMSP_WRITE);
    ASSERT_EQ(g_sent[0].data.size(), UPL_SMSP_IMAGE);
    EXPECT_EQ(g_sent[0].data[0], 1);
    EXPECT_EQ(g_sent[0].data[1], 0x1E);
    EXPECT_EQ(g_sent[0].data[4], 0xA7);
    EXPECT_EQ(g_sent[0].data[5], 4);
    EXPECT_EQ(Bytes(g_sent[0].data.begin() + pm::kAlpha, g_sent[0].data.begin() + pm::kAlpha + 3),
              (Bytes{'O', 'K', 0xFF}));
    Event(SIM_EV_SMSP_WRITE, UI_SIM_SMS_PARAM_STORE_OK);
    EXPECT_EQ(NextReply(), (Bytes{8, 0xBD, SIM_SMS_PARAM_WRITE, 0x01}));
    Request(w);
    Event(SIM_EV_SMSP_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
    EXPECT_EQ(NextReply(), (Bytes{8, 0xBD, SIM_SMS_PARAM_WRITE, 0x10}));
    // A card without parameter records: 0x10 at once.
    sim_cache_control()->file_sizes[UPL_FS_SMSP_COUNT] = 0;
    g_sent.clear();
    Request(w);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(NextReply(), (Bytes{8, 0xBD, SIM_SMS_PARAM_WRITE, 0x10}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimSmsServices, StatusItemAndBroadcastIdentifiers) {
    // Not held: 0x24 and 0x10.
    Request(Bc(1, SIM_SMS_STATUS_READ));
    EXPECT_EQ(NextReply(), (Bytes{1, 0xBD, SIM_SMS_STATUS_READ, 0x24, 0, 0}));
    Request(Bc(2, SIM_SMS_STATUS_WRITE, {0x33, 0x01}));
    EXPECT_EQ(NextReply(), (Bytes{2, 0xBD, SIM_SMS_STATUS_WRITE, 0x10}));
    const std::uint8_t smss[8] = {0x12, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    sim_cache_fill(sim_cache_record()->items.smss, smss, 8, SIM_VA_SMSS, 0);
    Request(Bc(3, SIM_SMS_STATUS_READ));
    EXPECT_EQ(NextReply(), (Bytes{3, 0xBD, SIM_SMS_STATUS_READ, 0x01, 0x12, 0x00}));
    Request(Bc(4, SIM_SMS_STATUS_WRITE, {0x34, 0x01}));
    EXPECT_EQ(NextReply(), (Bytes{4, 0xBD, SIM_SMS_STATUS_WRITE, 0x01}));
    std::uint8_t now[8];
    ASSERT_TRUE(sim_cache_smss_get(now));
    EXPECT_EQ(now[0], 0x34);
    EXPECT_EQ(now[4], 0xFF);  // the other bits kept
    Request(Bc(5, SIM_SMS_STATUS_READ));
    EXPECT_EQ(NextReply(), (Bytes{5, 0xBD, SIM_SMS_STATUS_READ, 0x01, 0x34, 0x01}));

    // The identifiers: five, big-endian, whatever their number.
    Request({6, SIM_SMS_CB_REQ, SIM_SMS_CBMID_READ});
    EXPECT_EQ(NextReply(), (Bytes{6, 0xD1, SIM_SMS_CBMID_READ, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::uint16_t ids[5] = {0x1001, 0x1002, 0xFFFF, 0xFFFF, 0xFFFF};
    sim_cache_fill(sim_cache_record()->items.cbmid, ids, 10, 0, SIM_VB_CBMID);
    sim_cache_control()->file_sizes[UPL_FS_CBMID] = 2;
    Request({7, SIM_SMS_CB_REQ, SIM_SMS_CBMID_READ});
    EXPECT_EQ(NextReply(), (Bytes{7, 0xD1, SIM_SMS_CBMID_READ, 0x01, 2, 0, 0, 0, 0x10, 0x01, 0x10, 0x02, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

TEST_F(SimSmsServices, CellBroadcastDownload) {
    Bytes page = {9, SIM_SMS_CB_REQ, SIM_SMS_CB_DOWNLOAD, 0x31, 0x41, 0x42, 0x43, 0x44, 0x45, 0, 0, 0};
    for (int i = 0; i < 82; ++i) page.push_back(static_cast<std::uint8_t>(i));
    // Without service 25: 0x24 at once.
    Services(0x0C);
    Request(page);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(NextReply(), (Bytes{9, 0xD1, SIM_SMS_CB_DOWNLOAD, 0x24}));
    Services(0x0F);
    Request(page);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, SIM_UPL_TR_66);
    ASSERT_EQ(g_sent[0].data.size(), 88u);
    EXPECT_EQ(Bytes(g_sent[0].data.begin(), g_sent[0].data.begin() + 6), (Bytes{0x31, 0x41, 0x42, 0x43, 0x44, 0x45}));
    EXPECT_EQ(g_sent[0].data[6], 0);
    EXPECT_EQ(g_sent[0].data[87], 81);
    Event(UPL_ATK_EV_CB_DOWNLOAD, 1);
    EXPECT_EQ(NextReply(), (Bytes{9, 0xD1, SIM_SMS_CB_DOWNLOAD, 0x01}));
    Request(page);
    Event(UPL_ATK_EV_CB_DOWNLOAD, 0);
    EXPECT_EQ(NextReply(), (Bytes{9, 0xD1, SIM_SMS_CB_DOWNLOAD, 0x1C}));
    // A page one byte short is answered as unknown.
    g_sent.clear();
    Request(Bytes(page.begin(), page.end() - 1));
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(NextReply().size(), 4u);
    EXPECT_EQ(srvt::LiveBlocks(), live);
}

}  // namespace

}  // namespace srv_sms_test
