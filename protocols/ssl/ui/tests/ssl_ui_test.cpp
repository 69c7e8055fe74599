// The SSL user-interaction application on a running UI task with the panel
// server: a test object in the SSL server's place (resource 0x6C) sends it
// the questions of each case and records its answers, answering each with
// the result the case gives; the user's choices are keys on the real text
// viewer and options list and answers of the real query; the notes reach
// the recorded note service and are ended as it ends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cert.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "note_panels.h"
#include "os.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "ssl_ui.h"
#include "ssl_ui_fuzz_entry.h"
#include "ssl_ui_test_certs.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"

namespace ssl_ui_test {

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kDown = 0xE008, kEnd = 0xE802;

ssl_uiApplication* App() { return ssl_uiApplication_get(); }

// ---- Questions as the SSL server sends them ----

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

struct SecInfo {
    std::uint8_t status = SSL_CERT_STATUS_UNTRUSTED;
    std::uint16_t keyBytes = 16;
    std::uint16_t kxBytes = 256;
    std::uint16_t suite = 0x002F;
};

// A certificate question: the header, the security info and the server
// certificate with `cert` as its reference.
Bytes CertQuestion(std::uint8_t socket, const SecInfo& s, CertObject* cert) {
    Bytes m(SSL_UI_NTF_CERTIFICATE_BYTES, 0);
    m[1] = SSL_USER_INTERACTION_NEEDED_NTF;
    m[2] = socket;
    m[3] = SSL_UI_KIND_CERTIFICATE;
    m[7] = 2;
    std::uint8_t* si = m.data() + SSL_UI_HEADER_BYTES;
    Put16(si, SSL_SB_SECURITY_INFO);
    Put16(si + 2, SSL_SECINFO_BYTES);
    Put16(si + SSL_SUBBLOCK_KEY_BYTES, s.keyBytes);
    Put16(si + SSL_SUBBLOCK_MODULUS_BYTES, s.kxBytes);
    si[SSL_SECINFO_CERT_FLAG] = s.status != 0;
    Put16(si + SSL_SUBBLOCK_CIPHER_SUITE, s.suite);
    si[SSL_SUBBLOCK_LEVEL] = s.status;
    std::uint8_t* c = m.data() + SSL_UI_NTF_CERT_AT;
    Put16(c, SSL_SB_SERVER_CERT);
    Put16(c + 2, sizeof(SSL_SubBlockCertificate));
    std::memcpy(c + offsetof(SSL_SubBlockCertificate, certificate), &cert, sizeof cert);
    return m;
}

Bytes PinQuestion(std::uint8_t socket) {
    Bytes m(SSL_UI_NTF_PIN_BYTES, 0);
    m[1] = SSL_USER_INTERACTION_NEEDED_NTF;
    m[2] = socket;
    m[3] = SSL_UI_KIND_PIN;
    m[7] = 1;
    Put16(m.data() + 8, SSL_SB_PIN_INFO);
    Put16(m.data() + 10, sizeof(SSL_SubBlockPinInfo));
    m[12] = 3;  // the WIM context
    return m;
}

// The answers as the SSL server reads them.
Bytes Accepted(std::uint8_t socket) { return {0, SSL_USER_INTERACTION_RESULT_REQ, socket, 0, 0, 0, 0, 0}; }
Bytes Rejected(std::uint8_t socket) { return {0, SSL_USER_INTERACTION_RESULT_REQ, socket, 1, 0, 0, 0, 0}; }
Bytes PinGiven(std::uint8_t socket, const std::string& pin) {
    Bytes m = {0, SSL_USER_INTERACTION_RESULT_REQ, socket, 0, 0, 0, 0, 1, 0xFF, 0x09, 0,
               static_cast<std::uint8_t>(12 + pin.size()), 0, static_cast<std::uint8_t>(pin.size()), 0, 0,
               0, 0, 0, 0};
    m.insert(m.end(), pin.begin(), pin.end());
    return m;
}

// ---- The test object in the SSL server's place ----

std::vector<Bytes> g_answers;
std::vector<std::uint16_t> g_notes;  // the notes' text ids, read while each shows
int g_result = 0;  // the status each answer is answered with; -1: none
ConnLayer g_server;
std::uint8_t g_routes[0x140];

void SendToApp(const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, SSL_UI_OBJECT), &g_server, SSL_RESOURCE, m);
}

void SendResult(std::uint8_t socket, std::uint8_t status) {
    SendToApp({0, SSL_USER_INTERACTION_RESULT_RESP, socket, status});
}

// The sockets whose question was a PIN question: a PIN not given ends the
// handshake without a result, as the SSL server does.
std::vector<std::uint8_t> g_pinSockets;
bool PinSocket(std::uint8_t socket) {
    return std::find(g_pinSockets.begin(), g_pinSockets.end(), socket) != g_pinSockets.end();
}

OocWord ServerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (p && static_cast<std::uint16_t>(a3) == SSL_UI_KEY_ANSWER) {
        g_answers.emplace_back(p, p + kmf_payload_available(p));
        const bool noResult = PinSocket(p[2]) && p[3] != 0;
        if (g_result >= 0 && !noResult) SendResult(p[2], static_cast<std::uint8_t>(g_result));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(ConnLayer), "TestSslServer"};

// The phone of this run with the server's object, and the application made
// anew and started: idle, known under the user-interaction key.
void Start() {
    g_answers.clear();
    g_notes.clear();
    g_pinSockets.clear();
    g_result = 0;
    InUi([] { service_recorder::reset(); });
    InUi([] {
        if (!CM_ComMgr_Record(&g_server)) {
            const auto ui = static_cast<std::uint8_t>(os_running_task_get());
            const auto server = static_cast<std::uint16_t>(zn_name_query(SSL_RESOURCE) & 0x3FF);
            ASSERT_LT(server, sizeof g_routes);
            for (std::uint16_t o = 0; o < sizeof g_routes; ++o)
                g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
            g_routes[SSL_UI_OBJECT] = g_routes[server] = ui;
            zn_object_table_use(g_routes, sizeof g_routes);
            g_server = ConnLayer{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            ASSERT_NE(CM_ComMgr_Register(&g_server, server, 0), 0) << server;
            CM_ComMgr_SetReady(&g_server);
        } else {
            CM_ComMgr_Unregister(App());
        }
        ssl_uiApplication_create(SSL_UI_OBJECT);
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    ASSERT_EQ(+App()->waitState, +SSL_UI_IDLE);
    EXPECT_EQ(zn_name_query(SSL_USER_INTERACTION_NAME) & 0x3FF, SSL_UI_OBJECT);
}

void Send(const Bytes& question) {
    if (question.size() > 3 && question[3] == SSL_UI_KIND_PIN) g_pinSockets.push_back(question[2]);
    InUi([&question] { SendToApp(question); });
}

// ---- What the user sees and does ----

bool Open(void* dialog) {
    const auto* d = static_cast<const DialogFrame*>(dialog);
    return d && d->panel_state == SM_PANEL_OPEN_REPLACEABLE;
}
bool ViewerShown() { return SettleUntil([] { return Open(App()->viewerDeleg); }); }
bool ListShown() { return SettleUntil([] { return Open(App()->listDeleg); }); }
bool QueryShown() { return SettleUntil([] { return query_driver::Shown(); }); }

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = Str(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
std::u16string Shown() {
    std::u16string s;
    InUi([&] { s = Str(App()->viewer ? App()->viewer->text : nullptr); });
    return s;
}

// The text ids of the notes shown so far: each read while it shows (the
// application frees its record when the note ends).
std::vector<std::uint16_t> Notes() { return g_notes; }
void TakeNote() {
    const std::vector<PANEL_MSG_SERVICE> requests = service_recorder::requests(UI_SERVICE_NOTES);
    ASSERT_EQ(requests.size(), g_notes.size() + 1) << "one note request per note";
    const auto* param = ooc_as<const AttrWord>(requests.back().a2);
    ASSERT_NE(param, nullptr);
    ASSERT_EQ(param, App()->note);
    EXPECT_EQ(param[0], 4u);
    EXPECT_EQ(param[1], attr_long(ATTR_TEXT));
    EXPECT_EQ(param[3], attr_short(0xC010, 4));
    g_notes.push_back(static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(param[2]) - TEXT_ID(0)));
}

enum class Do {
    ViewerLeft, ViewerRight, ViewerEnd,   // the viewer's soft keys (results 1 and 0) and the end key
    ListPick, ListBack, ListEnd,          // the options list: item (as many downs as `text` has units)
    PinType, PinBack,                     // the PIN query
    Result,                               // the server reports `status` for the last answer
    NoteTimeOut, NoteEndKey,              // the note ends by its time or by the end key
};
struct Step {
    Do what;
    std::u16string text = u"";
    std::uint8_t state = 0xFF;  // the wait state before the step
    std::uint8_t status = 0;
};

void Perform(const Step& s) {
    if (s.state != 0xFF) EXPECT_EQ(+App()->waitState, +s.state);
    switch (s.what) {
        case Do::ViewerLeft:
        case Do::ViewerRight:
        case Do::ViewerEnd:
            ASSERT_TRUE(ViewerShown()) << "state " << +App()->waitState;
            if (s.what == Do::ViewerLeft) {
                // A text of more than a page: the left soft key pages on
                // until the end has been seen.
                void* viewer = App()->viewerDeleg;
                for (int i = 0; i < 30 && App()->viewerDeleg == viewer && App()->waitState == SSL_UI_VIEWER; ++i)
                    Key(kSoftKeyA);
                EXPECT_FALSE(App()->viewerDeleg == viewer && App()->waitState == SSL_UI_VIEWER);
            } else {
                Key(s.what == Do::ViewerRight ? kBack : kEnd);
            }
            break;
        case Do::ListPick:
        case Do::ListBack:
        case Do::ListEnd:
            ASSERT_TRUE(ListShown()) << "state " << +App()->waitState;
            if (s.what == Do::ListPick) {
                for (std::size_t i = 0; i < s.text.size(); ++i) Key(kDown);
                Key(kSoftKeyA);
            } else {
                Key(s.what == Do::ListBack ? kBack : kEnd);
            }
            break;
        case Do::PinType:
        case Do::PinBack:
            ASSERT_TRUE(QueryShown()) << "state " << +App()->waitState;
            InUi([&s] {
                if (s.what == Do::PinType) EXPECT_TRUE(query_driver::Accept(s.text));
                else EXPECT_TRUE(query_driver::Cancel(QUERY_BACK));
            });
            break;
        case Do::Result:
            ASSERT_TRUE(SettleUntil([] { return App()->waitState == SSL_UI_ANSWERED; }));
            InUi([&s] { SendResult(App()->socket, s.status); });
            break;
        case Do::NoteTimeOut:
        case Do::NoteEndKey:
            ASSERT_TRUE(SettleUntil([] { return App()->waitState == SSL_UI_NOTE; }));
            InUi([] { TakeNote(); });
            InUi([&s] { ooc_send(App(), PANELAPP_NOTIFIED, NOTE_FINISHED, s.what == Do::NoteEndKey ? 1 : 2, 0); });
            break;
    }
}

bool Idle() {
    return SettleUntil([] { return App()->waitState == SSL_UI_IDLE && DialogFrame_LiveCount() == 0; });
}

// Nothing of a question is left once the application is idle.
void ExpectNothingLeft() {
    EXPECT_EQ(App()->pending, nullptr);
    EXPECT_EQ(App()->current, nullptr);
    EXPECT_EQ(App()->question, nullptr);
    EXPECT_EQ(App()->details, nullptr);
    EXPECT_EQ(App()->pin, nullptr);
    EXPECT_EQ(App()->viewer, nullptr);
    EXPECT_EQ(App()->options, nullptr);
    EXPECT_EQ(App()->query, nullptr);
    EXPECT_EQ(App()->pinPrompt, nullptr);
    EXPECT_EQ(App()->note, nullptr);
    EXPECT_EQ(App()->certificate, nullptr);
}

// ---- The dialogues ----

struct Case {
    const char* what;
    std::vector<Bytes> questions;
    std::vector<Step> steps;
    std::vector<Bytes> answers;
    std::vector<std::uint16_t> notes = {};
    int result = 0;  // the server's automatic result; -1: the steps give it
};

void Dialogues() {
    const SecInfo untrusted;
    const Bytes cert = CertQuestion(5, untrusted, nullptr);
    const Bytes pin = PinQuestion(9);
    const Case cases[] = {
        {"reject: the viewer's right soft key", {cert}, {{Do::ViewerRight, u"", SSL_UI_VIEWER}}, {Rejected(5)}},
        {"options soft key, accept", {cert},
         {{Do::ViewerLeft, u"", SSL_UI_VIEWER}, {Do::ListPick, u"", SSL_UI_LIST}}, {Accepted(5)}},
        {"options, details, accept", {cert},
         {{Do::ViewerLeft}, {Do::ListPick, u"v"}, {Do::ViewerLeft, u"", SSL_UI_VIEWER}}, {Accepted(5)}},
        {"options, details, reject", {cert}, {{Do::ViewerLeft}, {Do::ListPick, u"v"}, {Do::ViewerRight}},
         {Rejected(5)}},
        {"options, reject", {cert}, {{Do::ViewerLeft}, {Do::ListPick, u"vv"}}, {Rejected(5)}},
        {"options, back to the question, then reject", {cert},
         {{Do::ViewerLeft}, {Do::ListBack}, {Do::ViewerRight, u"", SSL_UI_VIEWER}}, {Rejected(5)}},
        // Leaving a question without an answer rejects it and every
        // question waiting, unasked: the handshakes would wait for ever.
        {"the question's end key rejects it and the waiting ones", {cert, CertQuestion(6, untrusted, nullptr), pin},
         {{Do::ViewerEnd}}, {Rejected(5), Rejected(6), Rejected(9)}},
        {"the list's end key rejects it and the waiting ones", {cert, pin}, {{Do::ViewerLeft}, {Do::ListEnd}},
         {Rejected(5), Rejected(9)}},
        {"the details' end key rejects", {cert}, {{Do::ViewerLeft}, {Do::ListPick, u"v"}, {Do::ViewerEnd}},
         {Rejected(5)}},
        // The PIN.
        {"PIN given and accepted", {pin},
         {{Do::PinType, u"1234", SSL_UI_PIN_QUERY}, {Do::Result, u"", SSL_UI_ANSWERED, 0},
          {Do::NoteTimeOut, u"", SSL_UI_NOTE}},
         {PinGiven(9, "1234")}, {SSL_UI_TXT_NOTE_PIN_ACCEPTED}, -1},
        {"PIN of one digit", {pin}, {{Do::PinType, u"7"}, {Do::Result, u"", 0xFF, 0}, {Do::NoteTimeOut}},
         {PinGiven(9, "7")}, {SSL_UI_TXT_NOTE_PIN_ACCEPTED}, -1},
        {"PIN of eight digits", {pin}, {{Do::PinType, u"12345678"}, {Do::Result, u"", 0xFF, 0}, {Do::NoteTimeOut}},
         {PinGiven(9, "12345678")}, {SSL_UI_TXT_NOTE_PIN_ACCEPTED}, -1},
        {"PIN cut to eight digits", {pin}, {{Do::PinType, u"123456789"}, {Do::Result, u"", 0xFF, 0}, {Do::NoteTimeOut}},
         {PinGiven(9, "12345678")}, {SSL_UI_TXT_NOTE_PIN_ACCEPTED}, -1},
        {"PIN query left: not given", {pin}, {{Do::PinBack, u"", SSL_UI_PIN_QUERY}}, {Rejected(9)}, {}},
        {"wrong PIN: the note, the PIN asked again", {pin},
         {{Do::PinType, u"1111"}, {Do::Result, u"", 0xFF, SSL_UI_STATUS_WRONG_PIN}, {Do::NoteTimeOut},
          {Do::PinType, u"2222", SSL_UI_PIN_QUERY}, {Do::Result, u"", 0xFF, 0}, {Do::NoteTimeOut}},
         {PinGiven(9, "1111"), PinGiven(9, "2222")}, {SSL_UI_TXT_NOTE_WRONG_PIN, SSL_UI_TXT_NOTE_PIN_ACCEPTED}, -1},
        {"wrong PIN, its note ended by the end key: the PIN is not given", {pin},
         {{Do::PinType, u"1111"}, {Do::Result, u"", 0xFF, SSL_UI_STATUS_WRONG_PIN}, {Do::NoteEndKey}},
         {PinGiven(9, "1111"), Rejected(9)}, {SSL_UI_TXT_NOTE_WRONG_PIN}, -1},
        {"PIN blocked: its note, then the next question", {pin, cert},
         {{Do::PinType, u"1111"}, {Do::Result, u"", 0xFF, SSL_UI_STATUS_PIN_BLOCKED}, {Do::NoteTimeOut},
          {Do::ViewerRight, u"", SSL_UI_VIEWER}, {Do::Result, u"", 0xFF, 0}},
         {PinGiven(9, "1111"), Rejected(5)}, {SSL_UI_TXT_NOTE_PIN_BLOCKED}, -1},
        {"another result after a PIN: no note", {pin}, {{Do::PinType, u"12"}, {Do::Result, u"", 0xFF, 0x59}},
         {PinGiven(9, "12")}, {}, -1},
        {"a certificate answer's result shows no note", {cert}, {{Do::ViewerRight}, {Do::Result, u"", 0xFF, 0x50}},
         {Rejected(5)}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        g_result = c.result;
        for (const Bytes& q : c.questions) Send(q);
        for (const Step& s : c.steps) {
            Perform(s);
            if (::testing::Test::HasFatalFailure()) return;
        }
        ASSERT_TRUE(Idle()) << "state " << +App()->waitState << ", dialogs " << DialogFrame_LiveCount();
        EXPECT_EQ(g_answers, c.answers);
        EXPECT_EQ(Notes(), c.notes);
        ExpectNothingLeft();
    }
    // After every question was left, a new one is asked again.
    Start();
    Send(cert);
    Perform({Do::ViewerEnd});
    ASSERT_TRUE(Idle());
    Send(CertQuestion(7, untrusted, nullptr));
    Perform({Do::ViewerRight, u"", SSL_UI_VIEWER});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(g_answers, (std::vector<Bytes>{Rejected(5), Rejected(7)}));
}
TEST(SslUi, Dialogues) { dialog_test::Run(Dialogues); }

// The dialogs as asked: the viewer's title, soft keys and the question
// text (text 1336, a line break, the reason by the certificate status);
// the options list; the PIN query.
void DialogsAsAsked() {
    struct Reason {
        std::uint8_t status;
        std::uint16_t text;
    };
    const Reason reasons[] = {{1, 1264}, {2, 1265}, {3, 1335}, {4, 3182}, {5, 1265},
                              {6, 3170}, {7, 3183}, {8, 1274}, {0, 1274}, {255, 1274}};
    for (const Reason& r : reasons) {
        SCOPED_TRACE(r.status);
        Start();
        SecInfo s;
        s.status = r.status;
        Send(CertQuestion(1, s, nullptr));
        ASSERT_TRUE(ViewerShown());
        EXPECT_EQ(Shown(), TextOf(SSL_UI_TXT_QUESTION) + u"\n" + TextOf(r.text));
        EXPECT_EQ(App()->questionLength, Shown().size());
        const text_viewer_help_req& v = *App()->viewer;
        EXPECT_EQ(v.prompt, TEXT_ID(3104));
        EXPECT_EQ(v.soft_key_a, TEXT_ID(2759));
        EXPECT_EQ(v.soft_key_b, TEXT_ID(2767));
        EXPECT_EQ(v.soft_key_c, TEXT_ID(2731));
        EXPECT_EQ(v.flags, 8);
        EXPECT_EQ(v.text_style, 0);
        EXPECT_EQ(v.open_argument, 14);
        Key(kBack);
        ASSERT_TRUE(Idle());
    }
    // The reasons have texts of their own.
    for (std::uint16_t id : {1264, 1265, 1335, 3182, 3170, 3183, 1274}) {
        EXPECT_EQ(TextOf(id).find(u"Text "), std::u16string::npos) << id << " is a placeholder";
        EXPECT_FALSE(TextOf(id).empty()) << id;
    }
    // The list.
    Start();
    Send(CertQuestion(1, SecInfo{}, nullptr));
    Perform({Do::ViewerLeft});
    ASSERT_TRUE(ListShown());
    const OptListDelegStart& o = *App()->options;
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(o.selected, 0);
    EXPECT_EQ(o.title, TEXT_ID(1284));
    EXPECT_EQ(o.items[0], TEXT_ID(2592));
    EXPECT_EQ(o.items[1], TEXT_ID(3110));
    EXPECT_EQ(o.items[2], TEXT_ID(2772));
    EXPECT_EQ(o.texts[0], TEXT_ID(2776));
    EXPECT_EQ(o.texts[1], TEXT_ID(2731));
    Perform({Do::ListPick, u"v"});
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(App()->viewer->soft_key_b, TEXT_ID(2727));
    EXPECT_EQ(App()->viewer->soft_key_c, TEXT_ID(2772));
    EXPECT_EQ(App()->viewer->text, App()->details);
    Key(kBack);
    ASSERT_TRUE(Idle());
    // The query: the PIN masked, digits, at most eight.
    Send(PinQuestion(2));
    ASSERT_TRUE(QueryShown());
    const QueryParams* q = query_driver::ShownParams();
    std::u16string prompt = TextOf(1244);
    ASSERT_NE(prompt.find(u"%U"), std::u16string::npos);
    prompt.replace(prompt.find(u"%U"), 2, TextOf(SSL_UI_TXT_PIN_OF));
    EXPECT_EQ(Str(q->prompt), prompt) << "the PIN of the security module";
    EXPECT_EQ(q->header, TEXT_ID(2991));
    EXPECT_EQ(q->second_label, TEXT_ID(2731));
    EXPECT_EQ(q->max_length, 8) << "as many digits as a WIM PIN may have";
    EXPECT_EQ(q->editor_kind, QUERY_EDITOR_PASSWORD);
    EXPECT_EQ(q->input_mode, QUERY_INPUT_NUMBER);
    EXPECT_EQ(query_driver::ShownText(), u"") << "an empty PIN buffer";
    Perform({Do::PinBack});
    ASSERT_TRUE(Idle());
}
TEST(SslUi, DialogsAsAsked) { dialog_test::Run(DialogsAsAsked); }

// The question, the options list, the details and the PIN query on the
// display.
void QuestionOnTheDisplay() {
    Start();
    Send(CertQuestion(1, SecInfo{}, nullptr));
    ASSERT_TRUE(ViewerShown());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("ssl_ui_question", gdi_lcd_disp));
    Perform({Do::ViewerLeft});
    ASSERT_TRUE(ListShown());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("ssl_ui_options", gdi_lcd_disp));
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(ViewerShown());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("ssl_ui_details", gdi_lcd_disp)) << "the details' first page";
    Key(kBack);
    ASSERT_TRUE(Idle());
    // The PIN query: the digits typed show masked.
    Send(PinQuestion(2));
    ASSERT_TRUE(QueryShown());
    Settle();
    Key('1');
    Key('2');
    EXPECT_TRUE(golden::MatchesGolden("ssl_ui_pin_query", gdi_lcd_disp));
    Perform({Do::PinBack});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(g_answers, (std::vector<Bytes>{Rejected(1), Rejected(2)}));
}
TEST(SslUi, QuestionOnTheDisplay) { dialog_test::Run(QuestionOnTheDisplay); }

// One question at a time: the second is asked only after the first has
// been answered and its result has come; a result for another socket, or
// one not awaited, changes nothing.
void OneAtATime() {
    Start();
    g_result = -1;
    Send(CertQuestion(1, SecInfo{}, nullptr));
    ASSERT_TRUE(ViewerShown());
    Send(PinQuestion(2));
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return g_answers.size() == 1; }));
    Settle();
    EXPECT_EQ(+App()->waitState, +SSL_UI_ANSWERED);
    EXPECT_FALSE(query_driver::Shown());
    ASSERT_NE(App()->pending, nullptr);
    InUi([] { SendResult(2, 0); });
    Settle();
    EXPECT_EQ(+App()->waitState, +SSL_UI_ANSWERED) << "a result for another socket is not this answer's";
    InUi([] { SendResult(1, 0); });
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(App()->pending, nullptr);
    InUi([] { SendResult(2, 0); });
    Settle();
    EXPECT_EQ(+App()->waitState, +SSL_UI_PIN_QUERY) << "no result is awaited";
    Perform({Do::PinBack});
    ASSERT_TRUE(SettleUntil([] { return g_answers.size() == 2; }));
    EXPECT_EQ(g_answers, (std::vector<Bytes>{Rejected(1), Rejected(2)}));
    InUi([] { SendResult(2, 0); });
    ASSERT_TRUE(Idle());
    ExpectNothingLeft();
}
TEST(SslUi, OneAtATime) { dialog_test::Run(OneAtATime); }

// A settings restore while a result is awaited ends the question: the next
// one is asked; at another time it changes nothing.
void SettingsRestore() {
    Start();
    g_result = -1;
    Send(PinQuestion(3));
    Send(CertQuestion(4, SecInfo{}, nullptr));
    ASSERT_TRUE(QueryShown());
    InUi([] { ooc_send0(App(), SSL_UI_EV_FACTORY_RESTORE); });
    EXPECT_EQ(+App()->waitState, +SSL_UI_PIN_QUERY);
    Perform({Do::PinType, u"4321"});
    ASSERT_TRUE(SettleUntil([] { return App()->waitState == SSL_UI_ANSWERED; }));
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        std::memset(m, 0, 4);
        m[1] = 0x01;
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, SSL_UI_OBJECT), &g_server, 0x30, m);
    });
    ASSERT_TRUE(ViewerShown());
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return g_answers.size() == 2; }));
    EXPECT_EQ(g_answers, (std::vector<Bytes>{PinGiven(3, "4321"), Rejected(4)}));
    InUi([] { SendResult(4, 0); });
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Notes().empty());
    ExpectNothingLeft();
}
TEST(SslUi, SettingsRestore) { dialog_test::Run(SettingsRestore); }

// The certificate reference of a question passes to the application, which
// releases it once the question is over (answered, or dropped unasked).
void CertificateReferenceReleased() {
    Start();
    CertObject* cert = nullptr;
    InUi([&] { cert = Certificate("shop"); });
    ASSERT_NE(cert, nullptr);
    const auto handOver = [&] {
        CertObject* ref = nullptr;
        InUi([&] { ASSERT_EQ(cert_add_ref(cert, &ref), CERT_OK); });
        return ref;
    };
    Send(CertQuestion(1, SecInfo{}, handOver()));
    Send(CertQuestion(2, SecInfo{}, handOver()));
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(cert->useCount, 3);
    Key(kEnd);  // both rejected
    ASSERT_TRUE(Idle());
    EXPECT_EQ(cert->useCount, 1);
    // Dropped unasked: a certificate question without its security info.
    Bytes noInfo = CertQuestion(3, SecInfo{}, handOver());
    noInfo[8] = 0xFE;
    noInfo[9] = 0x02;
    Send(noInfo);
    Settle();
    EXPECT_EQ(cert->useCount, 1);
    EXPECT_TRUE(g_answers.size() == 2);
    InUi([&] { cert_release(&cert); });
}
TEST(SslUi, CertificateReferenceReleased) { dialog_test::Run(CertificateReferenceReleased); }

// Bad question bytes are logged and dropped, and the next question is
// asked: at the limits one byte inside and one outside.
void BadQuestionsDropped() {
    const Bytes good = CertQuestion(1, SecInfo{}, nullptr);
    Bytes cut = good;  // the certificate sub-block one byte past the message
    cut.pop_back();
    Bytes longer = good;  // the security info claims one byte more than the message has
    longer[8 + 3] = static_cast<std::uint8_t>(SSL_UI_NTF_CERTIFICATE_BYTES - 8 + 1);
    Bytes exact = good;  // the security info runs exactly to the end: no certificate sub-block
    exact[8 + 3] = static_cast<std::uint8_t>(SSL_UI_NTF_CERTIFICATE_BYTES - 8);
    exact[7] = 1;
    Bytes shortInfo = good;  // a security info of 19 bytes
    Put16(shortInfo.data() + 10, SSL_SECINFO_BYTES - 1);
    Bytes zeroLength = good;
    Put16(zeroLength.data() + 10, 0);
    Bytes moreBlocks = good;  // a third sub-block that is not there
    moreBlocks[7] = 3;
    Bytes kind1 = PinQuestion(1);
    kind1[3] = 1;
    Bytes otherMessage = PinQuestion(1);
    otherMessage[1] = SSL_USER_INTERACTION_RESULT_RESP;
    Bytes pinPast = PinQuestion(1);
    pinPast[11] = static_cast<std::uint8_t>(pinPast[11] + 1);
    Bytes pinWithout = PinQuestion(1);  // a PIN question needs no sub-block
    pinWithout.resize(8);
    pinWithout[7] = 0;
    struct Shown {
        const char* what;
        Bytes bytes;
        bool asked;
    };
    const Shown cases[] = {
        {"whole", good, true},
        {"one byte short", cut, false},
        {"a length one past", longer, false},
        {"no certificate", exact, false},
        {"security info one short", shortInfo, false},
        {"a zero length", zeroLength, false},
        {"a sub-block more than it holds", moreBlocks, false},
        {"kind 1", kind1, false},
        {"another message id", otherMessage, false},
        {"header only", Bytes(good.begin(), good.begin() + 8), false},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), false},
        {"a PIN sub-block one past", pinPast, false},
        {"a PIN question without sub-blocks", pinWithout, true},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        Send(c.bytes);
        Send(PinQuestion(42));
        if (c.asked) {
            ASSERT_TRUE(SettleUntil([] { return App()->viewerDeleg || query_driver::Shown(); }));
            if (App()->viewerDeleg) {
                ASSERT_TRUE(ViewerShown());
                Key(kBack);
            } else {
                Perform({Do::PinBack});
            }
        }
        ASSERT_TRUE(QueryShown());
        Perform({Do::PinBack});
        ASSERT_TRUE(Idle());
        std::vector<Bytes> expected;
        if (c.asked) expected.push_back(Rejected(1));
        expected.push_back(Rejected(42));
        EXPECT_EQ(g_answers, expected);
        ExpectNothingLeft();
    }
}
TEST(SslUi, BadQuestionsDropped) { dialog_test::Run(BadQuestionsDropped); }

// A question that comes before the application's start waits and is asked
// once it has started.
void QuestionBeforeTheStart() {
    Start();
    InUi([] {
        CM_ComMgr_Unregister(App());
        ssl_uiApplication_create(SSL_UI_OBJECT);
        CM_ComMgr_SetReady(App());
    });
    EXPECT_EQ(+App()->waitState, +SSL_UI_CONSTRUCTED);
    Send(PinQuestion(8));
    Settle();
    EXPECT_FALSE(query_driver::Shown());
    ASSERT_NE(App()->pending, nullptr);
    InUi([] { ooc_send0(App(), CL_START); });
    ASSERT_TRUE(QueryShown());
    Perform({Do::PinBack});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(g_answers, (std::vector<Bytes>{Rejected(8)}));
}
TEST(SslUi, QuestionBeforeTheStart) { dialog_test::Run(QuestionBeforeTheStart); }

// Questions come only from this phone: one that a proxy of another device
// brings is dropped unread.
void OnlyFromThisPhone() {
    Start();
    const Bytes q = PinQuestion(1);
    const auto inject = [&q](std::uint8_t device) {
        InUi([&q, device] {
            CLProxy proxy;
            CLProxy_Init(&proxy, &CLProxyAuto_Class, 0, SSL_RESOURCE, 0, device);
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(q.size()));
            std::memcpy(m, q.data(), q.size());
            ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(&proxy), ooc_ptr(m), SSL_UI_KEY_NEEDED);
        });
    };
    inject(static_cast<std::uint8_t>(ZN_DEV_OWN + 4));
    Settle();
    EXPECT_EQ(+App()->waitState, +SSL_UI_IDLE);
    EXPECT_EQ(App()->pending, nullptr);
    inject(ZN_DEV_OWN);
    ASSERT_TRUE(QueryShown());
    Perform({Do::PinBack});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(g_answers, (std::vector<Bytes>{Rejected(1)}));
}
TEST(SslUi, OnlyFromThisPhone) { dialog_test::Run(OnlyFromThisPhone); }

// The PIN leaves no copy behind: the buffer the query wrote is freed once
// the answer is built.
void PinWiped() {
    Start();
    Send(PinQuestion(1));
    ASSERT_TRUE(QueryShown());
    ucs2_char* buffer = App()->pin;
    ASSERT_NE(buffer, nullptr);
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"9876")); });
    ASSERT_TRUE(SettleUntil([] { return g_answers.size() == 1; }));
    EXPECT_EQ(App()->pin, nullptr);
    EXPECT_EQ(g_answers[0], PinGiven(1, "9876"));
    Perform({Do::NoteTimeOut});
    ASSERT_TRUE(Idle());
}
TEST(SslUi, PinWiped) { dialog_test::Run(PinWiped); }

// The fuzz target's seeds: through its entry (each also cut short and with
// bytes changed), and through the application on the UI task, where a seed
// is asked (and rejected) or dropped as the entry reads it.
void ReplaySeeds() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const auto& e : std::filesystem::directory_iterator(R740_SSLUI_SEED_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        seeds.emplace_back(e.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 6u);
    CertObject* cert = nullptr;
    InUi([&] { cert = Certificate("shop"); });
    ASSERT_NE(cert, nullptr);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const bool asked = name.rfind("asked_", 0) == 0;
        InUi([&, bytes = bytes] {
            EXPECT_EQ(+ssl_ui_ntf_fuzz_one(bytes.data(), bytes.size(), cert), asked ? 0 : 1);
            for (std::size_t n = 0; n < bytes.size(); ++n) ssl_ui_ntf_fuzz_one(bytes.data(), n, cert);
            Bytes changed = bytes;
            for (std::size_t i = 0; i < changed.size(); i += 3) {
                changed[i] ^= 0xA5;
                ssl_ui_ntf_fuzz_one(changed.data(), changed.size(), cert);
            }
        });
        // The application: the reference bytes of a certificate sub-block
        // are a reference of this phone (null here).
        Start();
        Bytes sent = bytes;
        SslUiNotification n;
        if (ssl_ui_ntf_read(sent.data(), static_cast<std::uint32_t>(sent.size()), &n) == SslUiRead::ok &&
            n.kind == SSL_UI_KIND_CERTIFICATE) {
            for (std::size_t at = 8; at + 16 <= sent.size();) {
                const std::uint16_t id = static_cast<std::uint16_t>(sent[at] << 8 | sent[at + 1]);
                const std::uint16_t len = static_cast<std::uint16_t>(sent[at + 2] << 8 | sent[at + 3]);
                if (id == SSL_SB_SERVER_CERT && len >= 16) {
                    std::memset(sent.data() + at + 8, 0, sizeof(void*));
                    break;
                }
                if (len < 4) break;
                at += len;
            }
        }
        Send(sent);
        if (asked) {
            ASSERT_TRUE(SettleUntil([] { return App()->viewerDeleg || query_driver::Shown(); }));
            if (App()->viewerDeleg) {
                ASSERT_TRUE(ViewerShown());
                Key(kBack);
            } else {
                Perform({Do::PinBack});
            }
        }
        ASSERT_TRUE(Idle());
        EXPECT_EQ(g_answers.size(), asked ? 1u : 0u);
    }
    InUi([&] { cert_release(&cert); });
}
TEST(SslUi, QuestionSeeds) { dialog_test::Run(ReplaySeeds); }

}  // namespace

}  // namespace ssl_ui_test
