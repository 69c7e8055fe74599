// The DTMF delegate on a running UI task (the dialog harness): the test
// caller object is its requester and records every report; a test object in
// the call server's place (resource 0x01) records the DTMF requests, which
// the cases answer as the call server does; one in the phonebook server's
// place (resource 0x03) records the reads, answered likewise. The
// delegate's framework timers are read as they were started and stepped by
// their expiry event, never waited out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_dtmf.h"
#include "call_msg.h"
#include "call_server.h"
#include "cs_call_event.h"
#include "kavo_cs_call.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "dtmf_deleg.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "panel_app.h"
#include "pb_entry.h"
#include "pb_field.h"
#include "query_entry_field.h"
#include "query_number_panel.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
using Events = std::vector<std::uint16_t>;

DTMFDeleg* Deleg() { return DTMFDeleg_current(); }

template <typename F>
auto InUiValue(F f) {
    decltype(f()) v{};
    InUi([&] { v = f(); });
    return v;
}

// ---- The phonebook server's place ----

ConnLayer g_pb{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Bytes> g_pb_reads;

OocWord PbIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    g_pb_reads.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kPbEvents[] = {{CL_MESSAGE_IN, PbIn}, {0, nullptr}};
const OocClass kPbClass = {&kPbClass, &ConnLayer_Class, kPbEvents, 1, sizeof(ConnLayer), "TestPhonebook"};

// A read answer: a sequence of the given sub-blocks, or (without) a status
// sub-block with `status`.
struct Sb {
    std::uint8_t id;
    std::vector<std::pair<unsigned, std::uint8_t>> bytes;  // {at, value}
    std::u16string text;                                   // a number's, from byte 10
    // A number field (PB_FT_NUMBER) is packed by the phonebook: its field
    // id is the first byte given.
};
void PbAnswer(const std::vector<Sb>& sbs, int status = -1) {
    InUi([&] {
        kmf_msg_node* msg = kmf_msg_node_new(DTMF_PB_READ_RESP);
        ASSERT_NE(msg, nullptr);
        kmf_sb_node* seq = sbs.empty() ? nullptr : kmf_sb_seq_new();
        for (const Sb& s : sbs) {
            if (s.id == PB_FT_NUMBER) {
                // A number field as the phonebook server packs it: its
                // field id, number type 0x91, the text.
                kmf_sb_seq_append(seq, PbCard_TextSb(PB_FT_NUMBER, s.bytes.at(0).second,
                                                      reinterpret_cast<const ucs2_char*>(s.text.data()),
                                                      static_cast<std::uint32_t>(s.text.size()), 0x91));
                continue;
            }
            kmf_sb_node* n = kmf_sb_new(s.id);
            for (const auto& [at, value] : s.bytes) kmf_sb_bytes(n)[at] = value;
            for (std::size_t i = 0; i < s.text.size(); ++i) {
                const ucs2_char c = s.text[i];
                std::memcpy(kmf_sb_bytes(n) + DTMF_PB_NUMBER_TEXT_AT + 2 * i, &c, sizeof c);
            }
            kmf_sb_seq_append(seq, n);
        }
        if (seq) kmf_sb_append(msg, seq);
        if (status >= 0) {
            kmf_sb_node* st = kmf_sb_new(DTMF_PB_SB_STATUS);
            kmf_sb_bytes(st)[DTMF_PB_STATUS_AT] = static_cast<std::uint8_t>(status);
            kmf_sb_append(msg, st);
        }
        std::uint8_t* payload = nullptr;
        ASSERT_TRUE(kmf_msg_build(msg, &payload));
        kmf_msg_node_free(msg);
        ConnLayer_SendResponse(Deleg(), &g_pb, payload);
    });
    Settle();
}
// The reads so far as {memory, list, location}, forgotten.
std::vector<std::vector<int>> PbReads() {
    std::vector<std::vector<int>> out;
    InUi([&] {
        for (const Bytes& b : g_pb_reads) {
            if (b.size() < 16 || b[1] != DTMF_PB_READ_REQ) {
                ADD_FAILURE() << "not a read request";
                continue;
            }
            EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 6), (Bytes{1, 1, 0, 1}));
            std::uint16_t location;
            std::memcpy(&location, b.data() + 12, sizeof location);
            out.push_back({b[6], b[7], location});
        }
        g_pb_reads.clear();
    });
    return out;
}

// ---- The call server's place ----

// The DTMF requests the call server got, forgotten: each segment's
// characters (its count and pause byte checked), "STOP" for a stop.
Strings Requests(std::uint8_t pause = 3) {
    Strings out;
    for (const Bytes& b : call_double::Take()) {
        if (b.size() >= 2 && b[1] == CALL_DTMF_STOP_REQ) {
            EXPECT_EQ(b, (Bytes{0, CALL_DTMF_STOP_REQ}));
            out.push_back("STOP");
        } else if (b.size() >= 3 && b[1] == CALL_DTMF_SEND_REQ) {
            EXPECT_EQ(b[0], 0);
            EXPECT_EQ(b.size(), b[2] + 5u) << "n characters, a zero and the pause";
            EXPECT_GE(b[2], 1);
            EXPECT_LE(b[2], CALL_DTMF_MAX_DIGITS);
            EXPECT_EQ(b[b.size() - 2], 0);
            EXPECT_EQ(b.back(), pause);
            out.emplace_back(b.begin() + 3, b.begin() + 3 + b[2]);
        } else {
            ADD_FAILURE() << "another request";
        }
    }
    return out;
}

// CALL_DTMF_SEND_RESP with `status` (1 sent, 2 refused, 3 stopped).
void Answer(std::uint8_t status = CALL_DTMF_STATUS_SENT) {
    InUi([status] {
        std::uint8_t* m = CM_KMFMes_Alloc(3);
        m[0] = 0, m[1] = CALL_DTMF_SEND_RESP, m[2] = status;
        ConnLayer_SendResponse(Deleg(), call_double::Object(), m);
    });
    Settle();
}

// ---- The delegate ----

Events Reports() {
    Events out;
    for (std::uint16_t e : dialog_test::Events())
        if (e >= DTMFDeleg_Finished && e <= DTMFDeleg_NeedMoreEnd) out.push_back(e);
    ClearResults();
    return out;
}

std::uint8_t State() {
    return InUiValue([] { return Deleg() ? Deleg()->state : std::uint8_t{0xFF}; });
}

// The ticks the end timer was started with (0 when it does not run).
std::uint32_t EndLeft() {
    return InUiValue([] { return Deleg() && Deleg()->end_timer_running ? CM_Timer_Started(Deleg()->end_timer) : 0u; });
}
// A timer of the delegate expired as the framework expires it.
void Expire(std::uint32_t DTMFDeleg::*timer) {
    InUi([timer] {
        DTMFDeleg* d = Deleg();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->*timer, 0u);
        CM_Timer_Stop(d->*timer);
        ooc_send(d, CM_TIMER_EXPIRY, d->*timer, 0, 0);
    });
    Settle();
}
// The deferred report's end timer stepped (it asked for `ticks`).
void StepEnd(std::uint32_t ticks = DTMF_END_TICKS) {
    EXPECT_EQ(EndLeft(), ticks);
    Expire(&DTMFDeleg::end_timer);
}

bool Shows(const PANEL_DEFINITION* panel) {
    return SettleUntil([panel] { return Deleg() && Deleg()->panel_shown == panel && PanelOf(Deleg()) != nullptr; });
}
bool Gone() {
    return SettleUntil([] { return Deleg() == nullptr; });
}

void Notify(std::uint16_t code, OocWord a2 = 0) {
    InUi([&] { ooc_send(Deleg(), PANELAPP_NOTIFIED, code, a2, 0); });
    Settle();
}

// The browser's request: notes, own pauses, waits confirmed, no editor.
DtmfRequest Request(const char* s) { return DtmfRequest{s, 1, 1, 1, 1, 0, 0, 0, 3}; }

void Started(const DtmfRequest& r) {
    InUi([&] {
        void* d = DTMFDeleg_create(0, Caller());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(DTMFDeleg_create(0, Caller()), nullptr) << "one delegate at a time";
        ooc_send1(d, DTMFDeleg_Start, ooc_ptr(&r));
        ooc_send1(d, DTMFDeleg_Start, ooc_ptr(&r));  // only in state 0
    });
    Settle();
}

void Phone() {
    call_double::Reset();
    InUi([] {
        ASSERT_TRUE(call_double::Create());
        g_pb = ConnLayer{&kPbClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_pb, 0x45, DTMF_PB_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_pb);
        g_pb_reads.clear();
        EXPECT_EQ(DTMFDeleg_create(0, nullptr), nullptr) << "no requester, no delegate";
    });
    ClearResults();
}

// ---- Cases ----

// "12p34" with its own pauses of 3 seconds: 12, a pause of 600 ticks on
// the pause panel, 34, then done and finished; its memory back.
void PauseOfItsOwn() {
    Phone();
    const unsigned blocks = LiveBlocks();
    const std::string s = "12p34";
    Started(Request(s.c_str()));
    EXPECT_EQ(Requests(), (Strings{"12"}));
    EXPECT_EQ(State(), DTMF_DELEG_SENDING);
    EXPECT_TRUE(Shows(&dtmf_sending_panel));
    // The answer starts the pause, read as it was started.
    std::uint32_t left = 0;
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(3);
        m[0] = 0, m[1] = CALL_DTMF_SEND_RESP, m[2] = CALL_DTMF_STATUS_SENT;
        ConnLayer_SendResponse(Deleg(), call_double::Object(), m);
    });
    InUi([&] { left = Deleg()->state == DTMF_DELEG_PAUSE ? CM_Timer_Started(Deleg()->pause_timer) : 0; });
    EXPECT_EQ(left, 600u);
    EXPECT_TRUE(Shows(&dtmf_pause_panel));
    EXPECT_TRUE(Requests().empty()) << "nothing during the pause";
    EXPECT_TRUE(Reports().empty());
    Expire(&DTMFDeleg::pause_timer);
    EXPECT_EQ(Requests(), (Strings{"34"}));
    Answer();
    EXPECT_EQ(State(), DTMF_DELEG_REPORT_PENDING);
    EXPECT_TRUE(Reports().empty()) << "reported a tick later";
    StepEnd();
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Reports(), (Events{DTMFDeleg_Done, DTMFDeleg_Finished}));
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The string as segments, by the request's own pauses; each answered at
// once, then done and finished.
void Segments() {
    Phone();
    const std::string seventy = std::string(60, '7') + "0123456789";
    struct Case {
        std::string string;
        std::uint8_t own_pauses;
        Strings sent;
    };
    const Case cases[] = {
        {"12p34", 0, {"12p34"}},  // one segment: the call server pauses
        {seventy, 1, {std::string(60, '7'), "0123456789"}},
        {std::string(60, '9'), 1, {std::string(60, '9')}},
        {"1-2 3", 0, {"1", "2", "3"}},  // no tones: skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        const unsigned blocks = LiveBlocks();
        DtmfRequest r = Request(c.string.c_str());
        r.own_pauses = c.own_pauses;
        Started(r);
        Strings sent;
        for (std::size_t i = 0; i < c.sent.size() + 1 && State() == DTMF_DELEG_SENDING; ++i) {
            for (const std::string& seg : Requests()) sent.push_back(seg);
            Answer();
        }
        EXPECT_EQ(sent, c.sent);
        StepEnd();
        EXPECT_TRUE(Gone());
        EXPECT_EQ(Reports(), (Events{DTMFDeleg_Done, DTMFDeleg_Finished}));
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// Speed-dial locations outside 2 to 9 (and one without digits) are bad:
// nothing asked of the phonebook or the call server; the note first when
// notes are shown. One step inside each limit reads the location.
void Locations() {
    Phone();
    struct Case {
        const char* string;
        std::uint8_t show_notes;
        bool read;
    };
    const Case cases[] = {
        {"+1", 0, false}, {"+10", 0, false}, {"+ab", 0, false}, {"+99999999999999999999999", 0, false},
        {"+1", 1, false}, {"+2", 0, true},   {"+9", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        const unsigned blocks = LiveBlocks();
        DtmfRequest r = Request(c.string);
        r.show_notes = c.show_notes;
        Started(r);
        EXPECT_TRUE(Requests().empty());
        if (c.read) {
            const int location = c.string[1] - '0';
            EXPECT_EQ(PbReads(), (std::vector<std::vector<int>>{{0xFF, 0x0E, location}}));
            EXPECT_EQ(State(), DTMF_DELEG_READ_LOCATION);
            PbAnswer({}, DTMF_PB_STATUS_EMPTY);  // an empty location
        } else {
            EXPECT_TRUE(PbReads().empty());
        }
        if (c.show_notes) {
            EXPECT_EQ(State(), DTMF_DELEG_NOTE);
            EXPECT_EQ(InUiValue([] { return Deleg()->open_notes; }), 1);
            EXPECT_TRUE(Reports().empty()) << "after the note";
            Notify(65);  // the note closed
        } else {
            StepEnd();
        }
        EXPECT_TRUE(Gone());
        EXPECT_EQ(Reports(), (Events{DTMFDeleg_BadLocation, DTMFDeleg_Finished}));
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// "+7p1": location 7 names an entry's number; only that number is sent.
void SpeedDialNumber() {
    Phone();
    const unsigned blocks = LiveBlocks();
    Started(Request("+7p1"));
    EXPECT_EQ(PbReads(), (std::vector<std::vector<int>>{{0xFF, 0x0E, 7}}));
    PbAnswer({{DTMF_PB_SB_SPEED_DIAL,
               {{DTMF_PB_SPEED_MEMORY_AT, 5}, {DTMF_PB_SPEED_LOCATION_AT, 12}, {DTMF_PB_SPEED_LIST_AT, 2},
                {DTMF_PB_SPEED_NUMBER_ID_AT, 3}},
               u""}});
    EXPECT_EQ(PbReads(), (std::vector<std::vector<int>>{{5, 2, 12}}));
    EXPECT_EQ(State(), DTMF_DELEG_READ_NUMBER);
    PbAnswer({{PB_FT_NUMBER, {{0, 1}}, u"111"}, {PB_FT_NUMBER, {{0, 3}}, u"4455"}});
    EXPECT_EQ(Requests(), (Strings{"4455"}));
    Answer();
    StepEnd();
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Reports(), (Events{DTMFDeleg_Done, DTMFDeleg_Finished}));
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A wait the requester answers: "12w34" asks for more after 12, and 5
// appended sends 345; "12w" ends after the wait, and 5 appended sends 5.
void WaitsAskTheRequester() {
    Phone();
    struct Case {
        const char* string;
        std::uint16_t asked;
        std::string then;
    };
    const Case cases[] = {{"12w34", DTMFDeleg_NeedMoreWait, "345"}, {"12w", DTMFDeleg_NeedMoreEnd, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        const unsigned blocks = LiveBlocks();
        DtmfRequest r = Request(c.string);
        r.confirm_waits = 0;
        Started(r);
        EXPECT_EQ(Requests(), (Strings{"12"}));
        InUi([] { ooc_send1(Deleg(), DTMFDeleg_Append, ooc_ptr("9")); });  // only in state 11
        Answer();
        StepEnd();
        EXPECT_EQ(Reports(), (Events{c.asked}));
        EXPECT_EQ(State(), DTMF_DELEG_NEED_MORE);
        EXPECT_TRUE(Requests().empty());
        InUi([] { ooc_send1(Deleg(), DTMFDeleg_Append, ooc_ptr("5")); });
        EXPECT_EQ(Requests(), (Strings{c.then}));
        Answer();
        StepEnd();
        EXPECT_TRUE(Gone());
        EXPECT_EQ(Reports(), (Events{DTMFDeleg_Done, DTMFDeleg_Finished}));
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// The wait confirmed by the user on the pause panel goes on sending.
void WaitConfirmed() {
    Phone();
    Started(Request("1w2"));
    EXPECT_EQ(Requests(), (Strings{"1"}));
    Answer();
    EXPECT_EQ(State(), DTMF_DELEG_WAIT);
    EXPECT_TRUE(Shows(&dtmf_pause_panel));
    Notify(0x102);
    EXPECT_EQ(Requests(), (Strings{"2"}));
    Answer();
    StepEnd();
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Reports(), (Events{DTMFDeleg_Done, DTMFDeleg_Finished}));
}

// Stopped while a segment is sent: 300 ticks later CALL_DTMF_STOP_REQ goes
// out, and finished follows the send answer.
void StopWhileSending() {
    Phone();
    const unsigned blocks = LiveBlocks();
    Started(Request("123"));
    EXPECT_EQ(Requests(), (Strings{"123"}));
    InUi([] { ooc_send0(Deleg(), DTMFDeleg_Stop); });
    EXPECT_TRUE(Requests().empty()) << "not before its time";
    StepEnd(DTMF_END_TICKS_STOPPED);
    EXPECT_EQ(Requests(), (Strings{"STOP"}));
    EXPECT_EQ(State(), DTMF_DELEG_ENDING);
    EXPECT_NE(Deleg(), nullptr) << "the segment's answer is awaited";
    EXPECT_TRUE(Reports().empty());
    Answer(CALL_DTMF_STATUS_STOPPED);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Reports(), (Events{DTMFDeleg_Finished}));
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A refused segment: the note, then send failed; without notes at once.
void RefusedSegment() {
    Phone();
    for (std::uint8_t notes : {1, 0}) {
        SCOPED_TRACE(notes);
        DtmfRequest r = Request("12p3");
        r.show_notes = notes;
        Started(r);
        EXPECT_EQ(Requests(), (Strings{"12"}));
        Answer(CALL_DTMF_STATUS_FAILED);
        if (notes) {
            EXPECT_EQ(State(), DTMF_DELEG_NOTE);
            Notify(65);
        } else {
            StepEnd();
        }
        EXPECT_TRUE(Gone());
        EXPECT_EQ(Reports(), (Events{DTMFDeleg_SendFailed, DTMFDeleg_Finished}));
        EXPECT_TRUE(Requests().empty()) << "the rest is not sent";
    }
}

// The in-call application's request: the editor first, with the typed
// digits; its entry is sent; leaving it reports done, or cancelled edited
// when the request says it was edited; the end key cancels.
void Editor() {
    Phone();
    struct Case {
        std::uint8_t edited;
        std::uint16_t code;
        Events reports;
        Strings sent;
    };
    const Case cases[] = {
        {0, 0xFE, {DTMFDeleg_Done, DTMFDeleg_Finished}, {}},
        {1, 0xFE, {DTMFDeleg_CancelledEdited, DTMFDeleg_Finished}, {}},
        {0, 0xF4, {DTMFDeleg_Cancelled, DTMFDeleg_Finished}, {}},
        {0, 0xFF, {DTMFDeleg_Done, DTMFDeleg_Finished}, {"45"}},
    };
    // The panel's first opening in this phone keeps a block of the UI
    // platform's for good: counted from the second.
    const DtmfRequest first{"1", 1, 1, 1, 1, 1, 1, 0, 3};
    Started(first);
    ASSERT_TRUE(Shows(&QUERY_NUMBER_PANEL));
    Notify(0xF4);
    ASSERT_TRUE(Gone());
    ClearResults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const unsigned blocks = LiveBlocks();
        const DtmfRequest r{"1*2#p", 1, 1, 1, 1, 1, 1, c.edited, 3};
        Started(r);
        EXPECT_EQ(State(), DTMF_DELEG_EDITOR);
        ASSERT_TRUE(Shows(&QUERY_NUMBER_PANEL));
        EXPECT_EQ(InUiValue([] {
                      std::u16string t;
                      const auto* f = static_cast<const QueryEntryField*>(ChildOf(Deleg(), QUERY_NUMBER_CHILD_FIELD));
                      for (const ucs2_char* c = f ? f->typed : nullptr; c && *c; ++c) t += static_cast<char16_t>(*c);
                      return t;
                  }),
                  u"1*2#p")
            << "the string's tones and control characters in the entry";
        const ucs2_char entered[] = {'4', '5', 0};
        Notify(c.code, ooc_ptr(entered));
        if (!c.sent.empty()) {
            EXPECT_EQ(Requests(), c.sent);
            Answer();
            StepEnd();
        }
        EXPECT_TRUE(Gone());
        EXPECT_EQ(Reports(), c.reports);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}


// ---- On the call server and the network simulation ----

// The real call server (of a class derived from it that takes the DTMF
// sender's reports and passes the network's tone events on, as the GSM call
// server does) with the real DTMF sender, on an active call the network
// simulation knows: each tone the network starts, with its digit.
CallServer g_server;
std::vector<std::pair<std::uint16_t, char>> g_tones;

// When set, the first tone started stops the delegate and steps its 300
// ticks there and then, while the call server still holds the string; what
// the delegate then was is kept.
bool g_stop_at_tone = false;
struct StopSeen {
    std::uint32_t end_left;
    std::uint8_t state, sending;
} g_stop_seen{};

OocWord SrvTone(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    call_dtmf_network_event(o, id, a1, a2, a3);
    if (id == CS_DTMF_STARTED_EVENT) g_tones.emplace_back(id, static_cast<char>(call_dtmf_sender()->current_digit));
    if (id == CS_DTMF_STARTED_EVENT && g_stop_at_tone && Deleg()) {
        g_stop_at_tone = false;
        DTMFDeleg* d = Deleg();
        ooc_send0(d, DTMFDeleg_Stop);
        g_stop_seen.end_left = CM_Timer_Started(d->end_timer);
        CM_Timer_Stop(d->end_timer);
        ooc_send(d, CM_TIMER_EXPIRY, d->end_timer, 0, 0);
        if (Deleg() == d) g_stop_seen.state = d->state, g_stop_seen.sending = d->sending;
    }
    return 0;
}
const OocEvent kServerEvents[] = {
    {CS_DTMF_STARTED_EVENT, SrvTone},
    {CS_DTMF_REJECTED_EVENT, SrvTone},
    {CS_DTMF_STOPPED_EVENT, SrvTone},
    {CALL_DTMF_REPORT_EVENT, call_dtmf_report_event},
    {CALL_DTMF_REPORT_STATUS, call_dtmf_report_status},
    {0, nullptr},
};
const OocClass kServerClass = {&kServerClass, &CallServer_Class, kServerEvents, 0, sizeof(CallServer),
                               "test GSM call server"};
const std::uint16_t kServerUiEvents[] = {CS_CALL_EVENT,         CS_CALL_IDLE_EVENT,    0x032C,
                                         CS_DTMF_STARTED_EVENT, CS_DTMF_STOPPED_EVENT, CS_DTMF_REJECTED_EVENT,
                                         0};
const std::uint16_t* const kServerLists[] = {kServerUiEvents, call_srv_indications, nullptr};

std::string Tones() {
    std::string out;
    InUi([&] {
        for (const auto& [event, digit] : g_tones) out += digit;
        g_tones.clear();
    });
    return out;
}

void CallServerUp() {
    InUi([] {
        g_tones.clear();
        g_server = CallServer{};
        ASSERT_TRUE(call_server_create(&g_server, &kServerClass, CALL_SRV_OBJECT));
        CM_ComMgr_SetSubscriptions(&g_server, kServerLists);
        CM_ComMgr_UpdateSubscriptions();
        call_dtmf_attach(&g_server);
        g_pb = ConnLayer{&kPbClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        // A call through the network simulation, connected as the GSM call
        // server makes it; the network's audio path ready.
        std::uint8_t id = 0;
        ASSERT_EQ(cs_sim_call_id_alloc(&id), 1);
        ASSERT_NE(g_server.calls[id], nullptr);
        CsCallSetupRecord setup{};
        setup.call_id = id;
        kavo_cs_call_select(&setup);
        g_server.calls[id]->state = CALL_STATE_ACTIVE;
        g_server.calls[id]->call_mode = 5;
        g_server.active_call = id;
        CM_ComMgr_BroadcastEvent(0x032C, 0, 0, 0);
    });
    ASSERT_TRUE(SettleUntil([] {
        const CallServerCall* c = g_server.active_call ? g_server.calls[g_server.active_call] : nullptr;
        return c && c->audio_ready == 1;
    }));
    ClearResults();
}

// "12p34" with its own pauses: the call server sends 1 and 2 tone by
// tone, the delegate pauses 600 ticks, then 3 and 4; stopped while sixty
// tones are sent: 300 ticks later the stop request, and finished after the
// call server's answer.
void OnTheCallServer() {
    CallServerUp();
    Started(Request("12p34"));
    ASSERT_TRUE(SettleUntil([] { return Deleg() && Deleg()->state == DTMF_DELEG_PAUSE; }));
    const std::uint32_t left = InUiValue([] { return CM_Timer_Started(Deleg()->pause_timer); });
    EXPECT_EQ(left, 600u);
    EXPECT_EQ(Tones(), "12");
    Expire(&DTMFDeleg::pause_timer);
    ASSERT_TRUE(SettleUntil([] { return Deleg() && Deleg()->state == DTMF_DELEG_REPORT_PENDING; }));
    EXPECT_EQ(Tones(), "34");
    StepEnd();
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Reports(), (Events{DTMFDeleg_Done, DTMFDeleg_Finished}));

    // Stopped as the network starts the first tone of sixty: the 300 ticks
    // stepped at once, before the network's next event (in the call
    // server's tone handler).
    std::string sixty;
    for (int i = 0; i < 6; ++i) sixty += "1234567890";
    InUi([] {
        g_stop_at_tone = true;
        g_stop_seen = {};
    });
    Started(Request(sixty.c_str()));
    ASSERT_TRUE(SettleUntil([] { return !g_stop_at_tone; }));
    const StopSeen seen = InUiValue([] { return g_stop_seen; });
    EXPECT_EQ(seen.end_left, DTMF_END_TICKS_STOPPED);
    EXPECT_EQ(seen.state, DTMF_DELEG_ENDING);
    EXPECT_EQ(seen.sending, DTMF_SENDING_STOP_ASKED) << "CALL_DTMF_STOP_REQ sent";
    ASSERT_TRUE(Gone()) << "finished after the call server's answer";
    EXPECT_EQ(Reports(), (Events{DTMFDeleg_Finished}));
    const std::string sent = Tones();
    EXPECT_LT(sent.size(), 60u) << sent << ": the stop ends the string";
    EXPECT_TRUE(SettleUntil([] { return call_dtmf_sender()->state == DTMF_STATE_IDLE; }));
    InUi([] {
        call_dtmf_attach(nullptr);
        call_server_destroy(&g_server);
    });
}

TEST(DtmfDeleg, APauseOfItsOwnIs600TicksBetweenTwoSegments) { dialog_test::Run(PauseOfItsOwn); }
TEST(DtmfDeleg, SegmentsByTheRequestsOwnPausesAndTheLimitOf60) { dialog_test::Run(Segments); }
TEST(DtmfDeleg, SpeedDialLocationsOutsideTwoToNineAreBad) { dialog_test::Run(Locations); }
TEST(DtmfDeleg, ASpeedDialLocationSendsTheNumberItNames) { dialog_test::Run(SpeedDialNumber); }
TEST(DtmfDeleg, WaitsAskTheRequesterForMore) { dialog_test::Run(WaitsAskTheRequester); }
TEST(DtmfDeleg, AWaitConfirmedGoesOn) { dialog_test::Run(WaitConfirmed); }
TEST(DtmfDeleg, StopAfter300TicksWithTheStopRequest) { dialog_test::Run(StopWhileSending); }
TEST(DtmfDeleg, ARefusedSegmentFails) { dialog_test::Run(RefusedSegment); }
TEST(DtmfDeleg, TheEditorFirst) { dialog_test::Run(Editor); }
TEST(DtmfDelegOnTheCallServer, TonesByTheNetworkPausesAndAStop) { dialog_test::Run(OnTheCallServer); }

}  // namespace
