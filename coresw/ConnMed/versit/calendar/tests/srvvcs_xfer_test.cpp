// The vCalendar store's transfers of single notes, driven through the
// versit server's router in the started phone OS: a calendar application's
// note sent by infrared (OBEX client PUT of "Velto.vcs") and by short
// message (WDP port 9205), cancelled on the way or cut by a lost session;
// notes taken in by object push, by short message and from the viewer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_msg.h"
#include "vcs_cal_msg.h"
#include "versit_harness.h"
#include "versit_store_test_support.h"
#include "wdp_messages.h"

namespace {

using vsh::Bytes;
using vsh::Who;

constexpr std::uint8_t kSession = 3;
constexpr std::uint8_t kTid = 0x21;
// The vCalendar store's ports: table indices 1, 5 and 6.
const std::uint8_t kVcalHandles[] = {vsh::handle_of(1), vsh::handle_of(5), vsh::handle_of(6)};

// ---- Requests of the application ----

ucs2_char* Units(const char16_t* text) {
    const std::size_t n = std::char_traits<char16_t>::length(text);
    auto* p = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    for (std::size_t i = 0; i <= n; ++i) p[i] = static_cast<ucs2_char>(text[i]);
    return p;
}

Bytes Take(std::uint8_t* m) { return vst::take(m); }

struct NoteShape {
    std::uint8_t transport = SRVVCS_KIND_INFRARED;
    std::uint16_t type = 1;  // a meeting
    bool sms_block = false;
};

// A send request 0x20 as a calendar application packs it: a meeting on
// 2025-09-05 at 10:30 to 11:00 with subject "Review" and the description
// "Room four".
Bytes NoteRequest(const NoteShape& shape, std::uint8_t tid = kTid) {
    SrvvcsNote* r = srvvcs_note_msg_new();
    r->tid = tid;
    r->kind = shape.transport;
    r->alarm = SRVVCS_NO_ALARM;
    r->category = 0x8000005E;
    r->start_year = 2025, r->start_month = 9, r->start_day = 5, r->start_hour = 10, r->start_minute = 30;
    r->end_year = 2025, r->end_month = 9, r->end_day = 5, r->end_hour = 11, r->end_minute = 0;
    r->repeat = shape.type == 4 ? SRVVCS_REPEAT_YEARLY : 0;
    r->birth_year = SRVVCS_NO_YEAR;
    r->priority = 2;
    r->todo_status = 1;
    r->note_type = shape.type;
    r->text1 = Units(u"Room four");
    r->length1 = 9;
    r->text2 = Units(u"Review");
    r->length2 = 6;
    if (shape.sms_block) {
        r->sms = srvvcs_sms_addr_new();
        const char16_t* centre = u"+46705008999";
        for (int i = 0; centre[i]; ++i) r->sms->number[i] = static_cast<ucs2_char>(centre[i]);
        r->sms->recipient = Units(u"0701234567");
        r->sms->recipient_length = 20;
        r->block = 1;
    }
    Bytes out = Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, r));
    srvvcs_obj_msg_free(&r);
    return out;
}

Bytes ViewerData(const std::string& text, std::uint8_t kind) {
    SrvvcsData d{};
    d.tid = 9;
    d.id = SRVVCS_DATA_STORE;
    d.kind = kind;
    d.length = static_cast<std::uint16_t>(text.size());
    d.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
    return Take(srvvcs_data_msg_pack(SRVVCS_DATA_STORE, &d));
}

// ---- The time server's answers ----

Bytes TimeAnswer(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    TimeBytes r = {31, TIME_GET_RESP, TIME_OK, 2};
    time_put_stamp(r, TIME_SB_TIME, {TIME_KIND_CURRENT, TIME_FMT_DATE_TIME, year, month, day, 12, 0, 0});
    time_put_validity(r, 1);
    return r;
}

Bytes ZoneAnswer(std::int8_t quarter_hours) {
    TimeBytes r = {32, TIME_SETTINGS_GET_RESP, TIME_OK, 1};
    time_put_clock(r, 3, quarter_hours);
    return r;
}

// ---- Objects ----

const char kTwoEntries[] =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
    "BEGIN:VEVENT\r\nDTSTART:20250905T103000\r\nDTEND:20250905T110000\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

std::string Calendar(int entries) {
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n";
    for (int i = 0; i < entries; ++i) {
        s += "BEGIN:VEVENT\r\nDTSTART:2025090" + std::to_string(i + 1) + "T090000\r\nDTEND:2025090" +
             std::to_string(i + 1) + "T100000\r\nSUMMARY:Entry " + std::to_string(i + 1) + "\r\nEND:VEVENT\r\n";
    }
    return s + "END:VCALENDAR\r\n";
}

const char kCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nTEL;CELL:+4470000001\r\nEND:VCARD\r\n";

// ---- Checks ----

void ExpectStatus(std::uint16_t key, std::uint8_t status, std::uint8_t tid = kTid) {
    vst::expect_status(key, status, tid);
}

std::vector<vsh::Received> Keyed(Who who, std::uint16_t key) { return vst::keyed(who, key); }

// Whether the store's three ports were released (WDP message 17 for each
// of its handles) since the last clear.
void ExpectPortsReleased() { vst::expect_ports_released(kVcalHandles); }

// Phone memory blocks in use once the stores rest after their start.
std::uint32_t g_blocks = 0;

// The store takes a new infrared send at once: it is idle. Whatever the
// operation before held (requester copies, buffers, the note's texts, data
// blocks) is freed by now.
void ExpectIdle() {
    vsh::settle();
    vsh::clear_all();
    EXPECT_EQ(kt::live_blocks(), g_blocks) << "phone memory left over";
    vst::expect_send_taken(NoteRequest({}, 0x55), SRVVCS_KEY_NOTE_SEND_ANSWER, SRVVCS_KEY_NOTE_SEND_RESULT, 0x55,
                           kSession);
}

void Start() {
    vst::begin();
    g_blocks = kt::live_blocks();
}

// The infrared send up to the put data request (returned).
vsh::ObexSent IrToPutData(const NoteShape& shape = {}) {
    vsh::app_send(NoteRequest(shape));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    vsh::ObexSent c = vsh::obex_next(0x01);
    EXPECT_EQ(c.head[2], 0x14);
    vsh::ObexSent h;
    vsh::ObexSent data = vst::put_to_data(kSession, 60, &h);
    // The Name: 8-bit text with its terminator.
    const vsh::Item* name = h.find(0x01);
    EXPECT_TRUE(name);
    if (name) EXPECT_EQ(std::string(name->value.begin(), name->value.end()), std::string("Velto.vcs", 10));
    return data;
}

void ExpectDisconnect() { vst::expect_disconnect(kSession); }

// The note read by python3-vobject: "SUMMARY|DESCRIPTION|DTSTART"; an
// error text when it does not read.
std::string Oracle(const std::string& body) {
    return vst::vobject_oracle("srvvcs_xfer_oracle", ".vcs",
                               "import sys, vobject\n"
                               "c = vobject.readOne(open(sys.argv[1]).read())\n"
                               "e = c.vevent\n"
                               "print(e.summary.value + '|' + e.description.value + '|' + "
                               "e.dtstart.value.strftime('%Y%m%dT%H%M'))",
                               body);
}

// ---- Sending by infrared ----

void IrSendSucceeds() {
    Start();
    vsh::ObexSent data = IrToPutData();
    EXPECT_EQ(data.head[2], kSession);
    EXPECT_EQ(data.head[3], 1) << "one final packet";
    const std::string body = data.text(0x48);
    EXPECT_EQ(body.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    EXPECT_NE(body.find("SUMMARY:Review\r\n"), std::string::npos) << body;
    EXPECT_EQ(Oracle(body), "Review|Room four|20250905T1030");
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty()) << "no result before the put data result";
    vsh::obex(vsh::obex_std(0x10, kSession, {}, 115));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 0);
    ExpectDisconnect();
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty()) << "exactly one 0x2A";
    ExpectIdle();
}
TEST(SrvvcsXfer, InfraredSendPutsTheNoteAsVeltoVcsAndDisconnects) { EXPECT_EQ(vsh::run(IrSendSucceeds), 0); }

void PutRefused() {
    const std::uint8_t results[] = {114, 116, 117, 0};
    Start();
    for (std::uint8_t result : results) {
        SCOPED_TRACE(int(result));
        IrToPutData();
        vsh::obex(vsh::obex_std(0x10, kSession, {}, result));
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 1);
        ExpectDisconnect();
        ExpectPortsReleased();
        ExpectIdle();
    }
}
TEST(SrvvcsXfer, PutDataResultOtherThan115FailsAndStillDisconnects) { EXPECT_EQ(vsh::run(PutRefused), 0); }

void ConnectOrHeadersRefused() {
    Start();
    // The connect request's answer, the connect result and the put headers
    // result, each refused in turn: 0x2A status 1.
    for (int at = 0; at < 3; ++at) {
        SCOPED_TRACE(at);
        vsh::app_send(NoteRequest({}));
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
        vsh::obex_next(0x01);
        vsh::obex(vsh::obex_std(0x02, kSession, {}, at == 0 ? 101 : 100));
        if (at >= 1) vsh::obex(vsh::obex_connect(0x03, kSession, at == 1 ? 0 : 100));
        if (at >= 2) {
            vsh::obex_next(0x0D);
            vsh::obex(vsh::obex_std(0x0E, kSession, {}, 0xC3));
        }
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 1);
        if (at == 2) ExpectDisconnect();
        ExpectPortsReleased();
        ExpectIdle();
    }
}
TEST(SrvvcsXfer, RefusedConnectOrHeadersFailTheSend) { EXPECT_EQ(vsh::run(ConnectOrHeadersRefused), 0); }

void BirthdayAsksTheTime() {
    Start();
    vsh::app_send(NoteRequest({SRVVCS_KIND_INFRARED, 4}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3601).empty()) << "no connect before the date";
    vsh::send(TIME_RESOURCE, TimeAnswer(2026, 1, 10));
    vsh::ObexSent c = vsh::obex_next(0x01);
    EXPECT_EQ(c.head[2], 0x14);
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
    vsh::obex(vsh::obex_connect(0x03, kSession, 100));
    vsh::obex_next(0x0D);
    vsh::obex(vsh::obex_std(0x0E, kSession, {}, 100));
    const std::string body = vsh::obex_next(0x0F).text(0x48);
    EXPECT_NE(body.find("DTSTART:20260905"), std::string::npos) << "moved to its next occurrence\n" << body;
    vsh::obex(vsh::obex_std(0x10, kSession, {}, 115));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 0);
    ExpectDisconnect();
    ExpectIdle();

    // A time answer without a valid date fails the send.
    vsh::app_send(NoteRequest({SRVVCS_KIND_INFRARED, 4}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
    Bytes bad = TimeAnswer(2026, 1, 10);
    bad[2] = TIME_BUSY;
    vsh::send(TIME_RESOURCE, bad);
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 1);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3601).empty());
    ExpectIdle();
}
TEST(SrvvcsXfer, BirthdayNoteAsksTheTimeServerBeforeConnecting) { EXPECT_EQ(vsh::run(BirthdayAsksTheTime), 0); }

void LinkTransportConnectsOverThePipe() {
    Start();
    Bytes m = NoteRequest({SRVVCS_KIND_INFRARED_LINK});
    // The link block {device, object, 0, 0} after the note.
    m[40] = 1;
    m.insert(m.end(), {0x07, 0x09, 0, 0});
    vsh::app_send(m);
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    vsh::ObexSent c = vsh::obex_next(0x01);
    EXPECT_EQ(c.head[2], 0x19);
    EXPECT_EQ(c.head[3], 0x07);
    EXPECT_EQ(c.head[4], 0x09);
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 101));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 1);
    ExpectIdle();
}
TEST(SrvvcsXfer, ExistingLinkTransportConnectsOverThePeersPipe) {
    EXPECT_EQ(vsh::run(LinkTransportConnectsOverThePipe), 0);
}

// ---- Cancelling and lost sessions ----

Bytes Cancel(std::uint8_t tid = 0x31) { return {tid, SRVVCS_NOTE_CANCEL}; }

void CancelDuringConnect() {
    Start();
    vsh::app_send(NoteRequest({}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    vsh::obex_next(0x01);
    vsh::app_send(Cancel());
    ExpectStatus(SRVVCS_KEY_NOTE_CANCELLED, 0, 0x31);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3620).empty()) << "no abort before the connect answer";
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
    vsh::ObexSent a = vsh::obex_next(0x20);
    EXPECT_EQ(a.head[2], kSession);
    // A new send while the abort winds up is refused.
    vsh::app_send(NoteRequest({}, 0x44));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 1, 0x44);
    vsh::obex(vsh::obex_short(0x21, kSession));
    vsh::obex(vsh::obex_short(0x22, kSession));
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty()) << "a cancelled send has no 0x2A";
    ExpectIdle();

    // A connect that fails after the cancel leaves nothing to abort.
    vsh::app_send(NoteRequest({}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    vsh::obex_next(0x01);
    vsh::app_send(Cancel());
    ExpectStatus(SRVVCS_KEY_NOTE_CANCELLED, 0, 0x31);
    vsh::obex(vsh::obex_std(0x02, kSession, {}, 101));
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3620).empty());
    ExpectIdle();
}
void CancelBeforeTheDate() {
    // No connection exists while a birthday waits for the date: the cancel
    // ends the send without an abort, and the late date is ignored.
    Start();
    vsh::app_send(NoteRequest({SRVVCS_KIND_INFRARED, 4}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
    vsh::app_send(Cancel());
    ExpectStatus(SRVVCS_KEY_NOTE_CANCELLED, 0, 0x31);
    vsh::send(TIME_RESOURCE, TimeAnswer(2026, 1, 10));
    ExpectPortsReleased();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3620).empty());
    EXPECT_TRUE(Keyed(Who::Obex, 0x3601).empty());
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty());
    ExpectIdle();
}
TEST(SrvvcsXfer, CancelWhileABirthdayWaitsForTheDateEndsWithoutAbort) {
    EXPECT_EQ(vsh::run(CancelBeforeTheDate), 0);
}

TEST(SrvvcsXfer, CancelDuringConnectWaitsForTheAnswerThenAborts) { EXPECT_EQ(vsh::run(CancelDuringConnect), 0); }

void CancelLater() {
    struct Case {
        const char* what;
        int answered;          // 1: after the connect request's answer, 2: after the connect result
        std::uint16_t ending;  // the OBEX request that ends the session
    };
    const Case cases[] = {
        {"waiting for the connect result: abort", 1, 0x3620},
        {"waiting for the put headers result: disconnect", 2, 0x3607},
        {"waiting for the put data result: disconnect", 3, 0x3607},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vsh::app_send(NoteRequest({}));
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
        vsh::obex_next(0x01);
        vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
        if (c.answered >= 2) {
            vsh::obex(vsh::obex_connect(0x03, kSession, 100));
            vsh::obex_next(0x0D);
        }
        if (c.answered >= 3) {
            vsh::obex(vsh::obex_std(0x0E, kSession, {}, 100));
            vsh::obex_next(0x0F);
        }
        vsh::app_send(Cancel());
        ExpectStatus(SRVVCS_KEY_NOTE_CANCELLED, 0, 0x31);
        auto end = vsh::take_key(Who::Obex, c.ending);
        ASSERT_TRUE(end);
        EXPECT_EQ(vsh::obex_unpack(*end).head[2], kSession);
        if (c.ending == 0x3620) {
            vsh::obex(vsh::obex_short(0x21, kSession));
            vsh::obex(vsh::obex_short(0x22, kSession));
        } else {
            vsh::obex(vsh::obex_short(0x08, kSession));
            vsh::obex(vsh::obex_short(0x09, kSession));
        }
        ExpectPortsReleased();
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty());
        ExpectIdle();
    }
}
TEST(SrvvcsXfer, CancelAfterTheConnectAbortsOrDisconnects) { EXPECT_EQ(vsh::run(CancelLater), 0); }

void SessionLost() {
    struct Case {
        const char* what;
        int reached;  // 0 the connect request out, 1 connect accepted, 2 headers out, 3 data out, 4 time asked
    };
    const Case cases[] = {
        {"waiting for the connect request's answer", 0}, {"waiting for the connect result", 1},
        {"waiting for the put headers result", 2},       {"waiting for the put data result", 3},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vsh::app_send(NoteRequest({SRVVCS_KIND_INFRARED, static_cast<std::uint16_t>(c.reached == 4 ? 4 : 1)}));
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
        std::uint8_t session = 0xFF;
        if (c.reached == 4) {
            ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
            session = 0;
        } else {
            vsh::obex_next(0x01);
        }
        if (c.reached >= 1 && c.reached <= 3) {
            vsh::obex(vsh::obex_std(0x02, kSession, {}, 100));
            session = kSession;
        }
        if (c.reached >= 2 && c.reached <= 3) {
            vsh::obex(vsh::obex_connect(0x03, kSession, 100));
            vsh::obex_next(0x0D);
        }
        if (c.reached == 3) {
            vsh::obex(vsh::obex_std(0x0E, kSession, {}, 100));
            vsh::obex_next(0x0F);
        }
        vsh::obex(vsh::obex_short(0x27, session));
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 1);
        ExpectPortsReleased();
        ExpectIdle();
    }
}
TEST(SrvvcsXfer, LostSessionFailsTheSendInEveryStep) { EXPECT_EQ(vsh::run(SessionLost), 0); }

void MalformedRequests() {
    Start();
    // The 0x3602 answer cut before its result byte: the send fails.
    vsh::app_send(NoteRequest({}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    vsh::obex_next(0x01);
    vsh::send(0x36, {0x25, 0x02, kSession});
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 1);
    ExpectIdle();

    // A send request cut inside its fixed part, and one whose text lengths
    // claim more than it holds: refused at once.
    const Bytes whole = NoteRequest({}, 0x61);
    const Bytes cuts[] = {Bytes(whole.begin(), whole.begin() + 20), Bytes(whole.begin(), whole.end() - 3)};
    for (const Bytes& cut : cuts) {
        vsh::app_send(cut);
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 1, 0x61);
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::Obex, 0x3601).empty());
        ExpectIdle();
    }
    // The same for a short-message send.
    Bytes sms = NoteRequest({SRVVCS_KIND_SMS, 1, true}, 0x62);
    sms.resize(sms.size() - 10);
    vsh::app_send(sms);
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 1, 0x62);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Wdp, 0x2607).empty());
    ExpectIdle();
}
TEST(SrvvcsXfer, ShortOrMalformedMessagesEndTheSendCleanly) { EXPECT_EQ(vsh::run(MalformedRequests), 0); }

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
        vsh::app_send(NoteRequest({SRVVCS_KIND_SMS, 1, true}));
        auto answer = vsh::take_key(Who::App, SRVVCS_KEY_NOTE_SEND_ANSWER);
        auto request = vsh::take_key(Who::Wdp, 0x2607);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(request);
        EXPECT_EQ(answer->payload[2], 0);
        EXPECT_LE(answer->at_ms, request->at_ms);
        vsh::WdpSent sent = vsh::wdp_sent(*request);
        EXPECT_EQ(sent.port, 9205);
        // The address part follows the data reference: {1, source port,
        // destination port, option}.
        constexpr std::size_t kAddress = 8 + WDP_REF;
        ASSERT_GE(sent.payload.size(), kAddress + 6);
        EXPECT_EQ(sent.payload[2], 0);
        EXPECT_EQ(sent.payload[kAddress], 1);
        EXPECT_EQ(sent.payload[kAddress + 3], 0x23);
        EXPECT_EQ(sent.payload[kAddress + 4], 0xF5);
        // The centre's number as semi-octets, then the recipient {digit
        // count, type, semi-octets} after its length.
        ASSERT_GE(sent.payload.size(), kAddress + 22);
        EXPECT_NE(sent.payload[kAddress + 6], 0);
        EXPECT_EQ(sent.payload[kAddress + 19], 7);
        EXPECT_EQ(sent.payload[kAddress + 20], 10);
        EXPECT_EQ(Oracle(sent.data), "Review|Room four|20250905T1030");
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty());
        vsh::wdp_answer(c.answer, 0);
        ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, c.status);
        ExpectPortsReleased();
        ExpectIdle();
    }

    // Cancelled while the datagram is out: 0x30, and the WDP answer that
    // follows finds the store idle.
    vsh::app_send(NoteRequest({SRVVCS_KIND_SMS, 1, true}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    ASSERT_TRUE(vsh::take_key(Who::Wdp, 0x2607));
    vsh::app_send(Cancel());
    ExpectStatus(SRVVCS_KEY_NOTE_CANCELLED, 0, 0x31);
    vsh::wdp_answer(10, 0);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_RESULT).empty());
    ExpectIdle();

    // A birthday: one 0x29, the date asked, then the datagram.
    vsh::app_send(NoteRequest({SRVVCS_KIND_SMS, 4, true}));
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_ANSWER, 0);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Wdp, 0x2607).empty());
    vsh::send(TIME_RESOURCE, TimeAnswer(2026, 1, 10));
    auto request = vsh::take_key(Who::Wdp, 0x2607);
    ASSERT_TRUE(request);
    EXPECT_NE(vsh::wdp_sent(*request).data.find("DTSTART:20260905"), std::string::npos);
    vsh::wdp_answer(10, 0);
    ExpectStatus(SRVVCS_KEY_NOTE_SEND_RESULT, 0);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_SEND_ANSWER).empty()) << "no second 0x29";
    ExpectIdle();
}
TEST(SrvvcsXfer, ShortMessageSendAnswers29BeforeTheDatagramToPort9205) { EXPECT_EQ(vsh::run(SmsSend), 0); }

// ---- Notes taken in ----

vsh::Received NoteIndication(std::uint8_t kind) {
    auto r = vsh::take_key(Who::App, SRVVCS_KEY_NOTE_RECEIVED);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_TRUE(r->indication);
    EXPECT_GE(r->payload.size(), 44u);
    if (r->payload.size() >= 3) {
        EXPECT_EQ(r->payload[0], 15);
        EXPECT_EQ(r->payload[2], kind);
    }
    return *r;
}

void Push() {
    Start();
    // The Name in both forms the OBEX server hands it over.
    std::vector<vsh::Item> items = vsh::name_items("Velto.vcs");
    items.push_back(vsh::body_item(kTwoEntries, true));
    vsh::obex(vsh::obex_std(0x16, 5, items));
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x191F));
    vsh::send(TIME_RESOURCE, ZoneAnswer(4));
    vsh::Received ind = NoteIndication(4);
    ASSERT_GE(ind.payload.size(), 20u);
    EXPECT_EQ(ind.payload[16] << 8 | ind.payload[17], 2025);
    EXPECT_EQ(ind.payload[18], 9);
    EXPECT_EQ(ind.payload[19], 5);
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Obex, 0x3614).empty()) << "no answer to the OBEX server";
    ExpectIdle();

    // Refused pushes: a vCard in a .vcs, a name that is not a calendar's, no
    // body.
    struct Case {
        const char* what;
        std::vector<vsh::Item> items;
        bool zone;  // the zone is asked before the body is parsed
    };
    const Case cases[] = {
        {"a vCard", {vsh::name_item("Velto.vcs"), vsh::body_item(kCard, true)}, true},
        {"no body", {vsh::name_item("Velto.vcs")}, false},
        {"a name of four characters", {vsh::name_item(".vcs"), vsh::body_item(kTwoEntries, true)}, false},
        {"no name", {vsh::body_item(kTwoEntries, true)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vsh::obex(vsh::obex_std(0x16, 5, c.items));
        if (c.zone) {
            ASSERT_TRUE(vsh::take_key(Who::Time, 0x191F));
            vsh::send(TIME_RESOURCE, ZoneAnswer(4));
        }
        ExpectPortsReleased();
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty());
        EXPECT_TRUE(Keyed(Who::Time, 0x191F).empty());
        ExpectIdle();
    }
}
TEST(SrvvcsXfer, ObjectPushOfAVCalendarIndicatesKind4AndAVCardNothing) { EXPECT_EQ(vsh::run(Push), 0); }

void SmsIn() {
    Start();
    vsh::wdp_unitdata(vsh::handle_of(1), kTwoEntries);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x191F));
    vsh::send(TIME_RESOURCE, ZoneAnswer(0));
    NoteIndication(SRVVCS_KIND_SMS);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::Wdp, 0x2611).empty()) << "the ports stay held until the answer";
    vsh::app_send({15, SRVVCS_NOTE_RECEIVED_ANSWER, SRVVCS_STATUS_TAKEN});
    ExpectPortsReleased();
    ExpectIdle();

    // A birthday asks for the date first and comes in at its next
    // occurrence; one without a usable date is dropped.
    const std::string birthday =
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:19750610\r\nCATEGORIES:BIRTHDAY\r\n"
        "SUMMARY:Anna\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (bool dated : {true, false}) {
        SCOPED_TRACE(dated);
        vsh::wdp_unitdata(vsh::handle_of(6), birthday);
        ASSERT_TRUE(vsh::take_key(Who::Time, 0x191F));
        vsh::send(TIME_RESOURCE, ZoneAnswer(0));
        ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty()) << "not before the date";
        Bytes now = TimeAnswer(2026, 1, 10);
        if (!dated) now[2] = TIME_BUSY;
        vsh::send(TIME_RESOURCE, now);
        if (dated) {
            vsh::Received ind = NoteIndication(SRVVCS_KIND_SMS);
            ASSERT_GE(ind.payload.size(), 20u);
            EXPECT_EQ(ind.payload[16] << 8 | ind.payload[17], 2026);
            EXPECT_EQ(ind.payload[18], 6);
            EXPECT_EQ(ind.payload[19], 10);
            vsh::app_send({15, SRVVCS_NOTE_RECEIVED_ANSWER, SRVVCS_STATUS_TAKEN});
        }
        ExpectPortsReleased();
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty());
        ExpectIdle();
    }

    // A vCard on the vCalendar port: nothing handed over.
    vsh::wdp_unitdata(vsh::handle_of(5), kCard);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x191F));
    vsh::send(TIME_RESOURCE, ZoneAnswer(0));
    ExpectPortsReleased();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty());
    ExpectIdle();
}
TEST(SrvvcsXfer, NoteByShortMessageIndicatesKind1) { EXPECT_EQ(vsh::run(SmsIn), 0); }

void Viewer() {
    Start();
    vsh::app_send(ViewerData(Calendar(3), 7));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        vsh::Received ind = NoteIndication(7);
        ASSERT_GE(ind.payload.size(), 20u);
        EXPECT_EQ(ind.payload[19], i + 1);
        vsh::settle();
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty()) << "one at a time";
        EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_DATA_STORE_ANSWER).empty());
        vsh::app_send({15, SRVVCS_NOTE_RECEIVED_ANSWER, SRVVCS_STATUS_TAKEN});
    }
    ExpectStatus(SRVVCS_KEY_DATA_STORE_ANSWER, 0, 13);
    ExpectPortsReleased();
    ExpectIdle();

    // A birthday between two meetings waits for the date.
    std::string mixed = Calendar(2);
    mixed.insert(mixed.find("BEGIN:VEVENT"),
                 "BEGIN:VEVENT\r\nDTSTART:19750610\r\nCATEGORIES:BIRTHDAY\r\nSUMMARY:Anna\r\nEND:VEVENT\r\n");
    vsh::app_send(ViewerData(mixed, 7));
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A));
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty());
    vsh::send(TIME_RESOURCE, TimeAnswer(2026, 1, 10));
    for (int day : {10, 1, 2}) {
        SCOPED_TRACE(day);
        vsh::Received ind = NoteIndication(7);
        ASSERT_GE(ind.payload.size(), 20u);
        EXPECT_EQ(ind.payload[19], day);
        vsh::app_send({15, SRVVCS_NOTE_RECEIVED_ANSWER, SRVVCS_STATUS_TAKEN});
    }
    ExpectStatus(SRVVCS_KEY_DATA_STORE_ANSWER, 0, 13);
    ExpectIdle();

    // Refused after the first entry.
    vsh::app_send(ViewerData(Calendar(3), 7));
    NoteIndication(7);
    vsh::app_send({15, SRVVCS_NOTE_RECEIVED_ANSWER, SRVVCS_STATUS_NOT_TAKEN});
    ExpectStatus(SRVVCS_KEY_DATA_STORE_ANSWER, 1, 13);
    ExpectPortsReleased();
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty());
    ExpectIdle();

    // Data whose length claims more than the message holds, and an object
    // cut before its end.
    Bytes cut = ViewerData(Calendar(1), 7);
    cut.resize(cut.size() - 5);
    vsh::app_send(cut);
    ExpectStatus(SRVVCS_KEY_DATA_STORE_ANSWER, 1, 13);
    ExpectPortsReleased();
    ExpectIdle();
    const std::string whole = Calendar(2);
    vsh::app_send(ViewerData(whole.substr(0, whole.size() - 15), 7));
    NoteIndication(7);
    vsh::app_send({15, SRVVCS_NOTE_RECEIVED_ANSWER, SRVVCS_STATUS_TAKEN});
    ExpectStatus(SRVVCS_KEY_DATA_STORE_ANSWER, 1, 13);
    vsh::settle();
    EXPECT_TRUE(Keyed(Who::App, SRVVCS_KEY_NOTE_RECEIVED).empty());
    ExpectIdle();
}
TEST(SrvvcsXfer, ViewerDataHandsOverEachEntryAfterTheLastWasTaken) { EXPECT_EQ(vsh::run(Viewer), 0); }

}  // namespace
