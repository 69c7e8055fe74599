// The application services: each entry of the table checked as the events
// and requests it sends to recording phone objects, the input format's
// analysis and mask translation and the number cleaning as tables of
// cases, and the replay of the fuzz target's seeds.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "language_pack.h"
#include "rz_hed_loader.h"
#include "SimStatusCounters.h"
#include "rz_wml_scrproxy.h"
#include "rz_wae.h"
#include "browser_test_support.h"
#include "input_format_fuzz.h"
#include "hed_test_support.h"
#include "kmf_msg.h"
#include "phone_recorder.h"
#include "rz_browser_appservices.h"
#include "rz_hed_header.h"
#include "rz_mvc_ujxshell.h"
#include "root_test_support.h"
#include "rz_widgetif.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "text.h"
#include "wait_note_app.h"

namespace appservices_test {

namespace {

using bt::P;
using bt::S;
using bt::U;

// The tests pass only the address of this function, with a user word beside it. No check depends
// on its being called, so what it returns plays no part.
RZ_Word Callback(RZ_Word, RZ_Word, RZ_Word, RZ_Word) { return 1; }

// Each test runs against recorders and its own zeroed application state. The recorders keep the
// words of an event and leave what those words point to alone, so a test that receives a record or
// a copied text by address has to free it, or the leak check of the base class would count it.
class AppServices : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        bat::InstallRecorders();
        state_ = {};
        RZ_Browser_SetAppState(&state_);
    }
    // The shared pointers are taken back before the fixture, and with it state_, is destroyed. The
    // resource sender is reset after every test, though a single test sets it, so that no later
    // test can reach that recorder. The base comes last, once everything installed here is gone.
    void TearDown() override {
        RZ_Browser_SetAppState(nullptr);
        RZ_Browser_SetResourceSenderForTest(nullptr);
        bat::RemoveRecorders();
        bt::BrowserLeakTest::TearDown();
    }
    // The one event the widget interface got, its record freed after `check`.
    template <class Record, class Check>
    void TakeWidgetRecord(std::uint16_t id, std::uintptr_t kind, Check check) {
        // Reading the events does not remove them. A test that calls this helper more than once
        // must clear SentEvents() in between, or the count of one fails on the second call.
        const std::vector<bat::Sent> sent = bat::SentTo(RZ_BROWSER_OBJECT_WIDGET_IF);
        ASSERT_EQ(sent.size(), 1u) << bat::Describe(sent);
        EXPECT_EQ(sent[0].id, id);
        // The second word tells the receiver what the record asks for: the callers below expect 6
        // for alerts and confirmations, 5 for the prompt and 8 for the input box.
        EXPECT_EQ(sent[0].a2, kind);
        auto* record = reinterpret_cast<Record*>(sent[0].a1);
        // A failed ASSERT leaves only this helper and not the test that called it, so a loop over
        // cases goes on with its next case.
        ASSERT_NE(record, nullptr);
        check(record);
        // The two record types have separate delete functions taking different pointer types. The
        // constexpr branch compiles only the call that fits Record; an ordinary if would not
        // compile for either type.
        if constexpr (std::is_same_v<Record, RZWidgetIF_MessageRecord>)
            RZWidgetIF_MessageRecord_Delete(record);
        else
            RZWidgetIF_EditorRecord_Delete(record);
    }
    RZ_Browser_AppState_t state_{};
};

// ---- The table ----

TEST_F(AppServices, TableHoldsThirtySevenEntriesInIndexOrder) {
    // The structure is read as a flat array of pointers, so that the position of an entry is
    // checked and not just its name. This works only while each of the members up to index 36 is
    // one pointer wide with no padding between them.
    const auto* entries = reinterpret_cast<void* const*>(&RZ_Browser_AppServicesTable);
    // Only the first 18 places are filled in, and the loop below stops there. The null at 9 and 10
    // is a placeholder and not an expected value: the table does hold something at both.
    const void* expected[RZ_BROWSER_APPSERVICES_ENTRIES] = {
        reinterpret_cast<void*>(RZ_Browser_ShowAlert), reinterpret_cast<void*>(RZ_Browser_ShowConfirm),
        reinterpret_cast<void*>(RZ_Browser_ShowPrompt), reinterpret_cast<void*>(RZ_Browser_ShowErrorNote),
        reinterpret_cast<void*>(RZ_Browser_ShowHttpErrorNote), reinterpret_cast<void*>(RZ_Browser_WtaRequest0),
        reinterpret_cast<void*>(RZ_Browser_WtaRequest1), reinterpret_cast<void*>(RZ_Browser_WtaRequest2),
        reinterpret_cast<void*>(RZ_Browser_AddLocationHeaders), nullptr, nullptr,
        reinterpret_cast<void*>(RZ_Browser_ShowInputBox), reinterpret_cast<void*>(RZ_Browser_ShowSelectList),
        reinterpret_cast<void*>(RZ_Browser_ShowText), reinterpret_cast<void*>(RZ_Browser_OpenPictureViewer),
        reinterpret_cast<void*>(RZ_Browser_PictureViewerEvent), reinterpret_cast<void*>(RZ_Browser_LoadStarted),
        reinterpret_cast<void*>(RZ_Browser_LoadStopped)};
    for (std::size_t i = 0; i < 18; ++i) {
        if (i == 9 || i == 10) {
            EXPECT_NE(entries[i], nullptr) << i;  // an assertion, no effect
            continue;
        }
        EXPECT_EQ(entries[i], expected[i]) << "entry " << i;
    }
    // These twelve places must stay in the table although they are null. Dropping one would move
    // the soft key, telephony and focus entries that follow from index 30 on.
    for (std::size_t i = 18; i <= 29; ++i) EXPECT_EQ(entries[i], nullptr) << "event-log entry " << i;
    EXPECT_EQ(entries[30], reinterpret_cast<void*>(RZ_Browser_SetLeftSoftKey));
    EXPECT_EQ(entries[31], reinterpret_cast<void*>(RZ_Browser_SetRightSoftKey));
    EXPECT_EQ(entries[32], reinterpret_cast<void*>(RZ_Browser_CloseSelectList));
    EXPECT_EQ(entries[33], reinterpret_cast<void*>(RZ_Browser_MakeCall));
    EXPECT_EQ(entries[34], reinterpret_cast<void*>(RZ_Browser_AddPhonebookEntry));
    EXPECT_EQ(entries[35], reinterpret_cast<void*>(RZ_Browser_HasFocus));
    EXPECT_EQ(entries[36], reinterpret_cast<void*>(RZ_Browser_Close));
    // The WAE user agent's three parts begin at 3, 16 and 18.
    EXPECT_EQ(reinterpret_cast<void* const*>(&RZ_Browser_AppServicesTable.errorApi), entries + 3);
    // Comparing addresses inside the structure shows that each part starts at its index, so that a
    // pointer to the part can be handed out as a smaller table of its own.
    EXPECT_EQ(reinterpret_cast<void* const*>(&RZ_Browser_AppServicesTable.loadProgressApi), entries + 16);
    EXPECT_EQ(reinterpret_cast<void* const*>(&RZ_Browser_AppServicesTable.eventLogApi), entries + 18);
    EXPECT_EQ(RZ_Browser_AppServicesTable.engine, &RZ_Browser_EngineServices);
}

// ---- Dialogs ----

TEST_F(AppServices, AlertSendsAMessageRecordWithOkAndTheMessage) {
    // The text passed in is a temporary that is gone when the statement ends, while the record is
    // read afterwards. The message must therefore be a copy. The button text is compared as a
    // pointer, because a text id is passed on as it is and not resolved.
    EXPECT_EQ(RZ_Browser_ShowAlert(nullptr, P(U("Saved")), 77, Callback), RZ_STAT_SUCCESS);
    TakeWidgetRecord<RZWidgetIF_MessageRecord>(RZWIDGETIF_QUERY, 6, [](RZWidgetIF_MessageRecord* r) {
        EXPECT_EQ(r->firstText, TEXT_ID(2765));
        EXPECT_EQ(r->secondText, nullptr);
        EXPECT_EQ(S(r->message), "Saved");
    });
    // Without a callback.
    bat::SentEvents().clear();
    // The check is empty because only the event matters here, but the helper still has to run to
    // free the record.
    EXPECT_EQ(RZ_Browser_ShowAlert(nullptr, P(U("x")), 0, nullptr), RZ_STAT_SUCCESS);
    TakeWidgetRecord<RZWidgetIF_MessageRecord>(RZWIDGETIF_QUERY, 6, [](RZWidgetIF_MessageRecord*) {});
}

// A button text has three forms. Null stays null, which S() shows as "<null>"; an empty text is
// replaced by the text id for that button; any other text is copied. The last case mixes two
// forms, which shows that the buttons are treated separately.
TEST_F(AppServices, ConfirmGivesEmptyButtonTextsTheirTextIds) {
    struct Case {
        const char* first;   // null: not given
        const char* second;
        const RZ_Ucs2* wantFirst;  // a text id, or null for the copied text
        const RZ_Ucs2* wantSecond;
        const char* firstText;
        const char* secondText;
    };
    const Case cases[] = {
        {"", "", TEXT_ID(2765), TEXT_ID(2733), nullptr, nullptr},
        {"Yes", "No", nullptr, nullptr, "Yes", "No"},
        {nullptr, nullptr, nullptr, nullptr, "<null>", "<null>"},
        {"", "No", TEXT_ID(2765), nullptr, nullptr, "No"},
    };
    for (const Case& c : cases) {
        // The log has to be empty before each case, since TakeWidgetRecord expects exactly one
        // event.
        bat::SentEvents().clear();
        // P() yields a pointer into the string, so both texts need a name and must live until the
        // call returns.
        const std::u16string first = c.first ? U(c.first) : u"", second = c.second ? U(c.second) : u"";
        EXPECT_EQ(RZ_Browser_ShowConfirm(nullptr, P(U("Sure?")), c.first ? P(first) : nullptr,
                                         c.second ? P(second) : nullptr, 5, Callback),
                  RZ_STAT_SUCCESS);
        TakeWidgetRecord<RZWidgetIF_MessageRecord>(RZWIDGETIF_QUERY, 6, [&](RZWidgetIF_MessageRecord* r) {
            // With an expected id the pointers themselves are compared, as a text id is not the
            // address of readable text. Only the other forms are read through S().
            if (c.wantFirst)
                EXPECT_EQ(r->firstText, c.wantFirst);
            else
                EXPECT_EQ(S(r->firstText), c.firstText);
            if (c.wantSecond)
                EXPECT_EQ(r->secondText, c.wantSecond);
            else
                EXPECT_EQ(S(r->secondText), c.secondText);
            EXPECT_EQ(S(r->message), "Sure?");
        });
    }
}

TEST_F(AppServices, PromptAllowsTheDefaultsLengthButAtLeast64) {
    struct Case {
        std::size_t defaultLength;
        RZ_Uint16 maxLength;
    };
    // The lengths sit on both sides of the limit: 65 gives 65, 64 gives 64, and 3 or 0 is raised
    // to 64. A default text is thus never cut, and a short one leaves room for typing.
    for (const Case c : {Case{100, 100}, Case{64, 64}, Case{65, 65}, Case{3, 64}, Case{0, 64}}) {
        bat::SentEvents().clear();
        const std::u16string value(c.defaultLength, u'v');
        EXPECT_EQ(RZ_Browser_ShowPrompt(nullptr, P(U("Name")), P(value), 9, Callback), RZ_STAT_SUCCESS);
        TakeWidgetRecord<RZWidgetIF_EditorRecord>(RZWIDGETIF_EDITOR, 5, [&](RZWidgetIF_EditorRecord* r) {
            EXPECT_EQ(r->maxLength, c.maxLength) << c.defaultLength;
            EXPECT_EQ(S(r->title), "Name");
            EXPECT_EQ(r->flags, 1u);
            // The prompt's editor has kind 0, whereas the input box below has kind 1.
            EXPECT_EQ(r->kind, 0);
            EXPECT_EQ(r->mask, nullptr);
            EXPECT_EQ(S(r->buffer), bt::S(value));
            // The buffer holds one unit more than maxLength for the closing zero. For a default
            // text of 3 characters this reads unit 64, far behind the text, so the end of the
            // buffer has to be zeroed as well.
            EXPECT_EQ(r->buffer[c.maxLength], 0);
        });
    }
}

TEST_F(AppServices, ErrorNotesShowTheirTextOrNothing) {
    EXPECT_EQ(RZ_Browser_ShowErrorNote(nullptr, 11, 4, Callback), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Browser_ShowErrorNote(nullptr, 12, 0, nullptr), RZ_STAT_SUCCESS);
    // An HTTP status arrives with the top bit set, so 404 is passed as 0x80000194. The next call
    // shows that the address may be null.
    EXPECT_EQ(RZ_Browser_ShowHttpErrorNote(nullptr, 0x80000000u | 404, P(U("http://a/")), 0, nullptr),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Browser_ShowHttpErrorNote(nullptr, 0x80000000u | 500, nullptr, 0, nullptr), RZ_STAT_SUCCESS);
    // With the top bit alone there is no HTTP status left and no note is sent, yet the call
    // succeeds. That is why five calls give four events.
    EXPECT_EQ(RZ_Browser_ShowErrorNote(nullptr, 0x80000000u, 0, nullptr), RZ_STAT_SUCCESS);
    // The WAE texts: the general error for 11 and 12, none for "no error";
    // every HTTP status has the Java UI helpers' text (the missing page's
    // for 404, the server error's for 500).
    const std::vector<bat::Sent> sent = bat::SentTo(RZ_BROWSER_OBJECT_WIDGET_IF);
    ASSERT_EQ(sent.size(), 4u) << bat::Describe(sent);
    EXPECT_EQ(sent[0].id, RZWIDGETIF_NOTE);
    // The note event carries the text id directly in its first word and not a record, so there is
    // nothing to free here.
    EXPECT_EQ(sent[0].a1, reinterpret_cast<std::uintptr_t>(TEXT_ID(3096)));
    EXPECT_EQ(sent[0].a2, 1u);
    EXPECT_EQ(sent[1].a1, reinterpret_cast<std::uintptr_t>(TEXT_ID(3096)));
    EXPECT_EQ(sent[2].a1, reinterpret_cast<std::uintptr_t>(TEXT_ID(0x0C09)));
    EXPECT_EQ(sent[3].a1, reinterpret_cast<std::uintptr_t>(TEXT_ID(0x0C11)));
}

// The script errors' notes, in the English texts of the language pack: the
// notification of a function not in the unit, of a library function that
// does not exist, of a unit that cannot be verified or loaded, and a script
// that is not compiled, each its own text; the other statuses, those next
// to them among them, the WAE user agent's.
class ScriptErrorNotes : public AppServices {
protected:
    void SetUp() override {
        AppServices::SetUp();
        text_current_language = 35;
        text_records_use_for_test(nullptr, 0);
        const char* home = std::getenv("R740_HOME");
        // The directory is given with a closing slash. Without the environment variable the
        // property is an empty text.
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        // The pack and the texts already looked up are dropped after the properties are set. Texts
        // kept from an earlier test would otherwise be found without the pack named here being
        // read.
        ppm_unload_for_test();
        text_cache_reset_for_test();
        text_buffers_forget_for_test();
        // The text library keeps its buffers once made.
        text_get(TEXT_ID(3096), text_current_language);
        // The baseline is taken again once the lookup above has made the lasting buffers.
        // Otherwise their memory would look like a leak of the test.
        TakeBaseline();
    }
};

TEST_F(ScriptErrorNotes, EachScriptErrorHasItsOwnNote) {
    // The statuses lie close together on purpose: 138 stands between 137 and 139, and 136 and 142
    // stand just outside. Choosing the notes by a range from 137 to 141 instead of by exact value
    // would fail at 138.
    const struct {
        RZ_Uint32 status;
        const char* note;  // null: the WAE text id
        RZ_Uint16 id;
    } cases[] = {
        {140, "Script function not found", 0},
        {137, "Script library function not found", 0},
        {139, "Script cannot be verified", 0},
        {141, "Script could not be loaded", 0},
        {RZ_STAT_SCRIPT_NOT_COMPILED, "Script is not compiled", 0},
        {138, nullptr, 3096},
        {142, nullptr, 3088},
        {147, nullptr, 3096},
        {136, nullptr, 3096},
        {RZ_STAT_SCR_TERMINATED, nullptr, 3096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RZ_Browser_ShowErrorNote(nullptr, c.status, 0, nullptr), RZ_STAT_SUCCESS);
        const std::vector<bat::Sent> sent = bat::SentTo(RZ_BROWSER_OBJECT_WIDGET_IF);
        ASSERT_EQ(sent.size(), 1u) << c.status << ": " << bat::Describe(sent);
        EXPECT_EQ(sent[0].id, RZWIDGETIF_NOTE);
        EXPECT_EQ(sent[0].a2, 1u);
        const auto* text = reinterpret_cast<const RZ_Ucs2*>(sent[0].a1);
        if (c.note) {
            // The first word is either a text id or the address of real text. This must be settled
            // before S() reads it, since an id does not point to text.
            ASSERT_FALSE(text_is_id(text)) << c.status;
            EXPECT_EQ(S(text), c.note) << c.status;
        } else {
            EXPECT_EQ(text, TEXT_ID(c.id)) << c.status;
        }
        // The next case again expects a single event, so this one is removed.
        bat::SentEvents().clear();
    }
}

TEST_F(AppServices, TextAndSelectListGoToTheWidgetInterface) {
    const std::u16string text = U("Terms");
    // Unlike the dialogs, the viewer gets the caller's own pointer and no copy, as the comparison
    // of addresses shows. The caller has to keep the text alive for as long as the viewer uses it.
    EXPECT_EQ(RZ_Browser_ShowText(P(text), 3, Callback), RZ_STAT_SUCCESS);
    std::vector<bat::Sent> sent = bat::SentTo(RZ_BROWSER_OBJECT_WIDGET_IF);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, RZWIDGETIF_VIEWER);
    EXPECT_EQ(sent[0].a1, reinterpret_cast<std::uintptr_t>(text.c_str()));
    EXPECT_EQ(sent[0].a2, 9u);
    // A request without options shows nothing.
    EXPECT_EQ(RZ_Browser_ShowSelectList(nullptr, 8, Callback), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Browser_CloseSelectList(), RZ_STAT_SUCCESS);
    // Both calls succeeded, but the select list got one event only, the one for closing. The null
    // request sent it nothing.
    sent = bat::SentTo(RZ_BROWSER_OBJECT_SELECT_LIST);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0x9828);
}

// ---- WTA requests ----

std::vector<std::vector<std::uint8_t>> g_wta;
// The sender is a plain function pointer without user data, so its answer and its records are kept
// in globals. The test sets the answer and empties the list before its first request.
int g_wtaAnswer = 0;
void* g_wtaSender = nullptr;
int RecordWta(std::uint8_t resource, void* sender, std::uint8_t* msg) {
    EXPECT_EQ(resource, 0x88);
    g_wtaSender = sender;
    // The bytes are copied before the message is freed. A longer request is cut at 14 bytes, so
    // for "AB" the copy ends with the last letter and leaves out what follows.
    g_wta.emplace_back(msg, msg + 14);  // the shortest request's bytes
    // The sender owns the message whatever it answers. It is freed here even when the answer is 1
    // and the caller reports failure.
    CM_KMFMes_Free(msg);
    return g_wtaAnswer;
}

// The string list is packed in host byte order, like every field of the
// WTA messages.
TEST_F(AppServices, WtaRequestsCarryTheOperationAndAPackedStringList) {
    RZ_Browser_SetResourceSenderForTest(RecordWta);
    g_wta.clear();
    g_wtaAnswer = 0;
    EXPECT_EQ(RZ_Browser_WtaRequest0(P(U("AB"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Browser_WtaRequest2(P(U("1")), P(U(""))), RZ_STAT_SUCCESS);
    // Any answer was 0 until now. With 1 the request still reaches the sender, hence three
    // records, but the service turns the answer into a failure.
    g_wtaAnswer = 1;
    EXPECT_EQ(RZ_Browser_WtaRequest1(P(U("x"))), RZ_STAT_FAILURE);
    ASSERT_EQ(g_wta.size(), 3u);
    EXPECT_EQ(g_wtaSender, bat::RecorderOf(RZ_BROWSER_OBJECT_APPLICATION));
    using B = std::vector<std::uint8_t>;
    // The expected bytes are those of a little-endian host: 'A' is followed by its zero high byte.
    EXPECT_EQ(g_wta[0], (B{0, 5, 0, 2, 0, 0, 0, 0, 1, 0, 'A', 0, 'B', 0}));
    EXPECT_EQ(g_wta[1], (B{0, 5, 0, 2, 2, 0, 0, 0, 2, 0, '1', 0, 0, 0}));
    // The byte at index 4 tells the requests apart: 0 for WtaRequest0, 2 for WtaRequest2 and 1 for
    // WtaRequest1.
    EXPECT_EQ(g_wta[2][4], 1);
}

// ---- Location headers ----

std::vector<std::string> g_fields;
RZ_Status_t RecordField(RZ_HED_Header_t*, RZ_Uint32 token, const char* block) {
    // A block is two zero-terminated texts one behind the other, the name and then the value. The
    // value therefore starts one character after the end of the name.
    const std::size_t name = std::strlen(block);
    g_fields.push_back(std::to_string(token) + " " + block + "=" + (block + name + 1));
    return RZ_STAT_FAILURE;  // not looked at
}

TEST_F(AppServices, LocationHeadersAreFourBlocksOfNameAndValue) {
    RZ_HED_Header_Class_t headerClass = RZ_HED_Header_Class;
    // The copied class names the original as its superclass, so the header still counts as a
    // descendant of the real header class while its addField goes to the recorder.
    headerClass.dynamic.base.core.superclass = &RZ_HED_Header_Class.dynamic.base.core;
    headerClass.addField = RecordField;
    RZ_HED_Header_t header{{RZ_Class(&headerClass)}};
    g_fields.clear();
    // The value with U+0141 comes out as "PAN": the texts are narrowed by keeping the low byte of
    // each unit, and 0x0141 leaves 0x41, the letter A. The recorder answers each field with a
    // failure and the service still reports success.
    EXPECT_EQ(RZ_Browser_AddLocationHeaders(nullptr, nullptr, P(U("LL-1")), P(u"P\u0141N"), &header.core),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(g_fields, (std::vector<std::string>{"65281 X-VELTO-WAP-LOC-LOCATIONINFO-METHOD=GSM",
                                                  "65281 X-VELTO-WAP-LOC-LL-FORMAT=LL-1",
                                                  "65281 X-VELTO-WAP-LOC-PN_FORMAT=PAN",
                                                  "65281 X-VELTO-WAP-LOC-GSM-INFORMATION=FAKEGSMINFOFAKEGSMINFO"}));
}

// ---- Form input ----

struct InputCase {
    const char* format;   // null: none
    const char* emptyOk;  // null: none
    bool password, numeric;
    RZ_Uint16 maxLength;
    // The sum of 16 for required, 2 for a password, 32 for upper case and one mode out of 1, 4 and
    // 8. The cases write the parts out, so a wrong flag can be read from the difference.
    std::uint32_t flags;
    // A format without a star allows as many characters as it has positions, so "2A3a" gives 2 + 3
    // = 5 although 9 were offered. With a star the length given by the request stays.
    RZ_Uint16 wantLength;
    std::u16string mask;  // empty: none
};

TEST_F(AppServices, InputBoxFlagsLengthsAndMasks) {
    // In a mask each format letter becomes one symbol, written as often as its repeat digit says,
    // while a star and a backslash have symbols of their own. An escaped character follows its
    // symbol unchanged. The unknown letter Q gets the same symbol as M. Without an empty-ok text,
    // a format that begins with a star is not required, but "Xx*n" is, as it demands two
    // characters before the star.
    const InputCase cases[] = {
        // The digit 3 and N: three positions, mode 8, required.
        {"3N", nullptr, false, false, 20, 16 + 8, 3, u"\uF6F2\uF6F2\uF6F2"},
        // "*M" with a password: password and mode 1, upper case, the given length.
        {"*M", nullptr, true, false, 20, 2 + 1 + 32, 20, u""},
        {"*m", nullptr, false, false, 20, 1, 20, u""},
        // No format: "*M", or "*m" for a password.
        {nullptr, nullptr, false, false, 12, 1 + 32, 12, u""},
        {"", nullptr, true, false, 12, 2 + 1, 12, u""},
        // Numeric formats and the numeric flag.
        {"NNN", nullptr, false, false, 9, 16 + 8, 3, u"\uF6F2\uF6F2\uF6F2"},
        {"*N", nullptr, true, false, 9, 2 + 4, 9, u""},
        {"*M", nullptr, false, true, 9, 8, 9, u"\uF6F7\uF6F5"},
        // One letter case throughout: "MMM" upper, "2m" lower.
        {"MMM", nullptr, false, false, 9, 16 + 1 + 32, 3, u""},
        {"2m", nullptr, false, false, 9, 16 + 1, 2, u""},
        // Mixed: a mask; escapes count nothing, a backslash at the end ends it.
        {"2A3a", nullptr, false, false, 9, 16 + 8, 5, u"\uF6F0\uF6F0\uF6F1\uF6F1\uF6F1"},
        {"\\(NNN\\)", nullptr, false, false, 40, 16 + 8, 3, u"\uF6F8(\uF6F2\uF6F2\uF6F2\uF6F8)"},
        {"AA\\", nullptr, false, false, 9, 16 + 8, 2, u"\uF6F0\uF6F0"},
        {"3Q", nullptr, false, false, 9, 16 + 8, 3, u"\uF6F5\uF6F5\uF6F5"},
        {"Xx*n", nullptr, false, false, 9, 16 + 8, 9, u"\uF6F3\uF6F4\uF6F7\uF6F9"},
        // The empty-ok text decides "required": "false" only.
        {"*x", "false", false, false, 9, 16 + 8, 9, u"\uF6F7\uF6F4"},
        {"NNN", "true", false, false, 9, 8, 3, u"\uF6F2\uF6F2\uF6F2"},
        {"*x\\a", nullptr, false, false, 9, 8, 9, u"\uF6F7\uF6F4\uF6F8a"},
    };
    for (const InputCase& c : cases) {
        // The checks run inside a shared lambda, so a failure names the same line for each case.
        // The trace adds the format that was being tried.
        SCOPED_TRACE(c.format ? c.format : "(none)");
        bat::SentEvents().clear();
        // The request holds bare pointers, so these strings must stay alive until ShowInputBox has
        // returned.
        const std::u16string format = c.format ? U(c.format) : u"", emptyOk = c.emptyOk ? U(c.emptyOk) : u"";
        const std::u16string title = U("Code"), value = U("ab");
        RZ_FBox_EditorRequest_t q{};
        q.title = P(title);
        // Null and an empty format are separate inputs, and the table has both. Each falls back to
        // the default format.
        q.format = c.format ? P(format) : nullptr;
        q.emptyOk = c.emptyOk ? P(emptyOk) : nullptr;
        q.password = c.password;
        q.numeric = c.numeric;
        q.maxChars = c.maxLength;
        q.text = P(value);
        EXPECT_EQ(RZ_Browser_ShowInputBox(&q, 6, Callback), RZ_STAT_SUCCESS);
        TakeWidgetRecord<RZWidgetIF_EditorRecord>(RZWIDGETIF_EDITOR, 8, [&](RZWidgetIF_EditorRecord* r) {
            EXPECT_EQ(r->flags, c.flags);
            EXPECT_EQ(r->maxLength, c.wantLength);
            EXPECT_EQ(r->kind, 1);
            EXPECT_EQ(S(r->title), "Code");
            EXPECT_EQ(S(r->buffer), c.wantLength >= 2 ? "ab" : "");
            // An empty mask in the table means that the record must hold a null pointer and not an
            // empty text.
            if (c.mask.empty())
                EXPECT_EQ(r->mask, nullptr);
            else
                EXPECT_EQ(S(r->mask), S(c.mask));
        });
    }
}

TEST_F(AppServices, MaskTranslationReportsTheRepeatDigit) {
    // The start value differs from both expected results, so a count that was never written would
    // show.
    std::uint32_t count = 99;
    RZ_Ucs2* mask = RZ_Browser_TranslateMask(P(U("a4N-")), &count);
    // The letter a gives one symbol, 4N gives four, and the hyphen is no format letter and is
    // copied. The count is the repeat digit 4 and not the five positions of the whole mask.
    EXPECT_EQ(S(mask), S(u"\uF6F1\uF6F2\uF6F2\uF6F2\uF6F2-"));
    EXPECT_EQ(count, 4u);
    RZ_Mem_Free(mask);
    mask = RZ_Browser_TranslateMask(P(U("9")), &count);
    EXPECT_EQ(S(mask), "9");  // a digit without letter is copied
    // The count is written again on each call: it held 4 from the call before and must now be 0,
    // as no letter was repeated.
    EXPECT_EQ(count, 0u);
    RZ_Mem_Free(mask);
}

// ---- Telephony ----

RZ_Ucs2* Heap(const std::string& utf8) {
    const std::u16string s = U(utf8);
    // The number services take over the text they are given, so it has to be a heap copy and
    // cannot be a pointer into a local string.
    return RZ_Str_Strdup(P(s));
}

// Spaces, brackets, hyphens, dots, tabs and line ends are dropped, a comma becomes p and a slash
// becomes w. In "1,,,,2" the first comma writes a p and swallows the next two, and the fourth
// writes another p.
TEST_F(AppServices, NumberCleaning) {
    struct Case {
        const char* number;
        const char* cleaned;
    };
    const Case cases[] = {
        {"+1 (555) 123-45.67,,9/1", "+15551234567p9w1"},
        {"1,2", "1p2"},
        {"1,,,2", "1p2"},    // up to two further commas are swallowed
        {"1,,,,2", "1pp2"},  // one more starts a new pause
        {"\t12\r\n", "12"},
        {"*#21#", "*#21#"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The input is given away with the call, so only the result is freed here.
        RZ_Ucs2* cleaned = RZ_Browser_CleanNumber(Heap(c.number));
        EXPECT_EQ(S(cleaned), c.cleaned) << c.number;
        RZ_Mem_Free(cleaned);
    }
    EXPECT_EQ(RZ_Browser_CleanNumber(nullptr), nullptr);
}

TEST_F(AppServices, CallsAndPhonebookEntriesGoCleanedToTheCallExtensions) {
    EXPECT_EQ(RZ_Browser_MakeCall(Heap("(0) 12-34")), RZ_STAT_SUCCESS);
    const std::u16string name = U("Ann"), extra = U("a@b");
    EXPECT_EQ(RZ_Browser_AddPhonebookEntry(Heap("5 6,7"), P(name), P(extra)), RZ_STAT_SUCCESS);
    // A null number is refused before anything is sent, which is why the count below stays at two.
    EXPECT_EQ(RZ_Browser_MakeCall(nullptr), RZ_STAT_FAILURE);
    const std::vector<bat::Sent> sent = bat::SentTo(0x64);  // the call, mail and phonebook extensions
    ASSERT_EQ(sent.size(), 2u) << bat::Describe(sent);
    EXPECT_EQ(sent[0].id, 0x43E2);
    EXPECT_EQ(S(reinterpret_cast<const RZ_Ucs2*>(sent[0].a1)), "01234");
    EXPECT_EQ(sent[1].id, 0x43E0);
    // Name and extra text go as copies: the extensions take all three over.
    EXPECT_NE(sent[1].a1, reinterpret_cast<std::uintptr_t>(name.c_str()));
    EXPECT_EQ(S(reinterpret_cast<const RZ_Ucs2*>(sent[1].a1)), "Ann");
    // The number is the first argument of the service but travels in the second word, after the
    // name.
    EXPECT_EQ(S(reinterpret_cast<const RZ_Ucs2*>(sent[1].a2)), "56p7");
    EXPECT_NE(sent[1].a3, reinterpret_cast<std::uintptr_t>(extra.c_str()));
    EXPECT_EQ(S(reinterpret_cast<const RZ_Ucs2*>(sent[1].a3)), "a@b");
    // The recorder stands for the extensions.
    RZ_Mem_Free(reinterpret_cast<void*>(sent[0].a1));
    RZ_Mem_Free(reinterpret_cast<void*>(sent[1].a1));
    RZ_Mem_Free(reinterpret_cast<void*>(sent[1].a2));
    RZ_Mem_Free(reinterpret_cast<void*>(sent[1].a3));
}

// ---- Images, load progress, soft keys, state ----

TEST_F(AppServices, PictureViewerGetsTheRequestTwiceAndValues) {
    int request = 0;
    RZ_Browser_OpenPictureViewer(&request);
    RZ_Browser_PictureViewerEvent(3);
    const std::vector<bat::Sent> sent = bat::SentTo(0x66);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 0x7220);
    EXPECT_EQ(sent[0].a1, reinterpret_cast<std::uintptr_t>(&request));
    // One event carries the address of the request in both of its words. The request is not read
    // here, so an int can stand in for it.
    EXPECT_EQ(sent[0].a2, reinterpret_cast<std::uintptr_t>(&request));
    EXPECT_EQ(sent[1].id, 0x7237);
    EXPECT_EQ(sent[1].a1, 3u);
}

TEST_F(AppServices, NestedLoadsShowTheWaitNoteOnceAndHideItAtTheLastStop) {
    const auto app = reinterpret_cast<std::uintptr_t>(bat::RecorderOf(RZ_BROWSER_OBJECT_APPLICATION));
    // A navigation of the host, handed on while the first load starts, is
    // carried out at the last stop.
    SimStatusCountersResetForTest();
    SimHostNavigationsFollow();
    SimHostNavigationHanded();
    RZ_Browser_LoadStarted(nullptr, nullptr);
    // The navigation is taken after the first start and before the second, so it belongs to the
    // outer load. The inner stop must not count as its end.
    SimHostNavigationTaken();
    RZ_Browser_LoadStarted(nullptr, nullptr);
    EXPECT_EQ(state_.loadDepth, 2);
    RZ_Browser_LoadStopped(nullptr, nullptr);
    // Two starts and one stop have sent a single event. The second start shows no further note,
    // and the stop at depth 2 hides none.
    EXPECT_TRUE(bat::SentTo(WAIT_NOTE_APP_OBJECT).size() == 1);
    EXPECT_FALSE(SimHostNavigationsCarriedOut(0));
    RZ_Browser_LoadStopped(nullptr, nullptr);
    EXPECT_TRUE(SimHostNavigationsCarriedOut(0));
    // The navigation counters are cleared before the surplus stop, so what follows concerns only
    // the depth and the wait note.
    SimStatusCountersResetForTest();
    RZ_Browser_LoadStopped(nullptr, nullptr);  // one stop too many changes nothing
    // The depth stays at 0 and does not go to -1. A negative depth would make the next load miss
    // the step from 0 to 1 at which the note is shown.
    EXPECT_EQ(state_.loadDepth, 0);
    // With a page already on show the next load has to use the page load panel in place of the
    // first load panel.
    state_.pageShown = 1;
    RZ_Browser_LoadStarted(nullptr, nullptr);
    const std::vector<bat::Sent> sent = bat::SentTo(WAIT_NOTE_APP_OBJECT);
    // The events are show, hide and show. A fourth would mean that the surplus stop had sent a
    // hide of its own.
    ASSERT_EQ(sent.size(), 3u) << bat::Describe(sent);
    EXPECT_EQ(sent[0].id, WAIT_NOTE_SHOW);
    EXPECT_EQ(sent[0].a1, app);
    EXPECT_EQ(sent[0].a2, reinterpret_cast<std::uintptr_t>(&WML_WaitNote_FirstLoadPanel));
    EXPECT_EQ(sent[1].id, WAIT_NOTE_HIDE);
    EXPECT_EQ(sent[2].id, WAIT_NOTE_SHOW);
    EXPECT_EQ(sent[2].a2, reinterpret_cast<std::uintptr_t>(&WML_WaitNote_PageLoadPanel));
}

TEST_F(AppServices, SoftKeysAreBrowserPanelCommandsWithTheirTexts) {
    for (RZ_Word kind = 0; kind <= 4; ++kind) {
        // The left key is set before the right one for each kind, so kind k gives the events 2k
        // and 2k + 1 below.
        RZ_Browser_SetLeftSoftKey(kind);
        RZ_Browser_SetRightSoftKey(kind);
    }
    const std::vector<bat::Sent> sent = bat::SentTo(RZ_BROWSER_OBJECT_PANEL);
    ASSERT_EQ(sent.size(), 10u);
    const std::uint16_t ids[] = {2765, 2734, 2768, 2731};
    for (std::size_t k = 0; k < 5; ++k) {
        // Kind 4 has no text id. The command is still sent, with a null text.
        const std::uintptr_t text = k < 4 ? reinterpret_cast<std::uintptr_t>(TEXT_ID(ids[k])) : 0;
        EXPECT_EQ(sent[2 * k].id, 0x7225);
        EXPECT_EQ(sent[2 * k].a1, 0x8468u);
        EXPECT_EQ(sent[2 * k].a2, text) << k;
        EXPECT_EQ(sent[2 * k + 1].a1, 0x8469u);
        EXPECT_EQ(sent[2 * k + 1].a2, text) << k;
    }
}

TEST_F(AppServices, FocusAndClose) {
    EXPECT_EQ(RZ_Browser_HasFocus(), 0u);
    state_.focused = 1;
    EXPECT_EQ(RZ_Browser_HasFocus(), 1u);
    // Closing tells both the application and the menu stored in the state, so the menu has to be
    // set before the call.
    state_.menu = bat::MenuRecorder();
    EXPECT_EQ(RZ_Browser_Close(7), RZ_STAT_SUCCESS);
    const std::vector<bat::Sent> app = bat::SentTo(RZ_BROWSER_OBJECT_APPLICATION);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].id, 0x4215);
    // The events of the menu recorder are listed under object 0, apart from those of the
    // application.
    const std::vector<bat::Sent> menu = bat::SentTo(0);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].id, 0x9850);
}

// ---- The fuzz target's seeds ----

std::vector<std::string> Seeds() {
    std::vector<std::string> out;
    DIR* dir = ::opendir(R740_BROWSER_APP_SEED_DIR);
    // A directory that cannot be opened gives an empty list, which the test below turns into a
    // failure through its minimum count.
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream file(std::string(R740_BROWSER_APP_SEED_DIR) + "/" + name, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ::closedir(dir);
    return out;
}

// A compiled script's proxy is given the phone's table itself as the dialog
// table, and its entries from index 5 (WTA requests), 35 (state) and 3 (the
// error note).
TEST_F(AppServices, AScriptProxyGetsTheTableAndItsWtaStateAndErrorEntries) {
    RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0);  // the contexts' table, made on first use, stays
    // The baseline is taken anew because the table of contexts was made just now and stays after
    // the test.
    TakeBaseline();
    RZ_Wae_Context_t wae{};
    // The script proxy registers itself in this context, so it must be in place before the content
    // handler is made. It is a local object and is taken out again at the end, before it goes out
    // of scope.
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, &wae);
    RZ_HED_DocumentRoot_t* root = hr::NewRoot();
    ASSERT_NE(root, nullptr);
    // The root is given only the engine services. The checks below show that the proxy
    // nevertheless ends up with pointers into the whole table.
    root->appServices = &RZ_Browser_EngineServices;
    RZ_Text_Abstract_t* url = ht::NewText("http://example.test/s.wmlsc");
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 7, 0);
    // The request no longer needs the caller's hold on the address text, which is released before
    // the script is made from the request.
    RZ_Object_Delete(url);
    RZ_WmlScript_ContentHandler_t* script = RZ_WmlScript_ContentHandler_New(&root->super, request);
    ASSERT_NE(script, nullptr);
    const RZ_ScrProxy_t* proxy = script->scriptProxy;
    // The proxy's tables have types of their own, so the addresses are compared as plain pointers.
    // Equal addresses show that it uses parts of the one table and no copies.
    EXPECT_EQ(static_cast<const void*>(proxy->scrDlgApi), &RZ_Browser_AppServicesTable);
    EXPECT_EQ(static_cast<const void*>(proxy->scrWtaiApi), &RZ_Browser_AppServicesTable.wtaRequest0);
    EXPECT_EQ(static_cast<const void*>(proxy->scrAppApi), &RZ_Browser_AppServicesTable.hasFocus);
    EXPECT_EQ(static_cast<const void*>(proxy->scrErrorFn), &RZ_Browser_AppServicesTable.errorApi);
    // The entries the proxy calls are the table's own.
    EXPECT_EQ(proxy->scrWtaiApi->locationInfo, RZ_Browser_AddLocationHeaders);
    EXPECT_EQ(proxy->scrAppApi->continueCheck, RZ_Browser_HasFocus);
    EXPECT_EQ(proxy->scrErrorFn->notify, RZ_Browser_ShowErrorNote);
    EXPECT_EQ(proxy->scrDlgApi->dlgConfirm, RZ_Browser_ShowConfirm);
    EXPECT_EQ(wae.scrProxy, proxy);
    // The script goes first, while the request and the root it was made from still exist. Deleting
    // it also has to clear the proxy from the context, or the context would keep a dangling
    // pointer.
    RZ_Object_Delete(script);
    EXPECT_EQ(wae.scrProxy, nullptr);
    RZ_Object_Delete(request);
    RZ_Object_Delete(root);
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
}

TEST_F(AppServices, FuzzSeedsWholeCutShortAndFlipped) {
    const std::vector<std::string> seeds = Seeds();
    // Without this minimum the loops would run over nothing and the test would pass.
    ASSERT_GE(seeds.size(), 8u);
    for (const std::string& seed : seeds) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(seed.data());
        // The cut runs from 0 up to the full size, so the empty input and the whole seed are both
        // tried. A seed of 10 bytes gives 11 calls here and 10 more with a changed byte.
        for (std::size_t cut = 0; cut <= seed.size(); ++cut) input_format_fuzz_one(bytes, cut);
        for (std::size_t at = 0; at < seed.size(); ++at) {
            // Each round starts from a fresh copy, so exactly one byte differs from the seed. The
            // pattern flips four bits: the digit '3', 0x33, becomes 0x96.
            std::string flipped = seed;
            flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
            input_format_fuzz_one(reinterpret_cast<const std::uint8_t*>(flipped.data()), flipped.size());
        }
    }
}

}  // namespace

}  // namespace appservices_test
