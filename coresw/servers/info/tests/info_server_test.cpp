// The info server in CORE_LO_TASK under the kernel: the state-control task's
// place starts the basic group with the info server, a client task asks it
// through the framework and compares the answers byte for byte. The same
// task plays the remote information peer (resource 0xF1) once the scenario
// registers it; the self-test server of CORE_LO_TASK gives item S. Every wait is for a
// message, bounded by the kernel harness; time is the phone's clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "fw_test_support.h"
#include "hw_ad.h"
#include "info_server.h"
#include "kavo_ports.h"
#include "kmf_msg.h"
#include "mon_prod.h"
#include "os_hw.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "prod_info.h"
#include "user_setting.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kCoreLo = 18;
constexpr std::uint16_t kCoreLoCm = 10;
constexpr std::uint16_t kClientObject = 0x124, kPeerObject = 0x126;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;

// IMEI 49015420323751 (check digit 8) and serial 0x9F001234.
constexpr char kImei[] = "49015420323751";
constexpr char kSerial[] = "2667582004";

const std::uint16_t kBasicMembers[] = {INFO_SERVER_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreLoCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};

Bytes B(const std::string& s, bool zero = true) {
    Bytes b(s.begin(), s.end());
    if (zero) b.push_back(0);
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- The client task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 6, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_client_mem, g_peer_mem;
struct Got {
    std::uint16_t key;
    Bytes payload;
    std::uint32_t ms;  // the phone's clock when it arrived
};
std::vector<Got> g_got;       // what the client got
std::vector<Bytes> g_asked;   // what the peer got
bool g_peer_answers = false;  // else the peer keeps the requests

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p)), os_hw_time_ms_get()});
    CM_KMFMes_Free(p);
}

// Sends `bytes` to the info server from `from` with the header's resource.
void SendAs(void* from, std::uint8_t resource, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    EXPECT_EQ(CM_ComMgr_SendToAddress(zn_name_query(INFO_SERVER_RESOURCE), from, resource, m), 0);
}

// The peer's texts: T from {5, 100, 255}, U "abc".
void PeerAnswer(std::uint8_t which) {
    if (which == INFO_REMOTE_TID_T) SendAs(&g_peer_mem, 0xF1, {INFO_REMOTE_TID_T, INFO_REMOTE_RESP, 3, 5, 100, 255});
    else SendAs(&g_peer_mem, 0xF1, {INFO_REMOTE_TID_U, INFO_REMOTE_RESP, 3, 'a', 'b', 'c'});
}

void Peer(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    g_asked.push_back(b);
    EXPECT_EQ(key, 0xF1A0);
    if (g_peer_answers && b.size() >= 1) PeerAnswer(b[0]);
}

const std::uint16_t kHeard[] = {0xFFFF, 0x1B06, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void Send(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(INFO_SERVER_RESOURCE, &g_client_mem, m), 0);
}

// Handles the task's messages until the client got a message of `key`
// carrying transaction id `tid`; returns it.
Got Until(std::uint16_t key, std::uint8_t tid) {
    for (std::size_t seen = 0;;) {
        for (; seen < g_got.size(); ++seen) {
            if (g_got[seen].key == key && !g_got[seen].payload.empty() && g_got[seen].payload[0] == tid) {
                Got got = g_got[seen];
                g_got.erase(g_got.begin() + static_cast<std::ptrdiff_t>(seen));
                return got;
            }
        }
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
}

// A request and its answer (message id + 1, or 0xF0 for common messages).
Bytes Ask(const Bytes& request) {
    Send(request);
    const std::uint8_t id = request[1] == INFO_COMMON_MSG ? INFO_COMMON_MSG : static_cast<std::uint8_t>(request[1] + 1);
    return Until(static_cast<std::uint16_t>(INFO_SERVER_RESOURCE << 8 | id), request[0]).payload;
}

// ---- Scenario parts ----

void Settings() {
    // Before a set is selected nothing reads; the product texts then are
    // variant 0 and the setting is asked again next time.
    EXPECT_EQ(Ask({1, INFO_SETTINGS_READ_REQ, 0, 1, 0x47, 6, 1, 1, 7, 0}), (Bytes{1, 0x03, 1, 0}));
    EXPECT_EQ(Ask({2, INFO_PRODUCT_NAME_READ_REQ, 4}), Cat({{2, 0x16, 0, 1, 4, 15, 0, 7}, B("TLK-6X"), {0, 0, 0, 0}}));
    EXPECT_EQ(Ask({3, INFO_SETTINGS_SELECT_REQ, 11}), (Bytes{3, 0x10, 1}));
    EXPECT_EQ(Ask({3, INFO_SETTINGS_SELECT_REQ, 1}), (Bytes{3, 0x10, 0}));
    std::uint8_t seven = 0;
    ASSERT_EQ(user_setting_get(7, 1, &seven), 0);
    EXPECT_EQ(Ask({4, INFO_SETTINGS_READ_REQ, 0, 1, 0x47, 6, 1, 1, 7, 0}),
              (Bytes{4, 0x03, 0, 1, 0x47, 12, 1, 1, 7, seven, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Ask({4, INFO_SETTINGS_READ_REQ, 0, 1, 0x46, 6, 1, 1, 7, 0}), (Bytes{4, 0x03, 1, 0}));
    const Bytes all = Ask({5, INFO_SETTINGS_READ_REQ, 1});
    ASSERT_EQ(all.size(), 168u);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 8), (Bytes{5, 0x03, 0, 12, 0x47, 76, 1, 33}));
    EXPECT_EQ(Bytes(all.begin() + 80, all.begin() + 88), (Bytes{0x47, 8, 0, 1, 34, all[85], 0, 0}));

    // Variant 1 of the product texts: a write answered 0x05, then the
    // indication 0x06 with the settings.
    g_got.clear();  // the start's indication, if it came
    EXPECT_EQ(Ask({6, INFO_SETTINGS_WRITE_REQ, 0, 1, 0x47, 6, 0, 1, 10, 1}), (Bytes{6, 0x05, 0}));
    const Got ind = Until(0x1B06, 2);
    ASSERT_EQ(ind.payload.size(), 168u);
    EXPECT_EQ(Bytes(ind.payload.begin(), ind.payload.begin() + 4), (Bytes{2, 0x06, 0, 12}));
    EXPECT_EQ(ind.payload[4 + 4 + 2 * 10 + 1], 1);  // type 10 in the first sub-block
    EXPECT_EQ(Ask({7, INFO_SETTINGS_WRITE_REQ, 0, 1, 0x48, 6, 0, 1, 10, 0}), (Bytes{7, 0x05, 1}));
    const char* type = nullptr;
    EXPECT_EQ(prod_info_string_get(PROD_INFO_TYPE, &type), 6);
    EXPECT_STREQ(type, "TLK-6");
    for (std::uint8_t k : {4, 8}) {
        // Product name items 1..7 are texts 0..6; text 8 is the type.
        const Bytes got = Ask({8, INFO_PRODUCT_NAME_READ_REQ, k});
        if (k == 4) EXPECT_EQ(got, Cat({{8, 0x16, 0, 1, 4, 11, 0, 6}, B("TLK-6"), {0}}));
        else EXPECT_EQ(got, (Bytes{8, 0x16, 2, 0}));
    }
}

void ProductNames() {
    struct Case {
        std::uint8_t k;
        Bytes answer;
    };
    const Bytes irda = {0xB1, 0x25, 0, 'V', 'e', 'l', 't', 'o', ' ', 'R', '7', '4', '0'};
    const Case cases[] = {
        {1, Cat({{9, 0x16, 0, 1, 1, 19, 0, 11}, B("Velto R740"), {0, 0, 0, 0}})},
        {2, Cat({{9, 0x16, 0, 1, 2, 19, 0, 13}, B("Outdoorphone"), {0, 0}})},
        {3, Cat({{9, 0x16, 0, 1, 3, 19, 0, 13}, irda, {0, 0}})},
        {5, Cat({{9, 0x16, 0, 1, 5, 15, 0, 9}, B("OXQVR740"), {0, 0}})},
        {6, Cat({{9, 0x16, 0, 1, 6, 15, 0, 10}, B("VeltoR740"), {0}})},
        {7, Cat({{9, 0x16, 0, 1, 7, 23, 0, 18}, B("Velto Corporation"), {0}})},
        {0, {9, 0x16, 2, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask({9, INFO_PRODUCT_NAME_READ_REQ, c.k}), c.answer) << int(c.k);
    EXPECT_EQ(Ask({9, INFO_PRODUCT_NAME_READ_REQ}), (Bytes{9, 0x16, 2, 0}));
}

void ProductionData() {
    const Bytes imei = B("490154203237518");
    const Bytes packed = {0x09, 0x51, 0x24, 0x30, 0x32, 0x57};
    struct Case {
        std::uint8_t letter;
        Bytes item;  // the sub-block, or {status} for a failure
    };
    const Case cases[] = {
        {'A', Cat({{'A', 20, 0, 16}, imei})},
        {'B', Cat({{'B', 12, 0, 8, 0x4A}, packed, {0x01}})},
        {'C', Cat({{'C', 16, 0, 9, 0x43}, packed, {0x01, 0xF0, 0, 0, 0}})},
        {'D', Cat({{'D', 16, 0, 12}, B("15900004660")})},
        {'E', {'E', 8, 0, 4, 0x9F, 0x00, 0x12, 0x34}},
        {'F', {'F', 12, 0, 8, 0x4E, 0x54, 0x54, 0x4A, 0x50, 0x12, 0x34, 0x56}},
        {'V', Cat({{'V', 16, 0, 9}, B("00004660"), {0, 0, 0}})},
        {'Z', {'Z', 8, 0, 3, 0x00, 0x12, 0x34, 0}},
        {'G', {2}},
        {'[', {2}},
        {'a', {2}},
    };
    for (const Case& c : cases) {
        const Bytes want = c.item.size() == 1 ? Bytes{10, 0x01, c.item[0], 0} : Cat({{10, 0x01, 0, 1}, c.item});
        EXPECT_EQ(Ask({10, INFO_PRODUCTION_DATA_READ_REQ, c.letter}), want) << c.letter;
    }
    EXPECT_EQ(Ask({10, INFO_PRODUCTION_DATA_READ_REQ}), (Bytes{10, 0x01, 1, 0}));

    // The `]` and `^` forms through the letter in record 14.
    EXPECT_EQ(Ask({11, INFO_PRODUCTION_DATA_READ_REQ, ']'}), (Bytes{11, 0x01, 2, 0}));  // record 14 holds 0
    EXPECT_EQ(Ask({11, INFO_PRODUCT_INFO_WRITE_REQ, 0, 1, '^', 4, 'D', 0}), (Bytes{11, 0x0E, 0}));
    EXPECT_EQ(Ask({12, INFO_PRODUCTION_DATA_READ_REQ, ']'}),
              Cat({{12, 0x01, 0, 2, '^', 4, 'D', 0, ']', 16, 0, 12}, B("15900004660")}));
    EXPECT_EQ(Ask({13, INFO_PRODUCTION_DATA_READ_REQ, '^'}),
              Cat({{13, 0x01, 0, 1, 'c', 20, 'D', 13}, B("15900004660"), {0, 0, 0, 0}}));
    EXPECT_EQ(Ask({13, INFO_PRODUCT_INFO_WRITE_REQ, 0, 1, '^', 4, 'A', 0}), (Bytes{13, 0x0E, 0}));
    EXPECT_EQ(Ask({14, INFO_PRODUCTION_DATA_READ_REQ, '^'}), Cat({{14, 0x01, 0, 1, 'c', 20, 'A', 16}, imei}));
}

void ProductInfo() {
    // Defaults, then writes read back.
    EXPECT_EQ(Ask({20, INFO_PRODUCT_INFO_READ_REQ, 0x00, 0x01}), Cat({{20, 0x0C, 0, 1, 'M', 16, 0, 10}, B("000000000"), {0, 0}}));
    struct Case {
        const char* name;
        Bytes items;
        std::uint8_t count;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"count 0", {}, 0, 1},
        {"M of 8 characters, then N", Cat({{'M', 16, 0, 9}, B("12345678"), {0, 0, 0}, {'N', 12, 0, 8}, B("NNNNNNN")}), 2, 1},
        {"unknown tag", {'K', 4, 0, 0}, 1, 1},
        {"`\\` longer than its sub-block", {'\\', 8, 0, 5, 'a', 'b', 'c', 'd', 'e'}, 1, 1},
        {"`^` of length 5", {'^', 5, 'A', 0, 0}, 1, 1},
        {"count past the payload", Cat({{'Q', 12, 0, 6}, B("QQQQQ"), {0, 0}}), 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(Cat({{21, INFO_PRODUCT_INFO_WRITE_REQ, 0, c.count}, c.items})), (Bytes{21, 0x0E, c.status}))
            << c.name;
    // The failed M stored nothing after it.
    EXPECT_EQ(Ask({21, INFO_PRODUCT_INFO_READ_REQ, 0x00, 0x02}), Cat({{21, 0x0C, 0, 1, 'N', 12, 0, 8}, B("0000000")}));
    const Bytes all = Cat({{'M', 16, 0, 10}, B("R740ABCDE"), {0, 0}, {'N', 12, 0, 8}, B("NNNNNNN"), {'O', 12, 0, 8},
                           B("OOOOOOO"), {'P', 12, 0, 8}, B("PPPPPPP"), {'Q', 12, 0, 6}, B("QQQQQ"), {0, 0},
                           {'R', 12, 0, 8}, B("RRRRRRR"), {'Y', 20, 0, 16}, B("YYYYYYYYYYYYYYY"),
                           {'\\', 8, 0, 3, 'x', 'y', 'z', 0}});
    EXPECT_EQ(Ask(Cat({{21, INFO_PRODUCT_INFO_WRITE_REQ, 0, 8}, all})), (Bytes{21, 0x0E, 0}));
    // The order `^`, M, N, P, O, Q, R, Y, `\`, whatever the bits.
    EXPECT_EQ(Ask({22, INFO_PRODUCT_INFO_READ_REQ, 0x03, 0xBF}),
              Cat({{22, 0x0C, 0, 9, '^', 4, 'A', 0, 'M', 16, 0, 10}, B("R740ABCDE"), {0, 0}, {'N', 12, 0, 8}, B("NNNNNNN"),
                   {'P', 12, 0, 8}, B("PPPPPPP"), {'O', 12, 0, 8}, B("OOOOOOO"), {'Q', 12, 0, 6}, B("QQQQQ"), {0, 0},
                   {'R', 12, 0, 8}, B("RRRRRRR"), {'Y', 20, 0, 16}, B("YYYYYYYYYYYYYYY"), {'\\', 8, 0, 3, 'x', 'y', 'z', 0}}));
    EXPECT_EQ(Ask({23, INFO_PRODUCT_INFO_READ_REQ, 0, 0}), (Bytes{23, 0x0C, 1, 0}));
    EXPECT_EQ(Ask({23, INFO_PRODUCT_INFO_READ_REQ, 0x08, 0}), (Bytes{23, 0x0C, 2, 0}));
    EXPECT_EQ(Ask({23, INFO_PRODUCT_INFO_READ_REQ, 0x08, 0x01})[3], 1);

    // Item S: the self-test server's answer to {sequence, 0x02, 1}, as the
    // client gets it asking the same.
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    m[0] = 0x55;
    m[1] = 0x02;
    m[2] = 1;
    ASSERT_EQ(CM_ComMgr_SendToResource(INFO_SELF_TEST_RESOURCE, &g_client_mem, m), 0);
    const Bytes st = Until(0x3503, 0x55).payload;
    ASSERT_GE(st.size(), 3u);
    EXPECT_EQ(Ask({25, INFO_PRODUCT_INFO_READ_REQ, 0x00, 0x41}),
              Cat({{25, 0x0C, 0, 2, 'M', 16, 0, 10}, B("R740ABCDE"), {0, 0},
                   {'S', 12, st[2], 0x74, 0, 0, 0, 0x17, 0, 0, 0, 0}}));
}

void Versions() {
    const Bytes h = B("V 7.40p\n18-12-26\nTLK-6\n(c) Velto");  // variant 1's type
    const Bytes h_item = Cat({{'H', static_cast<std::uint8_t>(4 + h.size() + (4 - h.size() % 4) % 4), 0,
                               static_cast<std::uint8_t>(h.size())},
                              h, Bytes((4 - h.size() % 4) % 4, 0)});
    auto text_item = [](char tag, const std::string& s) {
        const Bytes t = B(s);
        const std::size_t pad = (4 - t.size() % 4) % 4;
        return Cat({{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(4 + t.size() + pad), 0,
                     static_cast<std::uint8_t>(t.size())},
                    t, Bytes(pad, 0)});
    };
    const std::string k = std::to_string(hw_version_get(1)), l = std::to_string(hw_version_get(0));
    struct Case {
        std::uint16_t mask;
        Bytes answer;
    };
    const Case cases[] = {
        {0x0001, Cat({{30, 0x08, 0, 1}, h_item})},
        {0x0400, {30, 0x08, 1, 0}},
        {0x0401, Cat({{30, 0x08, 0, 1}, h_item})},
        {0x0000, {30, 0x08, 1, 0}},
        {0x0006, Cat({{30, 0x08, 0, 2}, text_item('I', "0000"), text_item('J', "0000")})},
        {0x0098, Cat({{30, 0x08, 0, 3}, text_item('K', k), text_item('L', l), text_item('W', "LDS172")})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask({30, INFO_VERSION_READ_REQ, static_cast<std::uint8_t>(c.mask >> 8), static_cast<std::uint8_t>(c.mask)}),
                  c.answer)
            << c.mask;

    struct Write {
        const char* name;
        Bytes items;
        std::uint8_t count;
        std::uint8_t status;
    };
    const Write writes[] = {
        {"count 0", {}, 0, 1},
        {"I of 5 characters", Cat({{'I', 12, 0, 6}, B("12345"), {0, 0}}), 1, 1},
        {"tag K", Cat({{'K', 8, 0, 3}, B("12"), {0}}), 1, 1},
        {"length 0", {'I', 0, 0, 0}, 1, 1},
        {"I and J", Cat({{'I', 8, 0, 3}, B("12"), {0}, {'J', 12, 0, 5}, B("1234"), {0, 0, 0}}), 2, 0},
    };
    for (const Write& w : writes)
        EXPECT_EQ(Ask(Cat({{31, INFO_VERSION_WRITE_REQ, 0, w.count}, w.items})), (Bytes{31, 0x0A, w.status})) << w.name;
    EXPECT_EQ(Ask({32, INFO_VERSION_READ_REQ, 0x00, 0x06}), Cat({{32, 0x08, 0, 2}, text_item('I', "12"), text_item('J', "1234")}));
}

void ProductionRecord() {
    EXPECT_EQ(Ask({40, INFO_PRODUCTION_RECORD_READ_REQ, 1}), (Bytes{40, 0x14, 1, 0}));  // never written
    // The record {0x01020304, 0x0A0B0C0D, 1..6, check}, little-endian, sent
    // in its stored (scrambled) form.
    std::uint8_t plain[16] = {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 1, 2, 3, 4, 5, 6};
    std::uint16_t sum = 0;
    for (int i = 0; i < 14; ++i) sum = static_cast<std::uint16_t>(sum + plain[i]);
    plain[14] = static_cast<std::uint8_t>(sum);
    plain[15] = static_cast<std::uint8_t>(sum >> 8);
    std::uint8_t stored[16];
    std::memcpy(stored, plain, 16);
    ASSERT_EQ(mon_prod_scramble(stored, 16), 1);
    auto sub_block = [](std::uint8_t first, const std::uint8_t* r) {
        Bytes b = {first, 20, 0, 0, r[3], r[2], r[1], r[0], r[7], r[6], r[5], r[4]};
        b.insert(b.end(), r + 8, r + 14);
        b.insert(b.end(), {r[15], r[14]});
        return b;
    };
    std::uint8_t broken[16];
    std::memcpy(broken, stored, 16);
    broken[9] ^= 1;
    struct Case {
        const char* name;
        Bytes blocks;
        std::uint8_t count;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"count 0", {}, 0, 1},
        {"kind 4", sub_block(4, stored), 1, 2},
        {"a wrong check", sub_block(3, broken), 1, 1},
        {"two, the second past the payload", sub_block(3, stored), 2, 2},
        {"good", sub_block(3, stored), 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(Cat({{41, INFO_PRODUCTION_RECORD_WRITE_REQ, 0, c.count}, c.blocks})), (Bytes{41, 0x12, c.status, 0}))
            << c.name;
    EXPECT_EQ(Ask({42, INFO_PRODUCTION_RECORD_READ_REQ, 1}),
              Cat({{42, 0x14, 0, 1, 1, 20, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D, 1, 2, 3, 4, 5, 6,
                    static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)}}));
    std::uint8_t info[22];
    mon_prod_info_record(info);
    EXPECT_EQ(Ask({43, INFO_PRODUCTION_RECORD_READ_REQ, 2}),
              Cat({{43, 0x14, 0, 1, 2, 28, 0, 0}, Bytes(info, info + 22), {0, 0}}));
    EXPECT_EQ(info[2], 0xB4);
    EXPECT_EQ(Ask({44, INFO_PRODUCTION_RECORD_READ_REQ, 3}), (Bytes{44, 0x14, 2, 0}));
}

void Common() {
    EXPECT_EQ(Ask({50, 0xF0, 2}), Cat({{50, 0xF0, 3, 2, 23, 0, 2, 12, 23, 12}, B("INFO Server")}));
    EXPECT_EQ(Ask({51, 0xF0, 18}), (Bytes{51, 0xF0, 19, 2, 1, 0, 0, 0}));
    // Sub-type 1 gets no answer: the next answer is the next request's.
    Send({52, 0xF0, 1});
    EXPECT_EQ(Ask({53, 0xF0, 9}), (Bytes{53, 0xF0, 1, 0xF0, 0, 9, 0, 0}));
    Send({54, 0x77});
    EXPECT_EQ(Until(0x1BF0, 54).payload, (Bytes{54, 0xF0, 1, 0x77, 0, 0, 0, 0}));
    for (const Got& g : g_got) EXPECT_NE(g.payload[0], 52);
}

// The remote information peer; the clock mode is 1, its resource 0xF1.
void RemoteTexts() {
    EXPECT_EQ(hw_misc_clock_mode_get(), 1);
    // Nothing serves 0xF1: answered at once as with the text missing.
    EXPECT_EQ(Ask({60, INFO_VERSION_READ_REQ, 0x00, 0x20}), (Bytes{60, 0x08, 1, 0}));

    // A peer that keeps the request: answered after 600 ticks, not before.
    fwt::make_obj(&g_peer_mem, kPeerObject, 0xF1, nullptr)->hook = Peer;
    CM_ComMgr_SetReady(&g_peer_mem);
    g_asked.clear();
    const std::uint32_t sent = os_hw_time_ms_get();
    const Bytes late = Ask({61, INFO_VERSION_READ_REQ, 0x00, 0x21});
    EXPECT_EQ(late, (Bytes{61, 0x08, 1, 0}));
    EXPECT_GE(os_hw_time_ms_get() - sent, INFO_REMOTE_WAIT_TICKS * 5u);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], (Bytes{INFO_REMOTE_TID_T, INFO_REMOTE_REQ, 2}));

    // Five wait; a sixth is answered at once. One answer of the peer answers
    // all five, in the order they came. The phone's clock stands meanwhile,
    // so that none of them reaches its bound however busy the machine is.
    const Bytes t = Cat({{'T', 16, 0, 9}, B("05100255"), {0, 0, 0}});
    {
        kt::ClockHold hold;
        g_asked.clear();
        for (std::uint8_t tid = 62; tid <= 67; ++tid) Send({tid, INFO_VERSION_READ_REQ, 0x00, 0x20});
        const Got sixth = Until(0x1B08, 67);
        EXPECT_EQ(sixth.payload, (Bytes{67, 0x08, 1, 0}));
        EXPECT_EQ(g_asked.size(), 5u);
        g_got.clear();
        PeerAnswer(INFO_REMOTE_TID_T);
        while (g_got.size() < 5) CM_TaskLoop_Handle(kLoop, os_msg_receive());
        for (std::uint8_t i = 0; i < 5; ++i) {
            EXPECT_EQ(g_got[i].key, 0x1B08);
            EXPECT_EQ(g_got[i].payload, Cat({{static_cast<std::uint8_t>(62 + i), 0x08, 0, 1}, t}));
        }
        g_got.clear();
    }

    // A field-test request for 0x0104 waits for text U.
    g_asked.clear();
    g_peer_answers = true;
    const Bytes ftd = Ask({68, 0xF0, 4, 3, 0x01, 0x04, 0x01, 0x01, 0x01, 0x03});
    EXPECT_EQ(ftd, Cat({{68, 0xF0, 5, 3, 0x01, 0x04, 8, 4}, B("abc"), {0x01, 0x01, 12, 5}, B("7.40"), {0, 0, 0},
                        {0x01, 0x03, 12, 7}, B("181226"), {0}}));
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], (Bytes{INFO_REMOTE_TID_U, INFO_REMOTE_REQ, 1}));
    // Cached now: asked no more, and a later answer changes nothing.
    SendAs(&g_peer_mem, 0xF1, {INFO_REMOTE_TID_U, INFO_REMOTE_RESP, 2, 'z', 'z'});
    SendAs(&g_peer_mem, 0xF1, {INFO_REMOTE_TID_U, INFO_REMOTE_RESP, 9, 'z'});  // past its payload: dropped
    EXPECT_EQ(Ask({69, INFO_VERSION_READ_REQ, 0x00, 0x60}),
              Cat({{69, 0x08, 0, 2}, t, {'U', 8, 0, 4}, B("abc")}));
    EXPECT_EQ(g_asked.size(), 1u);
    CM_ComMgr_Unregister(&g_peer_mem);
}

void Scenario() {
    const struct {
        const char* name;
        void (*part)();
    } parts[] = {{"settings", Settings},        {"product names", ProductNames}, {"production data", ProductionData},
                 {"product info", ProductInfo}, {"versions", Versions},          {"production record", ProductionRecord},
                 {"common", Common},            {"remote texts", RemoteTexts}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        p.part();
    }
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* client = fwt::make_obj(&g_client_mem, kClientObject, 0, nullptr);
    client->hook = Keep;
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    CM_ComMgr_SetReady(client);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    CM_ComMgr_UpdateSubscriptions();
    Scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Driver() {
    zn_init();
    pmm_init();
    mon_ppc_start();
    fwt::group_drive(kClient, kGo, kDone);
}

int RunPhone() {
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject, kPeerObject});
    boot_test::basic_group_use(&kBasic);
    SimConfigGet()->SetString("ProductImei", kImei, 0);
    SimConfigGet()->SetString("ProductSerial", kSerial, 0);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kCoreLo, "CORE_LO_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "INFO_CLIENT", Client, 100);
    kt::resume_order({kCoreLo, kClient, kMtc});
    const int rc = kt::run_phone(t);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    SimConfigGet()->SetString("ProductImei", "", 0);
    SimConfigGet()->SetString("ProductSerial", "", 0);
    return rc;
}

TEST(InfoServerPhone, RequestsThroughTheFramework) {
    PmmTestFolder folder;
    EXPECT_EQ(RunPhone(), 0);
}

TEST(InfoServer, RemotePeerByClockModeAndTextT) {
    const struct {
        std::uint8_t mode, resource;
    } modes[] = {{0, 0}, {1, 0xF1}, {2, 0}, {3, 0}, {4, 0}, {5, 0xF1}, {6, 0xF8}, {7, 0}};
    for (const auto& m : modes) EXPECT_EQ(info_remote_resource(m.mode), m.resource) << int(m.mode);
    // Two digits at least, three for a byte of 100 or more.
    const struct {
        Bytes data;
        std::string text;
    } texts[] = {{{}, ""}, {{0}, "00"}, {{9, 10}, "0910"}, {{99, 100, 255}, "99100255"}, {Bytes(200, 255), ""}};
    for (const auto& c : texts) {
        const std::vector<char> t = info_text_t(c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), 0);
        const std::string got(t.data());
        if (c.data.size() == 200) EXPECT_EQ(got, [] {
            std::string s;
            for (int i = 0; i < 200; ++i) s += "255";
            return s;
        }());
        else EXPECT_EQ(got, c.text);
    }
}

// Without a remote peer (clock modes other than 1, 5 and 6) nothing is asked
// and a read of T or U fails at once; the field-test item 0x0104 is then
// not available.
std::vector<Bytes> g_replies;
std::vector<Bytes> g_sent;
std::uint8_t g_mode = 2;
const InfoServerPorts kRecorder = {
    [](void*, const std::uint8_t* b, std::uint32_t n) { g_replies.emplace_back(b, b + n); },
    [](const std::uint8_t*, std::uint32_t) {},
    [](std::uint8_t, const std::uint8_t* b, std::uint32_t n) {
        g_sent.emplace_back(b, b + n);
        return 0;
    },
    [](void* p) { return p; },
    [](void*) {},
    [](std::uint8_t, std::uint16_t) {},
    [](std::uint8_t) {},
    [] { return g_mode; },
};

TEST(InfoServer, NoPeerAnswersAtOnce) {
    info_server_ports_set(&kRecorder);
    int requester = 0;
    for (std::uint8_t mode : {0, 2, 3, 4, 7}) {
        g_mode = mode;
        g_replies.clear();
        for (std::uint8_t mask : {0x20, 0x40, 0x61}) {
            const Bytes request = {7, INFO_VERSION_READ_REQ, 0, mask};
            info_server_message(&requester, 0x1B07, request.data(), static_cast<std::uint32_t>(request.size()));
        }
        EXPECT_EQ(g_replies, (std::vector<Bytes>{{7, 0x08, 1, 0}, {7, 0x08, 1, 0}, {7, 0x08, 1, 0}})) << int(mode);
        EXPECT_TRUE(g_sent.empty());
        EXPECT_EQ(info_server_view().queued, 0u);
    }
    info_server_ports_set(nullptr);
}

// Item S waits for the self-test server: without one it is answered at
// once, and when no answer comes within the bound, as failed.
int g_send_result = 0;
const InfoServerPorts kSelfTestRecorder = {
    [](void*, const std::uint8_t* b, std::uint32_t n) { g_replies.emplace_back(b, b + n); },
    [](const std::uint8_t*, std::uint32_t) {},
    [](std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
        EXPECT_EQ(resource, INFO_SELF_TEST_RESOURCE);
        g_sent.emplace_back(b, b + n);
        return g_send_result;
    },
    [](void* p) { return p; },
    [](void*) {},
    [](std::uint8_t, std::uint16_t ticks) { EXPECT_EQ(ticks, INFO_REMOTE_WAIT_TICKS); },
    [](std::uint8_t) {},
    [] { return std::uint8_t{1}; },
};

TEST(InfoServer, SelfTestValueMissing) {
    info_server_ports_set(&kSelfTestRecorder);
    int requester = 0;
    const Bytes request = {9, INFO_PRODUCT_INFO_READ_REQ, 0, 0x40};
    g_replies.clear();
    g_sent.clear();
    g_send_result = -6;
    info_server_message(&requester, 0x1B0B, request.data(), static_cast<std::uint32_t>(request.size()));
    EXPECT_EQ(g_replies, (std::vector<Bytes>{{9, 0x0C, 1, 0}}));
    EXPECT_EQ(info_server_view().queued, 0u);
    g_replies.clear();
    g_send_result = 0;
    info_server_message(&requester, 0x1B0B, request.data(), static_cast<std::uint32_t>(request.size()));
    EXPECT_TRUE(g_replies.empty());
    ASSERT_EQ(info_server_view().queued, 1u);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1][1], 0x02);
    for (std::uint8_t user = INFO_TIMER_QUEUE_FIRST; user < INFO_TIMER_QUEUE_FIRST + INFO_QUEUE_SIZE; ++user)
        info_server_queue_timer(user);
    EXPECT_EQ(g_replies, (std::vector<Bytes>{{9, 0x0C, 1, 0}}));
    EXPECT_EQ(info_server_view().queued, 0u);
    info_server_ports_set(nullptr);
}

}  // namespace
