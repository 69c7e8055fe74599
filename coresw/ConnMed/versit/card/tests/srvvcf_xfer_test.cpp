// The vCard store's transfers of single business cards, driven through the
// versit server's router in the started phone OS: a contacts application's
// card sent by infrared (OBEX client PUT of "Velto.vcf") and by short
// message (WDP port 9204), cancelled on the way or cut by a lost session;
// cards taken in by object push, by short message and from the viewer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coding.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_entry_data.h"
#include "srvvcf.h"
#include "srvvxx.h"
#include "vcard_pb.h"
#include "vcard_test_support.h"
#include "versit_harness.h"
#include "versit_store_test_support.h"
#include "wdp_messages.h"

namespace {

using vsh::Bytes;
using vsh::Who;

constexpr std::uint8_t kSession = 3;
constexpr std::uint8_t kTid = 0x21;
constexpr std::uint16_t kAnswer02 = 0x5D02;
constexpr std::uint16_t kResult03 = 0x5D03;
constexpr std::uint16_t kReceived04 = 0x5D04;
constexpr std::uint16_t kParsed07 = 0x5D07;
constexpr std::uint16_t kCancelled09 = 0x5D09;
// The vCard store's ports: table indices 0, 2, 3 and 4.
const std::uint8_t kCardHandles[] = {vsh::handle_of(0), vsh::handle_of(2), vsh::handle_of(3), vsh::handle_of(4)};

// ---- Requests of the applications ----

Bytes Take(std::uint8_t* m) { return vst::take(m); }

// The entry "Ada Lovelace" with a mobile and a work number as the
// phonebook's field sequence.
kmf_sb_node* AdaSequence() {
    PbEntry e{};
    vcard_test::Fill(&e, u"Ada Lovelace", {{u"+46701234567", PB_NUM_CELL, 12}, {u"0317654321", PB_NUM_WORK, 10}},
                     {});
    kmf_sb_node* seq = vcard_from_pb_entry(&e, 0, 0, 0, 0);
    pb_entry_clear(&e);
    return seq;
}

struct SendArgs {
    std::uint8_t transport = 0;  // 0 and 2 infrared, 1 short message
    bool card = true;
    std::uint8_t device = 0, object = 0;     // transport 2
    std::u16string recipient = u"0701234567";  // transport 1; empty: none
};

// A send request 0x01 as a contacts application packs it.
Bytes SendRequest(const SendArgs& args, std::uint8_t tid = kTid) {
    PbEntryData* r = pb_entry_data_new();
    r->tid = tid;
    r->byte2 = args.transport;
    r->byte3 = args.transport == 0 ? 1 : 2;
    r->sequence = args.card ? AdaSequence() : kmf_sb_seq_new();
    if (args.transport == PB_ENTRY_DATA_ADDRESS_VALUE) {
        r->value = static_cast<std::uint8_t*>(os_block_alloc(4));
        const std::uint8_t v[4] = {args.device, args.object, 0, 0};
        std::memcpy(r->value, v, 4);
    } else if (args.transport == PB_ENTRY_DATA_ADDRESS_SMS) {
        r->address = static_cast<PbEntryAddress*>(os_block_alloc(sizeof(PbEntryAddress)));
        std::memset(static_cast<void*>(r->address), 0, sizeof *r->address);
        const char16_t centre[] = u"+46705008999";
        std::memcpy(r->address->centre, centre, sizeof centre);
        if (!args.recipient.empty()) {
            r->address->recipientSize = static_cast<std::uint8_t>((args.recipient.size() + 1) * 2);
            r->address->recipient = static_cast<ucs2_char*>(os_block_alloc(r->address->recipientSize));
            std::memcpy(r->address->recipient, args.recipient.c_str(), r->address->recipientSize);
        }
    }
    Bytes out = Take(pb_entry_data_pack(PB_ENTRY_DATA_SEND, r));
    pb_entry_data_free(&r);
    return out;
}

// Viewer data 0x06: the object and the mode.
Bytes ViewerData(const std::string& text, std::uint8_t mode) {
    PbEntryData r{};
    r.tid = 9;
    r.id = PB_ENTRY_DATA_VCARD;
    pb_entry_data_length_set(&r, static_cast<std::uint16_t>(text.size()));
    r.extra[0] = mode;
    r.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
    return Take(pb_entry_data_pack(PB_ENTRY_DATA_VCARD, &r));
}

// The receiving application's answer 0x05.
Bytes TakenAnswer(std::uint8_t status) { return {15, PB_ENTRY_DATA_RECEIVED_ANSWER, status, 0}; }

// ---- Objects ----

std::string Card(const std::string& name, const std::string& number) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nTEL;CELL:" + number + "\r\nEND:VCARD\r\n";
}
const std::string kCard = Card("Babbage;Charles", "+441234");
const char kCalendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
    "BEGIN:VEVENT\r\nDTSTART:20250905T103000\r\nDTEND:20250905T110000\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// ---- What the applications receive ----

std::vector<vsh::Received> Keyed(Who who, std::uint16_t key) { return vst::keyed(who, key); }

void ExpectStatus(std::uint16_t key, std::uint8_t status, std::uint8_t tid = kTid) {
    vst::expect_status(key, status, tid);
}

// An entry data message as the application reads it: its head and each
// sequence's name, memory and list.
struct EntryOf {
    std::string name;
    std::uint8_t memory = 0, list = 0;
    std::uint16_t location = 0;
    std::vector<std::string> numbers;
};
struct Entries {
    std::uint8_t byte2 = 0xEE, byte3 = 0xEE;
    std::vector<EntryOf> entries;
};
Entries Read(const vsh::Received& r) {
    Entries out;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(r.payload.size()));
    std::memcpy(m, r.payload.data(), r.payload.size());
    PbEntryData* d = pb_entry_data_new();
    EXPECT_EQ(pb_entry_data_unpack(m, d), 1) << "an entry data message";
    CM_KMFMes_Free(m);
    out.byte2 = d->byte2;
    out.byte3 = d->byte3;
    for (kmf_sb_node* seq = d->sequence; seq; seq = seq->next) {
        EntryOf e;
        const std::uint8_t* b = kmf_sb_bytes(seq);
        e.memory = b[4];
        e.list = b[5];
        std::memcpy(&e.location, b + 6, 2);
        PbEntry entry{};
        vcard_to_pb_entry(&entry, seq);
        e.name = vcard_test::Utf8(vcard_test::FromUcs2(entry.name));
        for (const vcard_test::Number& n : vcard_test::Numbers(entry)) e.numbers.push_back(vcard_test::Utf8(n.number));
        pb_entry_clear(&entry);
        out.entries.push_back(e);
    }
    pb_entry_data_free(&d);
    return out;
}

// Whether the store's four ports were released (WDP message 17 for each of
// its handles) since the last clear.
void ExpectPortsReleased() { vst::expect_ports_released(kCardHandles); }

// Phone memory blocks live once the stores were started and idle.
std::uint32_t g_baseline = 0;

// The store takes a new infrared send at once: it is idle, holds no
// requester, no buffer and no phone memory beyond what it held at start.
void ExpectIdle() {
    vsh::settle();
    EXPECT_EQ(vcard_test::LiveBlocks(), g_baseline) << "phone memory left behind";
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_EQ(srvvcf_state.session, 0);
    EXPECT_EQ(srvvcf_state.requester, nullptr);
    EXPECT_EQ(srvvcf_state.buffer.data, nullptr);
    vsh::clear_all();
    vst::expect_send_taken(SendRequest({}, 0x55), kAnswer02, kResult03, 100, kSession);
}

void Start() {
    vst::begin();
    g_baseline = vcard_test::LiveBlocks();
}

// The infrared send up to the put data request (returned).
vsh::ObexSent IrToPutData(const SendArgs& args = {}) {
    vsh::app_send(SendRequest(args));
    ExpectStatus(kAnswer02, 0);
    vsh::ObexSent c = vsh::obex_next(0x01);
    EXPECT_EQ(c.head[2], args.transport == 2 ? 0x19 : 0x14);
    EXPECT_EQ(c.head[3], args.device);
    EXPECT_EQ(c.head[4], args.object);
    vsh::ObexSent h;
    vsh::ObexSent data = vst::put_to_data(kSession, 220, &h);
    EXPECT_EQ(h.text(0x01), "Velto.vcf");
    return data;
}

void ExpectDisconnect() { vst::expect_disconnect(kSession); }

// The card read by python3-vobject: "FN|N given family|TEL,TEL"; an error
// text when it does not read.
std::string Oracle(const std::string& body) {
    return vst::vobject_oracle("srvvcf_xfer_oracle", ".vcf",
                               "import sys, vobject\n"
                               "objs = list(vobject.readComponents(open(sys.argv[1]).read()))\n"
                               "assert len(objs) == 1, len(objs)\n"
                               "c = objs[0]\n"
                               "n = c.n.value\n"
                               "print(n.given + ' ' + n.family + '|' + ','.join(t.value for t in c.contents['tel']))",
                               body);
}
const char kAdaOracle[] = "Ada Lovelace|+46701234567,0317654321";

// ---- Sending by infrared ----

void IrSendSucceeds() {
    Start();
    vsh::ObexSent data = IrToPutData();
    EXPECT_EQ(data.head[2], kSession);
    EXPECT_EQ(data.head[3], 1) << "one final packet";
    const std::string body = data.text(0x48);
    EXPECT_EQ(body.rfind("BEGIN:VCARD\r\n", 0), 0u) << body;
    EXPECT_EQ(Oracle(body), kAdaOracle) << body;
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kResult03).empty()) << "no result before the put data result";
    vsh::obex(vsh::obex_std(0x10, kSession, {}, 115));
    ExpectStatus(kResult03, 0, 100);
    ExpectDisconnect();
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kResult03).empty()) << "exactly one 0x03";
    ExpectIdle();

    // Over the existing link: its device and object in the connect request.
    IrToPutData({2, true, 7, 9});
    vsh::obex(vsh::obex_std(0x10, kSession, {}, 115));
    ExpectStatus(kResult03, 0, 100);
    ExpectDisconnect();
    ExpectIdle();
}
TEST(SrvvcfXfer, InfraredSendPutsTheCardAsVeltoVcfAndDisconnects) { EXPECT_EQ(vsh::run(IrSendSucceeds), 0); }

void NothingToSend() {
    Start();
    // A request whose field sequence is empty, and one cut short: refused at
    // once for both transports, no connection, no datagram.
    const Bytes whole = SendRequest({}, 0x61);
    const Bytes requests[] = {SendRequest({0, false}, 0x61), SendRequest({1, false}, 0x61),
                              Bytes(whole.begin(), whole.end() - 3)};
    for (const Bytes& request : requests) {
        vsh::app_send(request);
        ExpectStatus(kAnswer02, 1, 0x61);
        ExpectStatus(kResult03, 1, 100);
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::Obex, 0x3601).empty());
        EXPECT_TRUE(Keyed(Who::Wdp, 0x2607).empty());
        ExpectIdle();
    }
    // The connect answer cut before its result byte: the send fails.
    vsh::app_send(SendRequest({}));
    ExpectStatus(kAnswer02, 0);
    vsh::obex_next(0x01);
    vsh::send(0x36, {0x25, 0x02, 0xFF});
    ExpectStatus(kResult03, 1, 100);
    ExpectPortsReleased();
    ExpectIdle();
}
TEST(SrvvcfXfer, ARequestWithoutCardIsRefusedWith02And03Status1) { EXPECT_EQ(vsh::run(NothingToSend), 0); }

void PutRefused() {
    const std::uint8_t results[] = {114, 116, 117, 0};
    Start();
    for (std::uint8_t result : results) {
        SCOPED_TRACE(int(result));
        IrToPutData();
        vsh::obex(vsh::obex_std(0x10, kSession, {}, result));
        ExpectStatus(kResult03, 1, 100);
        ExpectDisconnect();
        ExpectPortsReleased();
        ExpectIdle();
    }
}
TEST(SrvvcfXfer, APutResultOtherThan115Gives03Status1AndStillDisconnects) { EXPECT_EQ(vsh::run(PutRefused), 0); }

// Refusals and a lost session (0x3627) in every step of the send.
void SessionLost() {
    Start();
    for (int at = 0; at < 8; ++at) {
        SCOPED_TRACE(at);
        const bool lost = at % 2 == 0;  // else the step's answer refuses
        const int step = at / 2;        // 0 connect, 1 connect result, 2 put headers, 3 put data
        vsh::app_send(SendRequest({}));
        ExpectStatus(kAnswer02, 0);
        vsh::obex_next(0x01);
        if (step >= 1 || !lost) vsh::obex(vsh::obex_std(0x02, kSession, {}, step == 0 ? 101 : 100));
        if (step >= 2 || (step == 1 && !lost)) vsh::obex(vsh::obex_connect(0x03, kSession, step == 1 ? 0 : 100));
        if (step >= 2) {
            vsh::obex_next(0x0D);
            if (step >= 3 || !lost) vsh::obex(vsh::obex_std(0x0E, kSession, {}, step == 2 ? 0xC3 : 100));
        }
        if (step >= 3) {
            vsh::obex_next(0x0F);
            if (!lost) vsh::obex(vsh::obex_std(0x10, kSession, {}, 0xC3));
        }
        // Before the connect is accepted the session is the one the store
        // asked for.
        if (lost) vsh::obex(vsh::obex_short(0x27, step == 0 ? 0xFF : kSession));
        ExpectStatus(kResult03, 1, 100);
        if (!lost && step >= 2) ExpectDisconnect();
        ExpectPortsReleased();
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, kResult03).empty()) << "exactly one 0x03";
        if (lost) {
            EXPECT_TRUE(Keyed(Who::Obex, 0x3607).empty()) << "no disconnect of a lost session";
        }
        ExpectIdle();
    }
}
TEST(SrvvcfXfer, ALostSessionOrARefusalFailsTheSendInEveryStep) { EXPECT_EQ(vsh::run(SessionLost), 0); }

void Cancel() {
    Start();
    const Bytes cancel = {0x44, PB_ENTRY_DATA_CANCEL, 0, 0};
    // Step 9: the connect outstanding; the abort once it is accepted.
    vsh::app_send(SendRequest({}));
    ExpectStatus(kAnswer02, 0);
    vsh::obex_next(0x01);
    vsh::app_send(cancel);
    ExpectStatus(kCancelled09, 0, 0x44);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3620).empty()) << "no abort before the connect is accepted";
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
    EXPECT_EQ(vsh::obex_next(0x20).head[2], kSession);
    vsh::app_send(SendRequest({}, 0x67));
    ExpectStatus(kAnswer02, 1, 0x67);
    vsh::obex(vsh::obex_short(0x21, kSession));
    vsh::obex(vsh::obex_short(0x22, kSession));
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kResult03).empty()) << "a cancelled send ends with 0x09";
    ExpectIdle();

    // Step 8: connected, its result outstanding: the abort at once.
    vsh::app_send(SendRequest({}));
    ExpectStatus(kAnswer02, 0);
    vsh::obex_next(0x01);
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
    vsh::app_send(cancel);
    ExpectStatus(kCancelled09, 0, 0x44);
    EXPECT_EQ(vsh::obex_next(0x20).head[2], kSession);
    vsh::obex(vsh::obex_short(0x27, kSession));
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kResult03).empty());
    ExpectIdle();

    // Step 11: the put request outstanding: 0x09 and the client session
    // ended.
    vsh::app_send(SendRequest({}));
    ExpectStatus(kAnswer02, 0);
    vsh::obex_next(0x01);
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
    vsh::obex(vsh::obex_connect(0x03, kSession, 100));
    vsh::obex_next(0x0D);
    vsh::app_send(cancel);
    ExpectStatus(kCancelled09, 0, 0x44);
    vsh::ObexSent d = vsh::obex_next(0x07);
    EXPECT_EQ(d.head[2], kSession);
    vsh::app_send(SendRequest({}, 0x68));
    ExpectStatus(kAnswer02, 1, 0x68);
    vsh::obex(vsh::obex_short(0x08, kSession));
    vsh::obex(vsh::obex_short(0x09, kSession));
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kResult03).empty());
    EXPECT_TRUE(Keyed(Who::Obex, 0x360F).empty()) << "no put data after the cancel";
    ExpectIdle();
}
TEST(SrvvcfXfer, CancelInTheConnectAndPutStepsAnswers09AndAborts) { EXPECT_EQ(vsh::run(Cancel), 0); }

// ---- Sending by short message ----

void SmsSend() {
    struct Case {
        std::uint8_t answer;
        std::uint8_t status;
    };
    const Case cases[] = {{10, 0}, {9, 1}, {11, 1}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        vsh::app_send(SendRequest({1}));
        auto answer = vsh::take_key(Who::App, kAnswer02);
        auto request = vsh::take_key(Who::Wdp, 0x2607);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(request);
        EXPECT_EQ(answer->payload[2], 0);
        EXPECT_LE(answer->at_ms, request->at_ms);
        vsh::WdpSent sent = vsh::wdp_sent(*request);
        EXPECT_EQ(sent.port, 9204);
        EXPECT_EQ(Oracle(sent.data), kAdaOracle) << sent.data;
        // The long form: the centre as semi-octets, the recipient as an
        // address.
        WDP_SendRecord rec{};
        ASSERT_TRUE(wdp_unitdata_req_unpack(sent.payload.data(), sent.payload.size(), &rec));
        EXPECT_EQ(rec.form, 0);
        EXPECT_EQ(rec.six[3], 0x23);
        EXPECT_EQ(rec.six[4], 0xF4);
        std::uint8_t centre[12] = {}, address[WDP_ADDRESS_MAX] = {};
        code_number_to_bcd(centre, "+46705008999");
        const int n = code_number_to_address(address, "0701234567");
        EXPECT_EQ(Bytes(rec.field12, rec.field12 + 12), Bytes(centre, centre + 12));
        ASSERT_EQ(rec.addressLen, n);
        EXPECT_EQ(Bytes(rec.address, rec.address + n), Bytes(address, address + n));
        EXPECT_EQ(rec.dataLength, sent.data.size());
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, kResult03).empty());
        vsh::wdp_answer(c.answer, 0);
        ExpectStatus(kResult03, c.status, 100);
        ExpectPortsReleased();
        ExpectIdle();
    }

    // Without a recipient, or with one longer than the 20 digits an address
    // holds (never cut to another number): accepted, then failed; no
    // datagram. 20 digits go.
    for (const std::u16string& recipient : {std::u16string(), std::u16string(21, u'7')}) {
        vsh::app_send(SendRequest({1, true, 0, 0, recipient}));
        ExpectStatus(kAnswer02, 0);
        ExpectStatus(kResult03, 1, 100);
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::Wdp, 0x2607).empty()) << recipient.size();
        ExpectIdle();
    }
    vsh::app_send(SendRequest({1, true, 0, 0, std::u16string(20, u'7')}));
    ExpectStatus(kAnswer02, 0);
    {
        auto request = vsh::take_key(Who::Wdp, 0x2607);
        ASSERT_TRUE(request);
        WDP_SendRecord rec{};
        ASSERT_TRUE(wdp_unitdata_req_unpack(request->payload.data(), request->payload.size(), &rec));
        std::uint8_t address[WDP_ADDRESS_MAX] = {};
        const int n = code_number_to_address(address, "77777777777777777777");
        ASSERT_EQ(rec.addressLen, n);
        EXPECT_EQ(Bytes(rec.address, rec.address + n), Bytes(address, address + n));
    }
    vsh::wdp_answer(10, 0);
    ExpectStatus(kResult03, 0, 100);
    ExpectIdle();

    // Cancelled while the datagram is out: 0x09, and its late answer finds
    // the store idle.
    vsh::app_send(SendRequest({1}));
    ExpectStatus(kAnswer02, 0);
    ASSERT_TRUE(vsh::take_key(Who::Wdp, 0x2607));
    vsh::app_send({0x45, PB_ENTRY_DATA_CANCEL, 0, 0});
    ExpectStatus(kCancelled09, 0, 0x45);
    vsh::wdp_answer(10, 0);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kResult03).empty());
    ExpectIdle();
}
TEST(SrvvcfXfer, ShortMessageSendGoesToPort9204AndReportsTheWdpAnswer) { EXPECT_EQ(vsh::run(SmsSend), 0); }

// ---- Object push ----

vsh::Received Indication() {
    auto r = vsh::take_key(Who::App, kReceived04);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_TRUE(r->indication);
    return *r;
}

void Push() {
    Start();
    vsh::obex(vsh::obex_std(0x16, 5, {vsh::name_item("Babbage.VCF"), vsh::body_item(kCard, true)}));
    Entries got = Read(Indication());
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].name, "Charles Babbage");
    EXPECT_EQ(got.entries[0].numbers, std::vector<std::string>{"+441234"});
    EXPECT_EQ(got.entries[0].memory, 2);
    EXPECT_EQ(got.entries[0].list, 5);
    EXPECT_EQ(got.entries[0].location, 0xFFFF);
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3614).empty()) << "no answer to the OBEX server";
    ExpectIdle();

    // A card longer than the 100 bytes the received text starts with.
    const std::string longer = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Somerville;Mary\r\nTEL;HOME:+441111\r\nNOTE:" +
                               std::string(50, 'x') + "\r\nURL:http://example.org/" + std::string(40, 'y') +
                               "\r\nEND:VCARD\r\n";
    ASSERT_GT(longer.size(), 150u);
    vsh::obex(vsh::obex_std(0x16, 5, {vsh::name_item("mary.vcf"), vsh::body_item(longer, true)}));
    got = Read(Indication());
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].name, "Mary Somerville");
    ExpectPortsReleased();
    ExpectIdle();

    // Refused pushes: a vCalendar, a card cut before its end, no body, a
    // name of four characters, no name.
    struct Case {
        const char* what;
        std::vector<vsh::Item> items;
    };
    const Case cases[] = {
        {"a vCalendar", {vsh::name_item("Velto.vcf"), vsh::body_item(kCalendar, true)}},
        {"a cut card", {vsh::name_item("Velto.vcf"), vsh::body_item(kCard.substr(0, kCard.size() - 11), true)}},
        {"no body", {vsh::name_item("Velto.vcf")}},
        {"a name of four characters", {vsh::name_item(".vcf"), vsh::body_item(kCard, true)}},
        {"no name", {vsh::body_item(kCard, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vsh::obex(vsh::obex_std(0x16, 5, c.items));
        ExpectPortsReleased();
        EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
        ExpectIdle();
    }
    // A push message cut inside its items.
    Bytes cut = vsh::obex_std(0x16, 5, {vsh::name_item("Velto.vcf"), vsh::body_item(kCard, true)});
    cut.resize(cut.size() - 20);
    vsh::send(0x36, cut);
    ExpectPortsReleased();
    EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
    ExpectIdle();
}
TEST(SrvvcfXfer, ObjectPushOfAVCardIndicates04AndAVCalendarNothing) { EXPECT_EQ(vsh::run(Push), 0); }

// ---- Card received by short message ----

void SmsIn() {
    Start();
    vsh::wdp_unitdata(vsh::handle_of(0), kCard);
    Entries got = Read(Indication());
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].name, "Charles Babbage");
    EXPECT_EQ(got.entries[0].memory, 254);
    EXPECT_EQ(got.entries[0].list, 5);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Wdp, 0x2611).empty()) << "the ports stay held until the next message";
    vsh::app_send(TakenAnswer(PB_ENTRY_DATA_TAKEN));
    ExpectPortsReleased();
    ExpectIdle();

    // At the limit: a card padded to 2559 bytes is taken, one of 2560 is
    // dropped; a vCalendar on a vCard port gives nothing.
    struct Case {
        std::size_t size;
        bool taken;
    };
    const Case cases[] = {{2559, true}, {2560, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text = kCard;
        while (text.size() + 2 <= c.size) text += "\r\n";
        if (text.size() < c.size) text += " ";
        ASSERT_EQ(text.size(), c.size);
        vsh::wdp_unitdata(vsh::handle_of(2), text);
        if (c.taken) {
            Indication();
            vsh::app_send(TakenAnswer(PB_ENTRY_DATA_TAKEN));
        }
        ExpectPortsReleased();
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
        ExpectIdle();
    }
    // A send request while the card is handed over ends the hand-over and
    // is refused, not left unanswered.
    vsh::wdp_unitdata(vsh::handle_of(4), kCard);
    Indication();
    vsh::app_send(SendRequest({}, 0x71));
    ExpectStatus(kAnswer02, 1, 0x71);
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3601).empty());
    ExpectIdle();

    vsh::wdp_unitdata(vsh::handle_of(3), kCalendar);
    ExpectPortsReleased();
    EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
    ExpectIdle();
}
TEST(SrvvcfXfer, CardByShortMessageIndicates04AndTooLongIsDropped) { EXPECT_EQ(vsh::run(SmsIn), 0); }

// ---- Viewer data ----

void ViewerMode0() {
    Start();
    vsh::app_send(ViewerData(kCard + Card("Lovelace;Ada", "+4670"), 0));
    auto reply = vsh::take_key(Who::App, kParsed07);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->indication);
    EXPECT_EQ(reply->payload[0], 11);
    Entries got = Read(*reply);
    EXPECT_EQ(got.byte2, 0);
    EXPECT_EQ(got.byte3, 2);
    ASSERT_EQ(got.entries.size(), 2u);
    EXPECT_EQ(got.entries[0].name, "Charles Babbage");
    EXPECT_EQ(got.entries[1].name, "Ada Lovelace");
    EXPECT_EQ(got.entries[1].numbers, std::vector<std::string>{"+4670"});
    EXPECT_EQ(got.entries[1].memory, 0);
    EXPECT_EQ(got.entries[1].location, 0xFFFF);
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
    EXPECT_TRUE(Keyed(Who::App, kParsed07).empty()) << "one reply";
    ExpectIdle();

    // No complete card, and data whose length claims more than the message
    // holds: the reply with status 1 and no entries.
    Bytes cut = ViewerData(kCard, 0);
    cut.resize(cut.size() - 8);
    const Bytes inputs[] = {ViewerData(kCalendar, 0), ViewerData(kCard.substr(0, 30), 0), cut};
    for (const Bytes& input : inputs) {
        vsh::app_send(input);
        reply = vsh::take_key(Who::App, kParsed07);
        ASSERT_TRUE(reply);
        ASSERT_GE(reply->payload.size(), 4u);
        EXPECT_EQ(reply->payload[2], 1);
        EXPECT_EQ(reply->payload[3], 0);
        ExpectPortsReleased();
        ExpectIdle();
    }
}
TEST(SrvvcfXfer, ViewerMode0RepliesOnceWithEveryCard) { EXPECT_EQ(vsh::run(ViewerMode0), 0); }

void ViewerOtherMode() {
    Start();
    vsh::app_send(ViewerData(kCard + Card("Lovelace;Ada", "+4670"), 3));
    const char* names[] = {"Charles Babbage", "Ada Lovelace"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        vsh::Received ind = Indication();
        Entries got = Read(ind);
        EXPECT_EQ(got.byte2, 3) << "the mode";
        EXPECT_EQ(got.byte3, 5) << "the parse result";
        ASSERT_EQ(got.entries.size(), 1u);
        EXPECT_EQ(got.entries[0].name, name);
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, kParsed07).empty()) << "one card at a time";
        vsh::app_send(TakenAnswer(PB_ENTRY_DATA_TAKEN));
    }
    auto reply = vsh::take_key(Who::App, kParsed07);
    ASSERT_TRUE(reply);
    ASSERT_GE(reply->payload.size(), 4u);
    EXPECT_EQ(reply->payload[2], 0);
    EXPECT_EQ(reply->payload[3], 0);
    ExpectPortsReleased();
    ExpectIdle();

    // Refused after the first card: the reply with status 1 at once.
    vsh::app_send(ViewerData(kCard + Card("Lovelace;Ada", "+4670"), 3));
    Indication();
    vsh::app_send(TakenAnswer(PB_ENTRY_DATA_REFUSED));
    reply = vsh::take_key(Who::App, kParsed07);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload[2], 1);
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
    ExpectIdle();

    // A send request instead of the answer: refused, and the reply ends
    // the hand-over.
    vsh::app_send(ViewerData(kCard + Card("Lovelace;Ada", "+4670"), 3));
    Indication();
    vsh::app_send(SendRequest({}, 0x72));
    ExpectStatus(kAnswer02, 1, 0x72);
    reply = vsh::take_key(Who::App, kParsed07);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload[2], 1);
    ExpectPortsReleased();
    ExpectIdle();

    // No card at all: the reply with status 1.
    vsh::app_send(ViewerData(kCalendar, 3));
    reply = vsh::take_key(Who::App, kParsed07);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload[2], 1);
    ExpectPortsReleased();
    EXPECT_TRUE(Keyed(Who::App, kReceived04).empty());
    ExpectIdle();
}
TEST(SrvvcfXfer, ViewerOtherModesHandOverEachCardAfterTheLastWasTaken) { EXPECT_EQ(vsh::run(ViewerOtherMode), 0); }

}  // namespace
