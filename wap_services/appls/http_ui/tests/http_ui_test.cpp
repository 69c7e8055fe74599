// The HTTP prompts application on a running UI task with the panel server:
// a test object in the HTTP server's place (resource 0x6B) sends it the
// requests of each case and records its answers, confirming each as the
// server does; the user's choices are keys on the real viewer and options
// list, and the query is the stand-in the test answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "host/fatal.h"
#include "http_ui_app.h"
#include "kmf_msg.h"
#include "os.h"
#include "query_deleg_driver.h"
#include "sm_runtime.h"
#include "text.h"
#include "zn.h"

#include "http_ui_test_support.h"
#include "prompt_fuzz.h"

namespace http_ui_test {

namespace {

using namespace dialog_test;
using namespace http_ui_test;

// kBack has two roles in Perform: on a viewer it is the right soft key, which refuses or goes
// back, and on the options list it returns to the question. kEnd closes either dialog without a
// choice.
constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kDown = 0xE008, kEnd = 0xE802;

http_uiApplication* App() { return http_uiApplication_get(); }

// ---- The test object in the HTTP server's place ----

std::vector<Answer> g_answers;
// While true, ServerIn confirms an answer as soon as it has recorded it. OneAtATime clears it to
// hold the application in HTTP_UI_ANSWERED, and Start sets it again so that the setting does not
// leak into the next case.
bool g_confirm = true;
ConnLayer g_server;

// Builds the server's receipt for an answer: 12 zero bytes with just the message code in byte 1,
// so it carries no ids of the request it confirms. It is sent in g_server's name and has to run in
// the UI task, either from ServerIn or through InUi.
void Confirm() {
    std::uint8_t* m = CM_KMFMes_Alloc(12);
    std::memset(m, 0, 12);
    m[1] = HTTP_UI_MSG_ANSWER_TAKEN;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, HTTP_UI_OBJECT), &g_server, HTTP_UI_SERVER_RESOURCE, m);
}

OocWord ServerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (p && static_cast<std::uint16_t>(a3) == HTTP_UI_KEY_ANSWER) {
        // The payload is copied into a vector before it is parsed, so the recorded answer does not
        // depend on the message, which is freed below.
        g_answers.push_back(ReadAnswer(std::vector<std::uint8_t>(p, p + kmf_payload_available(p))));
        // Confirming comes after recording: the confirmation lets the application take its next
        // request, and by then g_answers already holds this answer in its place in the order.
        if (g_confirm) Confirm();
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
// The event count of 1 leaves out the closing null entry. Messages other than CL_MESSAGE_IN fall
// to the ConnLayer base class.
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(ConnLayer), "TestHttpServer"};

// One task number for each object number from 0 to 0x13F. Start asserts that the server's object
// lies below this size before it writes its entry.
std::uint8_t g_routes[0x140];

// The phone of this run with the server's object, and the application
// made anew and started: idle, known under the interaction handler's name.
void Start() {
    g_answers.clear();
    g_confirm = true;
    InUi([] {
        // Without a record for g_server this phone has not been set up yet, so the routes and the
        // server's object are made once. Later calls keep both and just unregister the old
        // application, which frees its object number for the new one.
        if (!CM_ComMgr_Record(&g_server)) {
            const auto ui = static_cast<std::uint8_t>(os_running_task_get());
            // The server's object under the resource's name.
            const auto server = static_cast<std::uint16_t>(zn_name_query(HTTP_UI_SERVER_RESOURCE) & 0x3FF);
            // Guards the write to g_routes below. A failure here returns from the lambda only, so
            // Start itself goes on to its own checks.
            ASSERT_LT(server, sizeof g_routes);
            // The routes in force are copied first, so that switching to this table changes the
            // task of just two objects, the application's and the server's. Both go to the UI
            // task, where this lambda runs.
            for (std::uint16_t o = 0; o < sizeof g_routes; ++o)
                g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
            g_routes[HTTP_UI_OBJECT] = g_routes[server] = ui;
            zn_object_table_use(g_routes, sizeof g_routes);
            // The object needs its class and the not-registered index in place before it is
            // registered, and it is marked ready only after that.
            g_server = ConnLayer{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            ASSERT_NE(CM_ComMgr_Register(&g_server, server, 0), 0) << server;
            CM_ComMgr_SetReady(&g_server);
        } else {
            CM_ComMgr_Unregister(App());
        }
        // The order matters: the application is created under its object number, then marked
        // ready, and only then told to start. The checks after the lambda expect it idle and
        // findable by name.
        http_uiApplication_create(HTTP_UI_OBJECT);
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    ASSERT_EQ(App()->mode, HTTP_UI_IDLE);
    EXPECT_EQ(zn_name_query(HTTP_UI_HANDLER_NAME) & 0x3FF, HTTP_UI_OBJECT);
}

// Posts a request as the HTTP server would: the bytes go into a newly allocated message, sent with
// g_server and its resource as the sender. The answer comes back later through ServerIn, so
// callers have to wait for it.
void Send(const std::vector<std::uint8_t>& request) {
    InUi([&request] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, HTTP_UI_OBJECT), &g_server, HTTP_UI_SERVER_RESOURCE, m);
    });
}

// ---- The user ----

bool Open(void* dialog) {
    // A null pointer counts as not open. The waits below rely on this, since the application has
    // no delegate until its dialog is made; they also read the pointer anew on each try, as it
    // changes from dialog to dialog.
    const auto* d = static_cast<const DialogFrame*>(dialog);
    return d && d->panel_state == SM_PANEL_OPEN_REPLACEABLE;
}
bool ViewerShown() { return SettleUntil([] { return Open(App()->viewerDeleg); }); }
bool ListShown() { return SettleUntil([] { return Open(App()->listDeleg); }); }
bool QueryShown() { return SettleUntil([] { return query_driver::Shown(); }); }

// Left accepts or goes on, Right refuses, and End closes without a choice. For a query, QueryBack
// returns to the step before, while QueryLeft abandons the prompt and leads to a refusal.
enum class Do { ViewerLeft, ViewerRight, ViewerEnd, Type, QueryBack, QueryLeft, ListPick, ListBack, ListEnd };
struct Step {
    Do what;
    std::u16string text = u"";  // Type: the text entered; ListPick: as many downs as units
    // Checks before the step: the mode, and for a query its start text.
    std::uint8_t mode = 0xFF;
    // The dash means no check. An empty string could not serve for that, because several cases
    // check that a query starts out empty.
    std::u16string startText = u"-";
};

// Plays one user action: checks the mode, waits for the dialog the action belongs to, then acts on
// it. A failed ASSERT leaves just this function, so a caller with more steps has to look for the
// failure itself.
void Perform(const Step& s) {
    // The mode is compared at once, before the wait for the dialog, so it must already have
    // changed when the previous step returned.
    if (s.mode != 0xFF) EXPECT_EQ(+App()->mode, +s.mode);
    switch (s.what) {
        case Do::ViewerLeft:
        case Do::ViewerRight:
        case Do::ViewerEnd:
            ASSERT_TRUE(ViewerShown()) << "mode " << +App()->mode;
            Key(s.what == Do::ViewerLeft ? kSoftKeyA : s.what == Do::ViewerRight ? kBack : kEnd);
            break;
        case Do::Type:
        case Do::QueryBack:
        case Do::QueryLeft:
            ASSERT_TRUE(QueryShown()) << "mode " << +App()->mode;
            if (s.startText != u"-") EXPECT_EQ(query_driver::ShownText(), s.startText);
            InUi([&s] {
                // Cancel takes 1 for back and 2 for leaving. The two must stay apart: back from
                // the password reopens the user name query, while leaving it sends a refusal.
                if (s.what == Do::Type) EXPECT_TRUE(query_driver::Accept(s.text));
                else EXPECT_TRUE(query_driver::Cancel(s.what == Do::QueryBack ? 1 : 2));
            });
            break;
        case Do::ListPick:
        case Do::ListBack:
        case Do::ListEnd:
            ASSERT_TRUE(ListShown()) << "mode " << +App()->mode;
            if (s.what == Do::ListPick) {
                // Only the length of the text counts here. With u"vv" the selection moves down
                // twice and the soft key picks the third entry; with an empty text it picks the
                // first.
                for (std::size_t i = 0; i < s.text.size(); ++i) Key(kDown);
                Key(kSoftKeyA);
            } else {
                Key(s.what == Do::ListBack ? kBack : kEnd);
            }
            break;
    }
}

bool Idle() {
    // Both conditions are needed: the mode shows that the last answer was confirmed and no request
    // is in hand, the dialog count that no viewer, list or query is still closing.
    return SettleUntil([] { return App()->mode == HTTP_UI_IDLE && DialogFrame_LiveCount() == 0; });
}

// ---- One dialogue per case ----

struct Case {
    // One scripted dialogue: the requests are all sent before the first step, and the answers must
    // match in number, order and content. The name appears in the trace of a failure.
    const char* what;
    std::vector<std::vector<std::uint8_t>> requests;
    std::vector<Step> steps;
    std::vector<Answer> answers;
};

// A refusal carries no strings. For credentials the length is that of two empty ones: 2 * 0 + 3 =
// 3, then (3 / 4 + 1) * 4 + 7 = 11. A refusal after a typed user name has a larger length, 19 for
// four characters, and is written out in its case.
Answer Refused(std::uint8_t sb, std::uint32_t ctx, std::uint32_t tid) {
    return {ctx, tid, sb, static_cast<std::uint16_t>(sb == HTTP_UI_SB_CREDENTIALS ? 11 : 8), HTTP_UI_REFUSED, "", ""};
}
Answer Accepted(std::uint8_t sb, std::uint32_t ctx, std::uint32_t tid) {
    return {ctx, tid, sb, 8, HTTP_UI_ACCEPTED, "", ""};
}
// The sizes are UTF-8 bytes, not characters. For "user" and "secret" the length is 2 * 10 + 3 =
// 23, then (23 / 4 + 1) * 4 + 7 = 31.
Answer Given(std::uint32_t ctx, std::uint32_t tid, const std::string& user, const std::string& password) {
    return {ctx, tid, HTTP_UI_SB_CREDENTIALS,
            http_ui_credentials_length(static_cast<std::uint32_t>(user.size()),
                                       static_cast<std::uint32_t>(password.size())),
            HTTP_UI_ACCEPTED, user, password};
}

// The eight bytes of the two ids all differ, so an answer with swapped ids or a wrong byte order
// cannot compare equal.
const std::vector<std::uint8_t> kAuth = RequestBytes(5, 0x01020304, 0x0A0B0C0D, "127.0.0.1", "Private");

void Dialogues() {
    const std::vector<std::uint8_t> confirm = RequestBytes(6, 7, 8, "http://127.0.0.1/next", "");
    const std::vector<std::uint8_t> options = RequestBytes(7, 9, 10, "127.0.0.1", "Test certificate");
    std::vector<std::uint8_t> type4 = RequestBytes(5, 3, 4, "h", "r");
    // Byte 17 is the type, and 4 is none of the three that http_ui_request_read takes. Such a
    // request is dropped without an answer, even though its strings are in order.
    type4[17] = 4;
    // Body and string lengths that run past the payload by one byte.
    std::vector<std::uint8_t> longStrings = RequestBytes(5, 11, 12, "host", "realm");
    // The sum raises the second length until 22 + 4 + that length equals the message size plus
    // one, so the strings end one byte outside whatever the body length says.
    longStrings[21] = static_cast<std::uint8_t>(longStrings[21] + (longStrings.size() - 22 - 4 - 5) + 1);
    std::vector<std::uint8_t> fitting = RequestBytes(5, 11, 12, "host", "realm");
    // The same sum without the extra one: the second string now ends exactly at the message's last
    // byte, the largest length that is still accepted.
    fitting[21] = static_cast<std::uint8_t>(fitting[21] + (fitting.size() - 22 - 4 - 5));
    std::vector<std::uint8_t> longBody = RequestBytes(6, 13, 14, "http://x/", "");
    // The body length in bytes 18 and 19 still counts the byte cut off here, so the end it gives
    // lies beyond the bytes at hand.
    longBody.resize(longBody.size() - 1);
    std::vector<std::uint8_t> longConfirm = RequestBytes(7, 15, 16, "a", "b");
    // With a first length of 200 the strings would end at 22 + 200 + 1 = 223, far outside this
    // short message.
    longConfirm[20] = 200;

    // A dropped request leaves no answer to wait for, so those cases send a valid confirmation
    // after it; its answer shows that the application went on. Cases with several requests also
    // exercise the queue, since the later ones arrive while the first is in hand.
    const Case cases[] = {
        {"credentials given",
         {kAuth},
         {{Do::ViewerLeft, u"", HTTP_UI_AUTH_VIEWER},
          {Do::Type, u"user", HTTP_UI_AUTH_USER, u""},
          {Do::Type, u"secret", HTTP_UI_AUTH_PASSWORD, u""}},
         {Given(0x01020304, 0x0A0B0C0D, "user", "secret")}},
        {"back from the password keeps the user name; back from the user name shows the texts again",
         {kAuth},
         {{Do::ViewerLeft},
          {Do::Type, u"user"},
          {Do::QueryBack, u"", HTTP_UI_AUTH_PASSWORD},
          {Do::QueryBack, u"", HTTP_UI_AUTH_USER, u"user"},
          {Do::ViewerLeft, u"", HTTP_UI_AUTH_VIEWER},
          {Do::Type, u"other", HTTP_UI_AUTH_USER, u"user"},
          {Do::Type, u"pw"}},
         {Given(0x01020304, 0x0A0B0C0D, "other", "pw")}},
        // Characters above 0xFF (and Latin-1's upper half) go as UTF-8,
        // each length in bytes; 16 three-byte characters fit.
        {"credentials beyond ASCII as UTF-8",
         {kAuth},
         {{Do::ViewerLeft}, {Do::Type, u"\u0416\u00e9z"}, {Do::Type, u"\u20ac1\U0001F600"}},
         {Given(0x01020304, 0x0A0B0C0D, "\xD0\x96\xC3\xA9z", "\xE2\x82\xAC" "1\xF0\x9F\x98\x80")}},
        {"sixteen characters of three bytes",
         {kAuth},
         {{Do::ViewerLeft}, {Do::Type, u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"}, {Do::Type, u"p"}},
         {Given(0x01020304, 0x0A0B0C0D,
                "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
                "p")}},
        {"inputs cut to 16 characters",
         {kAuth},
         {{Do::ViewerLeft}, {Do::Type, u"abcdefghijklmnopqrs"}, {Do::Type, u"0123456789ABCDEFGH"}},
         {Given(0x01020304, 0x0A0B0C0D, "abcdefghijklmnop", "0123456789ABCDEF")}},
        {"texts refused", {kAuth}, {{Do::ViewerRight}}, {Refused(HTTP_UI_SB_CREDENTIALS, 0x01020304, 0x0A0B0C0D)}},
        {"texts ended", {kAuth}, {{Do::ViewerEnd}}, {Refused(HTTP_UI_SB_CREDENTIALS, 0x01020304, 0x0A0B0C0D)}},
        {"user name left: refused, its length counted",
         {kAuth},
         {{Do::ViewerLeft}, {Do::QueryLeft}},
         {Refused(HTTP_UI_SB_CREDENTIALS, 0x01020304, 0x0A0B0C0D)}},
        {"password left after a user name: refused",
         {kAuth},
         {{Do::ViewerLeft}, {Do::Type, u"user"}, {Do::QueryLeft}},
         {{0x01020304, 0x0A0B0C0D, HTTP_UI_SB_CREDENTIALS, http_ui_credentials_length(4, 0), HTTP_UI_REFUSED, "", ""}}},
        {"two at once: asked one after the other, each with its own ids",
         {kAuth, RequestBytes(5, 0x11, 0x22, "127.0.0.1", "Other")},
         {{Do::ViewerLeft},
          {Do::Type, u"a"},
          {Do::Type, u"b"},
          {Do::ViewerLeft, u"", HTTP_UI_AUTH_VIEWER},
          {Do::Type, u"c", HTTP_UI_AUTH_USER, u""},
          {Do::Type, u"d"}},
         {Given(0x01020304, 0x0A0B0C0D, "a", "b"), Given(0x11, 0x22, "c", "d")}},
        {"confirmation accepted", {confirm}, {{Do::ViewerLeft, u"", HTTP_UI_CONFIRM_VIEWER}}, {Accepted(9, 7, 8)}},
        {"confirmation refused", {confirm}, {{Do::ViewerRight}}, {Refused(9, 7, 8)}},
        {"confirmation ended", {confirm}, {{Do::ViewerEnd}}, {Refused(9, 7, 8)}},
        {"options: accept",
         {options},
         {{Do::ViewerLeft, u"", HTTP_UI_OPT_VIEWER}, {Do::ListPick, u"", HTTP_UI_OPT_LIST}},
         {Accepted(10, 9, 10)}},
        {"options: details accepted",
         {options},
         {{Do::ViewerLeft}, {Do::ListPick, u"v"}, {Do::ViewerLeft, u"", HTTP_UI_OPT_DETAILS}},
         {Accepted(10, 9, 10)}},
        {"options: details refused",
         {options},
         {{Do::ViewerLeft}, {Do::ListPick, u"v"}, {Do::ViewerRight, u"", HTTP_UI_OPT_DETAILS}},
         {Refused(10, 9, 10)}},
        {"options: refuse", {options}, {{Do::ViewerLeft}, {Do::ListPick, u"vv"}}, {Refused(10, 9, 10)}},
        {"options: back to the question, then refused",
         {options},
         {{Do::ViewerLeft}, {Do::ListBack}, {Do::ViewerRight, u"", HTTP_UI_OPT_VIEWER}},
         {Refused(10, 9, 10)}},
        // Ended without a choice: refused, so that the server's transaction
        // does not wait for ever; then the next request.
        {"options: the list ended refuses", {options, confirm}, {{Do::ViewerLeft}, {Do::ListEnd},
                                                                 {Do::ViewerLeft, u"", HTTP_UI_CONFIRM_VIEWER}},
         {Refused(10, 9, 10), Accepted(9, 7, 8)}},
        {"options: the question ended refuses", {options, confirm},
         {{Do::ViewerEnd}, {Do::ViewerLeft, u"", HTTP_UI_CONFIRM_VIEWER}},
         {Refused(10, 9, 10), Accepted(9, 7, 8)}},
        {"type 4 dropped and the next taken", {type4, confirm}, {{Do::ViewerLeft, u"", HTTP_UI_CONFIRM_VIEWER}},
         {Accepted(9, 7, 8)}},
        {"strings past the payload: refused at once", {longStrings, confirm}, {{Do::ViewerLeft}},
         {Refused(HTTP_UI_SB_CREDENTIALS, 11, 12), Accepted(9, 7, 8)}},
        {"strings that just fit are shown", {fitting}, {{Do::ViewerRight, u"", HTTP_UI_AUTH_VIEWER}},
         {Refused(HTTP_UI_SB_CREDENTIALS, 11, 12)}},
        {"body past the payload: refused at once", {longBody}, {}, {Refused(9, 13, 14)}},
        {"options strings past the payload: refused at once", {longConfirm}, {}, {Refused(10, 15, 16)}},
        {"too short to carry a type: dropped", {std::vector<std::uint8_t>(17, 0), confirm},
         {{Do::ViewerLeft}}, {Accepted(9, 7, 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        for (const auto& r : c.requests) Send(r);
        for (const Step& s : c.steps) {
            Perform(s);
            // Stops the whole test once a step could not be played, since the remaining steps
            // would each wait for dialogs that do not come.
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Idle is reached after the last answer was confirmed, so from here on g_answers is
        // complete and can be compared as a whole.
        ASSERT_TRUE(Idle()) << "mode " << +App()->mode << ", dialogs " << DialogFrame_LiveCount();
        EXPECT_EQ(g_answers, c.answers);
        // Back in idle the application must hold nothing of the request: no waiting message, no
        // typed user name or password, and no prompt text.
        EXPECT_EQ(App()->queue, nullptr);
        EXPECT_EQ(App()->user, nullptr);
        EXPECT_EQ(App()->password, nullptr);
        EXPECT_EQ(App()->text, nullptr);
    }
}
TEST(HttpUi, Dialogues) { dialog_test::Run(Dialogues); }

// The texts: type 5 the format with host and realm on two lines, type 6 the
// format with its string, type 7 both strings and the question; each
// viewer with its title and soft keys and the block's fixed end.
std::u16string Str(const ucs2_char* s) {
    // A null pointer gives an empty string, so a text that is not there shows up as a failed
    // comparison instead of a crash.
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
std::u16string Text(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }

void Texts() {
    struct Shown {
        std::vector<std::uint8_t> request;
        std::u16string text;
        std::uint16_t title, a, b, c;
    };
    const Shown cases[] = {
        {kAuth, u"Log in to 127.0.0.1\nPrivate", HTTP_UI_TXT_CREDENTIALS_TITLE, 0x0AC7, 0x0ACD, 0x0AAB},
        {RequestBytes(6, 1, 2, "http://h/x", ""), u"Continue to http://h/x?", HTTP_UI_TXT_CONFIRM_TITLE, 0x0AC7, 0x0ACD,
         0x0AAB},
        {RequestBytes(7, 1, 2, "h", "cert"), u"h\ncert\n" + Text(HTTP_UI_TXT_OPTIONS_QUESTION),
         HTTP_UI_TXT_OPTIONS_TITLE, 0x0AC7, 0x0ACF, 0x0AAB},
        // Bytes above 127 are Latin-1 characters.
        {RequestBytes(6, 1, 2, "\xE9", ""), u"Continue to \u00E9?", HTTP_UI_TXT_CONFIRM_TITLE, 0x0AC7, 0x0ACD, 0x0AAB},
    };
    Start();
    // The expected texts above are written in English, so this first makes sure that the current
    // language has this format. The %U in it is replaced by the host, a line break and the realm.
    EXPECT_EQ(Text(HTTP_UI_TXT_CREDENTIALS_FORMAT), u"Log in to %U");
    for (const Shown& c : cases) {
        Start();
        Send(c.request);
        ASSERT_TRUE(ViewerShown());
        EXPECT_EQ(Str(App()->text), c.text);
        // The length leaves out the closing zero: for the first case 10 + 9 + 1 + 7 = 27 units.
        EXPECT_EQ(App()->textLength, c.text.size());
        const text_viewer_help_req& v = App()->viewer;
        EXPECT_EQ(v.prompt, TEXT_ID(c.title));
        EXPECT_EQ(v.soft_key_a, TEXT_ID(c.a));
        EXPECT_EQ(v.soft_key_b, TEXT_ID(c.b));
        EXPECT_EQ(v.soft_key_c, TEXT_ID(c.c));
        // Compares pointers, not contents: the viewer is given the application's own buffer, which
        // therefore has to outlive the viewer's use of it.
        EXPECT_EQ(v.text, App()->text);
        EXPECT_EQ(v.flags, 8);
        EXPECT_EQ(v.text_style, 0);
        EXPECT_EQ(v.open_argument, 14);
        Key(kEnd);
        ASSERT_TRUE(Idle());
    }
    // The queries and the list.
    Start();
    Send(kAuth);
    Perform({Do::ViewerLeft});
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(query_driver::ShownParams()->prompt, TEXT_ID(HTTP_UI_TXT_USER_PROMPT));
    EXPECT_EQ(query_driver::ShownParams()->editor_kind, HTTP_UI_EDITOR_TEXT);
    EXPECT_EQ(query_driver::ShownParams()->max_length, 16);
    Perform({Do::Type, u"u"});
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(query_driver::ShownParams()->prompt, TEXT_ID(HTTP_UI_TXT_PASSWORD_PROMPT));
    EXPECT_EQ(query_driver::ShownParams()->editor_kind, HTTP_UI_EDITOR_PASSWORD);
    EXPECT_EQ(query_driver::ShownParams()->second_label, TEXT_ID(HTTP_UI_TXT_KEY_OK));
    EXPECT_EQ(query_driver::ShownParams()->max_length, 16);
    // Leaving the password query refuses the request, which brings the same application back to
    // idle for the options request that follows without a new Start.
    Perform({Do::QueryLeft});
    ASSERT_TRUE(Idle());
    Send(RequestBytes(7, 1, 2, "h", "c"));
    Perform({Do::ViewerLeft});
    ASSERT_TRUE(ListShown());
    const OptListDelegStart& o = App()->options;
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(o.title, TEXT_ID(HTTP_UI_TXT_LIST_TITLE));
    // The order of the entries is what ListPick counts on: accept, then details, then refuse.
    EXPECT_EQ(o.items[0], TEXT_ID(0x0A20));
    EXPECT_EQ(o.items[1], TEXT_ID(0x0C26));
    EXPECT_EQ(o.items[2], TEXT_ID(0x0AD4));
    EXPECT_EQ(o.texts[0], TEXT_ID(0x0AD8));
    EXPECT_EQ(o.texts[1], TEXT_ID(0x0AAB));
    Perform({Do::ListPick, u"v"});
    ASSERT_TRUE(ViewerShown());
    // The details viewer has the same title as the question, so it is the second and third soft
    // keys that tell the two apart.
    EXPECT_EQ(App()->viewer.prompt, TEXT_ID(HTTP_UI_TXT_OPTIONS_TITLE));
    EXPECT_EQ(App()->viewer.soft_key_b, TEXT_ID(0x0AA7));
    EXPECT_EQ(App()->viewer.soft_key_c, TEXT_ID(0x0AD4));
    Key(kEnd);
    ASSERT_TRUE(Idle());
}
TEST(HttpUi, Texts) { dialog_test::Run(Texts); }

// One request at a time: a request that comes while one is in hand waits,
// also while the answer waits for the server's confirmation; the next is
// taken only once the server took the answer. A confirmation while none
// is outstanding changes nothing.
void OneAtATime() {
    Start();
    // Has to come after Start, which turns confirming on again.
    g_confirm = false;
    Send(kAuth);
    ASSERT_TRUE(ViewerShown());
    Send(RequestBytes(6, 7, 8, "http://h/", ""));
    Key(kBack);
    ASSERT_TRUE(SettleUntil([] { return g_answers.size() == 1; }));
    EXPECT_EQ(+App()->mode, +HTTP_UI_ANSWERED);
    ASSERT_NE(App()->queue, nullptr);
    // Lets the tasks run before the check, so that a second prompt opened too early would have had
    // time to appear.
    Settle();
    EXPECT_EQ(App()->viewerDeleg, nullptr);
    // Turned on before the confirmation is sent by hand, so that the second request's answer is
    // confirmed by ServerIn and the application can reach idle.
    g_confirm = true;
    InUi([] { Confirm(); });
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(+App()->mode, +HTTP_UI_CONFIRM_VIEWER);
    EXPECT_EQ(App()->queue, nullptr);
    Key(kSoftKeyA);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[1], Accepted(9, 7, 8));
    // Idle: a stray confirmation is handed to the base, nothing changes.
    InUi([] { Confirm(); });
    EXPECT_EQ(+App()->mode, +HTTP_UI_IDLE);
    EXPECT_EQ(g_answers.size(), 2u);
}
TEST(HttpUi, OneAtATime) { dialog_test::Run(OneAtATime); }

// Events the state does not take are reported and change nothing.
void UnexpectedEvents() {
    Start();
    // The checks below compare against this starting count, so reports made earlier in the run do
    // not matter.
    const unsigned long before = host::assert_report_count();
    InUi([] { ooc_send1(App(), QUERY_DELEG_WORD, 4); });
    InUi([] { ooc_send1(App(), TEXT_VIEWER_RESP, 1); });
    EXPECT_EQ(host::assert_report_count(), before + 2);
    EXPECT_EQ(+App()->mode, +HTTP_UI_IDLE);
    Send(RequestBytes(6, 7, 8, "http://h/", ""));
    ASSERT_TRUE(ViewerShown());
    InUi([] { ooc_send0(App(), OPT_DELEG_GONE); });
    EXPECT_EQ(host::assert_report_count(), before + 3);
    EXPECT_EQ(+App()->mode, +HTTP_UI_CONFIRM_VIEWER);
    // The prompt must still be usable after the event it did not take: accepting it gives the one
    // normal answer.
    Key(kSoftKeyA);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(g_answers, (std::vector<Answer>{Accepted(9, 7, 8)}));
}
TEST(HttpUi, UnexpectedEvents) { dialog_test::Run(UnexpectedEvents); }

// Requests come only from the HTTP server of this phone: one that a proxy
// of another device brings is dropped unread; through a proxy of this
// device it is taken.
void OtherDevice() {
    Start();
    const std::vector<std::uint8_t> r = RequestBytes(6, 7, 8, "http://h/", "");
    // Hands the request straight to the application's message handler instead of posting it, as
    // the sender has to be a proxy with a chosen device. The proxy lives on the lambda's stack, so
    // the event must be handled before ooc_send returns.
    const auto inject = [&r](std::uint8_t device) {
        InUi([&r, device] {
            CLProxy proxy;
            CLProxy_Init(&proxy, &CLProxyAuto_Class, 0, HTTP_UI_SERVER_RESOURCE, 0, device);
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(r.size()));
            std::memcpy(m, r.data(), r.size());
            ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(&proxy), ooc_ptr(m), HTTP_UI_KEY_REQUEST);
        });
    };
    inject(static_cast<std::uint8_t>(ZN_DEV_OWN + 4));
    // A dropped request gives no sign to wait for, so the tasks are left to run before the checks
    // that nothing happened.
    Settle();
    EXPECT_EQ(+App()->mode, +HTTP_UI_IDLE);
    EXPECT_EQ(App()->queue, nullptr);
    EXPECT_EQ(App()->viewerDeleg, nullptr);
    inject(ZN_DEV_OWN);
    ASSERT_TRUE(ViewerShown());
    Key(kSoftKeyA);
    ASSERT_TRUE(Idle());
    // Exactly one answer: the request from the other device did not even get a refusal.
    EXPECT_EQ(g_answers, (std::vector<Answer>{Accepted(9, 7, 8)}));
}
TEST(HttpUi, OnlyFromThisPhone) { dialog_test::Run(OtherDevice); }

// The fuzz target's seeds replayed, each also cut short and with bytes
// changed: the reading keeps to the kept bytes, and each seed reads as its
// name says.
void ReplaySeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const auto& e : std::filesystem::directory_iterator(R740_HTTPUI_SEED_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        seeds.emplace_back(e.path().filename().string(),
                           std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    // A directory is listed in no fixed order; sorting makes each run go through the seeds in the
    // same one.
    std::sort(seeds.begin(), seeds.end());
    // Without this a missing or emptied set of seeds would let the loops below pass without
    // testing anything.
    ASSERT_GE(seeds.size(), 10u);
    // The values are the outcomes: 0 for read, 1 for dropped, 2 for refused. The seed without the
    // body flag is dropped, not refused: with byte 15 clear http_ui_request_size keeps just the
    // head, which ends before the type at byte 17.
    const std::map<std::string, std::uint8_t> expected = {
        {"credentials", 0}, {"confirm_redirect", 0}, {"confirm_options", 0}, {"type_4", 1},
        {"strings_past_payload", 2}, {"body_past_payload", 2}, {"no_body_flag", 1}, {"empty_strings", 0},
        {"latin1_text", 0}, {"short_head", 1}, {"longest_strings", 0}};
    for (const auto& [name, bytes] : seeds) {
        const auto it = expected.find(name);
        if (it != expected.end()) EXPECT_EQ(+http_ui_prompt_fuzz_one(bytes.data(), bytes.size()), +it->second) << name;
        // Every shorter length is tried, from 0 up to one byte less than the whole. The outcome is
        // ignored, as it depends on where the cut falls.
        for (std::size_t n = 0; n < bytes.size(); ++n) http_ui_prompt_fuzz_one(bytes.data(), n);
        std::vector<std::uint8_t> changed = bytes;
        for (std::size_t i = 0; i < changed.size(); i += 3) {
            // The changes add up: each round alters one more byte, three further on, and leaves
            // the earlier ones altered, so the last round reads a message with a third of its
            // bytes changed.
            changed[i] ^= 0xA5;
            http_ui_prompt_fuzz_one(changed.data(), changed.size());
        }
    }
    // A credentials request one byte short of its strings is refused.
    std::vector<std::uint8_t> r = RequestBytes(5, 1, 2, "abc", "de");
    // The strings end at 22 + 3 + 2 = 27 and the body starts at 16, so a body length of 11 just
    // holds them. One less puts the end at 26, and the same message is refused.
    r[19] = static_cast<std::uint8_t>(22 + 3 + 2 - 16);
    EXPECT_EQ(+http_ui_prompt_fuzz_one(r.data(), r.size()), 0);
    r[19] = static_cast<std::uint8_t>(r[19] - 1);
    EXPECT_EQ(+http_ui_prompt_fuzz_one(r.data(), r.size()), 2);
}
// Runs without the phone, since reading a request needs nothing but its bytes.
TEST(HttpUi, PromptRequestSeeds) { ReplaySeeds(); }

}  // namespace

}  // namespace http_ui_test
