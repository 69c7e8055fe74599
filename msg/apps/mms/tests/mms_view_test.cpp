// The MMS viewer on the running UI task with the real panel server, options
// list, note service and send delegate, driven by the user's keys; messages
// made with the MMS message functions; media parts go to the real media
// player, driven by keys in its panel and its options list (the media
// objects its panel makes are the factory's of this build). The details,
// delete, compose and file save dialogs give none here (the viewer is given
// creates that make none): the pages show no header texts, and their
// options return to the header screen at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RipApp.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "mms_header_fields.h"
#include "mms_message_interface.h"
#include "mms_part.h"
#include "mms_player_probe.h"
#include "mms_send_deleg.h"
#include "mms_view_deleg.h"
#include "note_app.h"
#include "opt_app.h"
#include "ram_source.h"
#include "text.h"
#include "ui_services.h"
#include "wgt_core.h"
#include "wgt_text.h"

namespace mms_view_cases {

using namespace dialog_test;
using namespace mms_player_probe;
using V = mms_view_delegApplication;

constexpr std::uint16_t kLeftKey = 0xE003, kRightKey = 0xE004, kEndKey = 0xE002;
constexpr std::uint16_t kDownKey = 0xE008, kPreviousKey = 0xE00D, kNextKey = 0xE00E;
// The player panel's end key (its exit 2).
constexpr std::uint16_t kPlayerEndKey = 0xE006;
std::u16string Text(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }
const ucs2_char* W(const char16_t* t) { return reinterpret_cast<const ucs2_char*>(t); }

// ---- Messages ----

MmsPart* NewPart(const char* main, const char* sub, const std::string& body, const char16_t* name = nullptr) {
    auto* part = new MmsPart;
    auto* type = new MmsContentTypeField;
    EXPECT_TRUE(type->SetType(main));
    EXPECT_TRUE(type->SetSubtype(sub, true));
    if (std::string(main) == "text") EXPECT_TRUE(type->Params().Set("charset", "utf-8", true, true));
    EXPECT_TRUE(part->SetContentType(type));
    if (name) EXPECT_TRUE(mms_part_name_set(part, W(name)));
    EXPECT_TRUE(part->SetBody(reinterpret_cast<const std::uint8_t*>(body.data()),
                              static_cast<std::uint32_t>(body.size()), MMS_BODY_COPY));
    return part;
}

struct PartDesc {
    const char* main;
    const char* sub;
    std::string body;
    const char16_t* name;
};

MmsMessage* g_message = nullptr;

void MakeMessage(const std::vector<PartDesc>& parts) {
    InUi([&] {
        g_message = mms_msg_new();
        ASSERT_NE(g_message, nullptr);
        for (const PartDesc& p : parts)
            ASSERT_NE(mms_msg_part_add(g_message, NewPart(p.main, p.sub, p.body, p.name), -1), 0u);
    });
}

void DropMessage() {
    InUi([] {
        if (g_message) mms_msg_delete(g_message);
    });
    g_message = nullptr;
}

const std::vector<PartDesc> kTextOnly = {{"text", "plain", "Hello there", nullptr}};
const std::string kImageBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "picture bytes";

// ---- The viewer ----

V* g_viewer = nullptr;
MmsViewStart g_start;

bool Freed() { return mms_view_live() == 0; }

V* StartViewer(std::uint32_t folder_kind, MmsMessage* message) {
    ClearResults();
    g_start = MmsViewStart{nullptr, message, folder_kind};
    InUi([] {
        g_viewer = static_cast<V*>(mms_view_delegApplication_create(0, Caller()));
        ASSERT_NE(g_viewer, nullptr);
        ooc_send1(g_viewer, MMS_VIEW_START, ooc_ptr(&g_start));
    });
    return g_viewer;
}

bool PanelUp() {
    return !Freed() && g_viewer->g.state == MMS_VIEW_PANEL && g_viewer->g.panel_state == SM_PANEL_OPEN_RELEASABLE &&
           PanelOf(g_viewer) != nullptr;
}
// Where the viewer is, for a failure's report.
std::string Where() {
    if (Freed()) return "viewer freed";
    char b[240];
    auto* list = static_cast<opt_delegApplication*>(g_viewer->options);
    std::snprintf(b, sizeof b, "state %u panel state %u owner %u panel %p page kind %u list %p (%d) chosen %u",
                  g_viewer->g.state, g_viewer->g.panel_state, g_viewer->g.panel_owner, PanelOf(g_viewer),
                  g_viewer->page.kind, static_cast<void*>(list), list ? list->frame.panel_state : -1,
                  g_viewer->option_chosen);
    return b;
}

bool OptionsUp() {
    if (Freed() || g_viewer->g.state != MMS_VIEW_OPTIONS || !g_viewer->options) return false;
    auto* list = static_cast<opt_delegApplication*>(g_viewer->options);
    return list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->work;
}

// What the panel's text zone shows.
std::u16string Shown() {
    std::u16string s;
    InUi([&] {
        auto* w = static_cast<TextWidget*>(ChildOf(g_viewer, MMS_VIEW_CHILD_TEXT));
        s = w ? Str(w->text) : u"(no panel)";
    });
    return s;
}

// The codes of the options list built last, from the viewer's entry 0.
std::vector<unsigned> ViewerCodes() {
    std::vector<unsigned> codes;
    InUi([&] {
        const unsigned count = g_viewer->options_block ? g_viewer->options_block->count : 0;
        for (unsigned i = 0; i < count; ++i) codes.push_back(mms_view_option_codes()[i + MMS_VIEW_OPTIONS_AT]);
    });
    return codes;
}

// The final results: {0x8903 code, 0x8906} or what came.
std::vector<std::uint16_t> Reports() {
    std::vector<std::uint16_t> e;
    for (const Result& r : Results())
        if (r.event >= MMS_VIEW_CONTINUE && r.event <= MMS_VIEW_ENDED) e.push_back(r.event);
    return e;
}
OocWord ResultCode() {
    for (const Result& r : Results())
        if (r.event == MMS_VIEW_RESULT || r.event == MMS_VIEW_REQUEST) return r.a1;
    return 0xFFFF;
}

// Opens the options list by its key and chooses entry `index` (-1: back,
// -2: End).
void ChooseOption(int index) {
    ASSERT_TRUE(SettleUntil(OptionsUp));
    if (index == -1) return Key(kRightKey);
    if (index == -2) return Key(kEndKey);
    for (int i = 0; i < index; ++i) Key(kDownKey);
    Key(kLeftKey);
}

// The viewer's timer for `purpose` has started; its expiry is sent.
void FireTimer(std::uint8_t purpose) {
    ASSERT_TRUE(SettleUntil([&] { return !Freed() && g_viewer->g.timer_purpose == purpose; }));
    InUi([] { ooc_send2(g_viewer, CM_TIMER_EXPIRY, g_viewer->g.timer, 1); });
}

// A UI-service message of the panel server with payload bytes 3 and 19.
void UiService(std::uint8_t byte3, std::uint8_t byte19, std::uint32_t length = 52) {
    InUi([&] {
        auto* payload = static_cast<std::uint8_t*>(CM_KMFMes_Alloc(length));
        std::memset(payload, 0, length);
        payload[1] = 0x54;
        if (length > 3) payload[3] = byte3;
        if (length > 19) payload[19] = byte19;
        ooc_send(g_viewer, CL_MESSAGE_IN, 0, ooc_ptr(payload), MMS_VIEW_UI_SERVICE_KEY);
    });
}

// ---- Cases ----

// Each folder kind offers its options in its order; back from the list
// shows the page again, back from the page reports 3 from folder kind 1
// and 5 from every other.
void OptionsByFolderKind() {
    const std::vector<std::vector<unsigned>> expected = {
        {3, 111, 13, 14, 5},  // 1
        {3, 111, 13, 14, 5},  // 2
        {3, 8, 9, 16, 5},     // 3
        {18},                 // 4
        {8, 9},               // 5
        {2, 4, 5},            // 6
        {3, 5},               // 7
        {8, 9, 3, 5},         // 8
        {17, 8, 9, 3, 5},     // 9
        {3, 8, 9, 5},         // 10
    };
    MakeMessage(kTextOnly);
    for (std::uint32_t kind = 1; kind <= 10; ++kind) {
        StartViewer(kind, g_message);
        ASSERT_TRUE(SettleUntil(PanelUp)) << "kind " << kind << ": " << Where();
        EXPECT_EQ(Shown(), u"Hello there");
        Key(kLeftKey);
        ASSERT_TRUE(SettleUntil(OptionsUp)) << "kind " << kind;
        EXPECT_EQ(ViewerCodes(), expected[kind - 1]) << "kind " << kind;
        ChooseOption(-1);
        ASSERT_TRUE(SettleUntil(PanelUp)) << "kind " << kind << ": " << Where();
        EXPECT_TRUE(Reports().empty());
        Key(kRightKey);
        ASSERT_TRUE(SettleUntil(Freed)) << "kind " << kind;
        EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{MMS_VIEW_RESULT, MMS_VIEW_ENDED})) << "kind " << kind;
        EXPECT_EQ(ResultCode(), kind == 1 ? MMS_VIEW_BACK_NEW : MMS_VIEW_BACK) << "kind " << kind;
    }
    // End on the page exits.
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PanelUp));
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT);
    DropMessage();
}

// Folder kind 9 offers option 17 first; once used it comes back only after
// its send failed (result 3). The send delegate is dismissed and its
// result given by the case.
void SendAgainOnlyAfterAFailure() {
    MakeMessage(kTextOnly);
    StartViewer(9, g_message);
    ASSERT_TRUE(SettleUntil(PanelUp));
    const OocWord results[] = {MMS_SEND_FAILED, MMS_SEND_SENT};
    const std::vector<unsigned> after[] = {{17, 8, 9, 3, 5}, {8, 9, 3, 5}};
    for (int round = 0; round < 2; ++round) {
        Key(kLeftKey);
        ASSERT_TRUE(SettleUntil(OptionsUp));
        ASSERT_EQ(ViewerCodes().front(), 17u) << round;
        ChooseOption(0);
        ASSERT_TRUE(SettleUntil([] { return g_viewer->g.state == MMS_VIEW_SENDING && g_viewer->send; }));
        InUi([] {
            EXPECT_EQ(g_viewer->send_block->kind, MMS_SEND_KIND_RESEND);
            EXPECT_EQ(g_viewer->send_block->message, g_message);
            void* send = g_viewer->send;
            ooc_send0(send, GEN_APP_TERMINATE);
        });
        InUi([&] { ooc_send1(g_viewer, MMS_SEND_DELEG_RESULT, results[round]); });
        // A text page: the list opens again by itself after the header screen.
        ASSERT_TRUE(SettleUntil(OptionsUp)) << round;
        EXPECT_EQ(ViewerCodes(), after[round]) << round;
        ChooseOption(-1);
        ASSERT_TRUE(SettleUntil(PanelUp));
    }
    Key(kRightKey);
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_BACK);
    ASSERT_TRUE(SettleUntil([] { return GenApp_LiveCount() == 0; }));
    DropMessage();
}

// Text, SMIL and text: the SMIL page is skipped both ways; after the last
// page (two header pages, empty here) the first part comes again, and
// before the first the last page.
void PagesSmilSkippedAndAround() {
    MakeMessage({{"text", "plain", "first part", nullptr},
                 {"application", "smil", "<smil></smil>", nullptr},
                 {"text", "plain", "second part", nullptr}});
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PanelUp));
    EXPECT_EQ(Shown(), u"first part");
    struct Step {
        std::uint16_t key;
        std::uint16_t page;
        std::u16string text;
    };
    const Step steps[] = {
        {kNextKey, 3, u"second part"}, {kPreviousKey, 1, u"first part"}, {kPreviousKey, 5, u""},
        {kPreviousKey, 4, u""},        {kNextKey, 5, u""},               {kNextKey, 1, u"first part"},
        {kNextKey, 3, u"second part"},
    };
    for (const Step& s : steps) {
        Key(s.key);
        ASSERT_TRUE(SettleUntil(PanelUp));
        EXPECT_EQ(g_viewer->pres->current_page, s.page) << "key " << std::hex << s.key;
        EXPECT_EQ(Shown(), s.text) << "page " << s.page;
    }
    Key(kRightKey);
    ASSERT_TRUE(SettleUntil(Freed));
    DropMessage();

    // Only a SMIL part and a text part: the text part is shown.
    MakeMessage({{"application", "smil", "<smil></smil>", nullptr}, {"text", "plain", "only text", nullptr}});
    StartViewer(3, g_message);
    ASSERT_TRUE(SettleUntil(PanelUp));
    EXPECT_EQ(Shown(), u"only text");
    EXPECT_EQ(g_viewer->pres->current_page, 2);
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil(Freed));
    DropMessage();
}

// The player's entry at `position` of the viewer's list for it (entry 0
// is the block's empty one).
std::u16string PlayerEntry(unsigned position) {
    std::u16string s;
    InUi([&] {
        if (g_viewer->player_texts && position < MMS_PLAYER_OPTION_SLOTS)
            s = Str(text_get(g_viewer->player_texts[position], text_current_language));
    });
    return s;
}

// The viewer's entries for the player, without the empty first one: the
// list shows them last (the media object's own entries may lead).
std::vector<std::u16string> PlayerEntries() {
    std::vector<std::u16string> out;
    for (unsigned i = 1; i < g_viewer->player_count; ++i) out.push_back(PlayerEntry(i));
    return out;
}
bool EndsWith(const std::vector<std::u16string>& all, const std::vector<std::u16string>& tail) {
    return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - tail.size());
}

bool ViewerIn(std::uint8_t state) { return !Freed() && g_viewer->g.state == state; }

// A text and an image: the image page goes to the player with its content
// and title, the viewer's options after the empty first entry (the save
// entry first) and the block's fields; the options list shows them; the
// player's next key shows the header page in the panel with the player
// kept; back to the image the running player gets the part again after
// the viewer's timer; a part it cannot show is shown in the panel with
// text 893; the player's back reports 5.
void ImageThroughThePlayer() {
    MakeMessage({{"text", "plain", "caption", nullptr}, {"image", "png", kImageBytes, u"photo.png"}});
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PanelUp));
    Key(kNextKey);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    EXPECT_EQ(g_viewer->g.state, MMS_VIEW_PLAYER);
    {
        const PlayerView shown = PlayerShows();
        EXPECT_TRUE(shown.source);
        EXPECT_EQ(shown.bytes, kImageBytes);
        EXPECT_EQ(shown.title, Text(2731)) << "no header texts here: the player's own title";
    }
    const std::vector<std::u16string> entries = {Text(867), Text(860), Text(2647), Text(862), Text(861), Text(2639)};
    InUi([&] {
        const MmsPlayerBlock& b = *g_viewer->player_block;
        EXPECT_EQ(b.sound, 0);
        EXPECT_EQ(b.timed_media, 0);
        EXPECT_EQ(b.mode, 1);
        EXPECT_EQ(b.list_kind, 1);
        EXPECT_EQ(b.initial_option, 255);
        EXPECT_EQ(Str(text_get(b.right_softkey, text_current_language)), Text(2731));
        EXPECT_EQ(b.option_count, entries.size() + 1);
        const MmPlayerRequest& r = g_viewer->player_request;
        EXPECT_EQ(r.media_source, &g_viewer->player_source);
        EXPECT_EQ(r.media_object, nullptr);
        EXPECT_EQ(r.item_count, entries.size());
        EXPECT_EQ(r.items, b.option_texts + 1);
        EXPECT_EQ(r.preselection, MMP_PRESELECT_NONE);
        EXPECT_EQ(r.mode, 1);
        EXPECT_EQ(r.flags, MMP_FLAG_RESULT_ON_ERROR);
        const std::uint8_t codes[] = {0, 7, 3, 111, 13, 14, 5};
        for (std::size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(mms_view_option_codes()[i], codes[i]) << i;
    });
    EXPECT_EQ(PlayerEntries(), entries);
    // 17 pointer-sized text references.
    static_assert(sizeof(*MmsPlayerBlock{}.option_texts) == sizeof(void*));
    EXPECT_EQ(MMS_PLAYER_OPTION_SLOTS, 17);
    // Its options list by the left soft key shows them; back leaves it.
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil(ListUp));
    EXPECT_TRUE(EndsWith(ListItems(), entries));
    Key(kRightKey);
    ASSERT_TRUE(SettleUntil(PlayerUp));
    EXPECT_TRUE(Reports().empty());

    Key(kNextKey);
    ASSERT_TRUE(SettleUntil(PanelUp)) << Where();
    EXPECT_EQ(g_viewer->pres->current_page, 3);
    EXPECT_TRUE(g_viewer->player) << "the player runs on behind the header page";
    EXPECT_FALSE(NoPlayer());
    Key(kPreviousKey);
    FireTimer(MMS_VIEW_TIMER_NEXT_PART);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    EXPECT_EQ(PlayerShows().bytes, kImageBytes);
    EXPECT_EQ(PlayerShows().title, Text(2731));

    // The player's panel reports an object it cannot show (error kind 2).
    PanelReports(MMP_NTF_ERROR, 0, 2);
    ASSERT_TRUE(SettleUntil(PanelUp)) << Where();
    EXPECT_EQ(Shown(), u"photo.png\n" + Text(893));
    EXPECT_TRUE(NoPlayer());
    // The page again: a new player.
    Key(kNextKey);
    ASSERT_TRUE(SettleUntil(PanelUp));
    Key(kPreviousKey);
    ASSERT_TRUE(SettleUntil(PlayerUp));
    EXPECT_EQ(PlayerShows().bytes, kImageBytes);
    Key(kRightKey);
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_BACK);
    ASSERT_TRUE(SettleUntil(NoPlayer));
    DropMessage();
}

// A sound part: sound byte 1, timed media 2, the save-sound entry.
// Chosen in the player's list, an option whose dialog gives none shows the
// header screen again and the running player gets the part with the
// option preselected (its list opens on it at once); the player's exit
// reports 4 at the next screen state.
void SoundAndPlayerOptions() {
    MakeMessage({{"audio", "amr", "#!AMR\n....", u"voice.amr"}});
    StartViewer(1, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    EXPECT_EQ(PlayerShows().bytes, "#!AMR\n....");
    InUi([] {
        const MmsPlayerBlock& b = *g_viewer->player_block;
        EXPECT_EQ(b.sound, 1);
        EXPECT_EQ(b.timed_media, 2);
        EXPECT_EQ(Str(text_get(b.right_softkey, text_current_language)), Text(2746));
    });
    ASSERT_GE(g_viewer->player_count, 2u);
    EXPECT_EQ(PlayerEntry(1), Text(868));
    EXPECT_EQ(mms_view_option_codes()[1], MMS_VIEW_OPT_SAVE_SOUND);
    // Details (the last entry): no dialog, the header screen again.
    const unsigned details = g_viewer->player_count - 1u;
    ASSERT_EQ(mms_view_option_codes()[details], MMS_VIEW_OPT_DETAILS);
    ASSERT_TRUE(Choose(PlayerEntry(details)));
    FireTimer(MMS_VIEW_TIMER_NEXT_PART);
    ASSERT_TRUE(SettleUntil(ListUp)) << Where();
    EXPECT_EQ(FocusedItem(), Text(2639));
    EXPECT_EQ(g_viewer->player_request.preselection, static_cast<int>(details) - 1);
    EXPECT_EQ(g_viewer->player_block->sound, 1);
    // Save the sound: no file save dialog, the same.
    ASSERT_TRUE(Choose(Text(868)));
    FireTimer(MMS_VIEW_TIMER_NEXT_PART);
    ASSERT_TRUE(SettleUntil(ListUp)) << Where();
    EXPECT_EQ(FocusedItem(), Text(868));
    Key(kRightKey);
    ASSERT_TRUE(SettleUntil(PlayerUp));
    // The player's end key: the screen state that follows its panel's
    // close (no idle screen here) ends the viewer.
    Key(kPlayerEndKey);
    ASSERT_TRUE(SettleUntil(Freed)) << Where();
    EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT);
    EXPECT_TRUE(NoPlayer());
    DropMessage();
}

// A pending notification (folder kind 6): retrieve asks the owner
// (question 1) after the player has stopped, and 0x8900 shows the message
// again; reject asks question 2, and 0x8901 closes the viewer with 0x8906
// alone. An exit from the options list waits for the UI-service message:
// byte 3 1 and byte 19 0 goes on waiting, byte 19 1 opens the list again,
// byte 3 0 ends with 4; a short message is dropped.
void NotificationQuestions() {
    MakeMessage({{"image", "gif", "GIF89a....", nullptr}, {"text", "plain", "about it", nullptr}});
    StartViewer(6, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    // Retrieve: the list is {"", save image, retrieve, reject, details}.
    ASSERT_EQ(mms_view_option_codes()[2], MMS_VIEW_OPT_RETRIEVE);
    ASSERT_EQ(mms_view_option_codes()[3], MMS_VIEW_OPT_DROP);
    const std::u16string retrieve = PlayerEntry(2), reject = PlayerEntry(3);
    ASSERT_TRUE(Choose(retrieve));
    FireTimer(MMS_VIEW_TIMER_STOP_PLAYER);
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_TRUE(NoPlayer()) << "the player was stopped first";
    EXPECT_EQ(Reports(), std::vector<std::uint16_t>{MMS_VIEW_REQUEST});
    EXPECT_EQ(ResultCode(), MMS_VIEW_QUESTION_RETRIEVE);
    ClearResults();
    InUi([] { ooc_send0(g_viewer, MMS_VIEW_CONTINUE); });
    // A new player; its list opens at once on the entry chosen last.
    ASSERT_TRUE(SettleUntil(ListUp)) << Where();
    EXPECT_EQ(FocusedItem(), retrieve);
    // The next request in the player reloads instead of asking again.
    ASSERT_TRUE(Choose(reject));
    FireTimer(MMS_VIEW_TIMER_NEXT_PART);
    ASSERT_TRUE(SettleUntil([] { return PlayerUp() || ListUp(); })) << Where();
    EXPECT_TRUE(Reports().empty());
    // Now reject: question 2; the owner closes.
    ASSERT_TRUE(Choose(reject));
    FireTimer(MMS_VIEW_TIMER_STOP_PLAYER);
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_EQ(ResultCode(), MMS_VIEW_QUESTION_DROP);
    InUi([] { ooc_send0(g_viewer, MMS_VIEW_CLOSE); });
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(Reports(), (std::vector<std::uint16_t>{MMS_VIEW_REQUEST, MMS_VIEW_ENDED}));
    ASSERT_TRUE(SettleUntil(NoPlayer));

    // The player's exit waits for the screen state: byte 3 1 and byte 19 0
    // (what the screen context reporter gives after the player's panel
    // has closed) goes on waiting, byte 19 1 shows the page again (a new
    // player), byte 3 0 ends with 4; a message too short for byte 19 is
    // dropped.
    StartViewer(6, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    rip_app_flags_set({3});
    const unsigned long reported = rip_app_log_count();
    Key(kPlayerEndKey);
    ASSERT_TRUE(SettleUntil([&] { return ViewerIn(MMS_VIEW_UI_SERVICE) && NoPlayer() && rip_app_log_count() > reported; }))
        << Where();
    Settle();
    EXPECT_EQ(g_viewer->g.state, MMS_VIEW_UI_SERVICE);
    UiService(1, 1, 19);
    UiService(1, 0);
    EXPECT_EQ(g_viewer->g.state, MMS_VIEW_UI_SERVICE);
    EXPECT_TRUE(Reports().empty());
    UiService(1, 1);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    rip_app_flags_clear();
    Key(kPlayerEndKey);
    ASSERT_TRUE(SettleUntil(Freed)) << Where();
    EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT);
    ASSERT_TRUE(SettleUntil(NoPlayer));
    // Another folder kind ends on any screen state.
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    rip_app_flags_set({3, 19});
    Key(kPlayerEndKey);
    ASSERT_TRUE(SettleUntil(Freed)) << Where();
    EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT);
    rip_app_flags_clear();
    ASSERT_TRUE(SettleUntil(NoPlayer));

    // The End key in the options list: the screen state that follows ends
    // the viewer. The player's previous key goes to the last page first.
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    Key(kPreviousKey);
    ASSERT_TRUE(SettleUntil(PanelUp)) << Where();
    Key(kLeftKey);
    ChooseOption(-2);
    FireTimer(MMS_VIEW_TIMER_STOP_PLAYER);
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT);
    ASSERT_TRUE(SettleUntil(NoPlayer));
    DropMessage();
}

// Without a message: the note 2317; ended by a key the viewer goes back
// (3 from folder kind 1), by End it exits. A part the player reports it
// cannot play is shown as not playable.
void NoMessageAndNoPlayer() {
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() != 2; }));
    struct Case {
        std::uint32_t kind;
        std::uint16_t key;
        OocWord result;
    };
    const Case cases[] = {{1, kLeftKey, MMS_VIEW_BACK_NEW}, {8, kLeftKey, MMS_VIEW_BACK}, {2, kEndKey, MMS_VIEW_EXIT}};
    for (const Case& c : cases) {
        NoteApp_log_clear();
        StartViewer(c.kind, nullptr);
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
        EXPECT_EQ(g_viewer->g.state, MMS_VIEW_NOTE);
        EXPECT_EQ(g_viewer->note_record[2], ooc_ptr(TEXT_ID(MMS_VIEW_TXT_LOAD_FAILED)));
        Key(c.key);
        ASSERT_TRUE(SettleUntil(Freed)) << c.kind;
        EXPECT_EQ(ResultCode(), c.result) << c.kind;
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() != 2; }));
    }

    // A player that reports at once that it cannot show the part: the part
    // is shown in the panel; one that closes without a result is taken as
    // back.
    MakeMessage({{"image", "bmp", "BM....", nullptr}});
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    PanelReports(MMP_NTF_ERROR, 0, 2);
    ASSERT_TRUE(SettleUntil(PanelUp)) << Where();
    EXPECT_EQ(Shown(), Text(893));
    Key(kNextKey);
    ASSERT_TRUE(SettleUntil(PanelUp));
    Key(kPreviousKey);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    InUi([] { ooc_send0(g_viewer->player, MMP_CANCEL_REQ); });
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_BACK);
    EXPECT_TRUE(NoPlayer());
    DropMessage();

    // Any other failure of the media (error kinds 0 and 1) reads as not
    // played: text 947.
    MakeMessage({{"video", "3gpp", "....", u"clip.3gp"}});
    for (OocWord kind : {0, 1}) {
        StartViewer(2, g_message);
        ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
        PanelReports(MMP_NTF_ERROR, 0, kind);
        ASSERT_TRUE(SettleUntil(PanelUp)) << Where();
        EXPECT_EQ(Shown(), u"clip.3gp\n" + Text(947)) << kind;
        Key(kRightKey);
        ASSERT_TRUE(SettleUntil(Freed));
    }
    DropMessage();
}

// The owner dismisses the viewer while the player runs, while the
// player's options list is open and while the viewer's is: no result, the
// player closes after the viewer has gone and tells it nothing, nothing
// is left.
void OwnerTerminates() {
    MakeMessage({{"image", "jpeg", "JFIF....", nullptr}, {"text", "plain", "words", nullptr}});
    StartViewer(3, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    InUi([] { ooc_send0(g_viewer, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_TRUE(Reports().empty());
    ASSERT_TRUE(SettleUntil(NoPlayer));

    StartViewer(3, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil(ListUp));
    InUi([] { ooc_send0(g_viewer, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil(Freed));
    ASSERT_TRUE(SettleUntil(NoPlayer));
    ASSERT_TRUE(SettleUntil([] { return ListItems().empty(); }));
    EXPECT_TRUE(Reports().empty());

    StartViewer(3, g_message);
    ASSERT_TRUE(SettleUntil(PlayerUp)) << Where();
    Key(kNextKey);
    ASSERT_TRUE(SettleUntil(PanelUp)) << Where();
    Key(kLeftKey);
    ASSERT_TRUE(SettleUntil(OptionsUp));
    InUi([] { ooc_send0(g_viewer, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil(Freed));
    ASSERT_TRUE(SettleUntil([] { return GenApp_LiveCount() == 0; }));
    ASSERT_TRUE(SettleUntil(NoPlayer));
    EXPECT_TRUE(Reports().empty());
    DropMessage();
}

// Options whose dialog gives none here (delete, edit, details) come back
// to the header screen at once, and on a text page the options list opens
// again by itself, at the option chosen.
void DialogsThatGiveNone() {
    MakeMessage(kTextOnly);
    struct Case {
        std::uint32_t kind;
        int index;
        unsigned code;
    };
    const Case cases[] = {{7, 0, MMS_VIEW_OPT_DELETE}, {3, 3, MMS_VIEW_OPT_EDIT}, {10, 3, MMS_VIEW_OPT_DETAILS}};
    for (const Case& c : cases) {
        StartViewer(c.kind, g_message);
        ASSERT_TRUE(SettleUntil(PanelUp)) << c.kind;
        Key(kLeftKey);
        ASSERT_TRUE(SettleUntil(OptionsUp)) << c.kind;
        ASSERT_LT(static_cast<std::size_t>(c.index), ViewerCodes().size()) << c.kind;
        ASSERT_EQ(ViewerCodes()[c.index], c.code) << c.kind;
        ChooseOption(c.index);
        ASSERT_TRUE(SettleUntil(OptionsUp)) << c.kind << ": " << Where();
        EXPECT_EQ(g_viewer->options_block->selected, c.index) << c.kind;
        EXPECT_TRUE(Reports().empty());
        ChooseOption(-1);
        ASSERT_TRUE(SettleUntil(PanelUp)) << c.kind;
        Key(kEndKey);
        ASSERT_TRUE(SettleUntil(Freed)) << c.kind;
        EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT) << c.kind;
    }
    DropMessage();
}

// Scrolling within a page of 200 characters (3 lines, 5 with the two
// header lines): down moves the current line up to the total, up back to
// 1; the position shows "line/total".
void Scrolling() {
    MakeMessage({{"text", "plain", std::string(200, 'x'), nullptr}});
    StartViewer(2, g_message);
    ASSERT_TRUE(SettleUntil(PanelUp));
    EXPECT_EQ(g_viewer->pres->total_lines, 5);
    auto position = [] {
        std::u16string s;
        InUi([&] {
            auto* w = ChildOf(g_viewer, MMS_VIEW_CHILD_POSITION);
            s = w ? Str(reinterpret_cast<const ucs2_char*>(widget_attribute(w, ATTR_TEXT))) : u"(none)";
        });
        return s;
    };
    EXPECT_EQ(position(), u"1/5");
    for (int i = 0; i < 6; ++i) Key(kDownKey);
    EXPECT_EQ(g_viewer->pres->current_line, 5);
    EXPECT_EQ(position(), u"5/5");
    for (int i = 0; i < 6; ++i) Key(0xE007);
    EXPECT_EQ(g_viewer->pres->current_line, 1);
    EXPECT_EQ(position(), u"1/5");
    Key(kRightKey);
    ASSERT_TRUE(SettleUntil(Freed));
    DropMessage();
}

// The load's failure by code and folder kind: 458 for code 4 in folder
// kind 8, else 2317; a message loaded when no load is awaited is not kept.
void LoadFailures() {
    MakeMessage(kTextOnly);
    struct Case {
        std::uint32_t kind;
        OocWord code;
        std::uint16_t text;
    };
    const Case cases[] = {{8, 4, MMS_VIEW_TXT_LOAD_EXPIRED}, {8, 3, MMS_VIEW_TXT_LOAD_FAILED}, {2, 4, MMS_VIEW_TXT_LOAD_FAILED}};
    for (const Case& c : cases) {
        StartViewer(c.kind, g_message);
        ASSERT_TRUE(SettleUntil(PanelUp));
        InUi([] {
            MmsMessage* stray = mms_msg_new();
            ooc_send1(g_viewer, MMS_VIEW_EV_LOADED, ooc_ptr(stray));
            EXPECT_EQ(g_viewer->message, g_message);
        });
        // As after a reload asked of the store.
        InUi([&] {
            g_viewer->g.state = MMS_VIEW_LOADING;
            ooc_send1(g_viewer, MMS_VIEW_EV_LOAD_FAILED, c.code);
        });
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; }));
        EXPECT_EQ(g_viewer->note_record[2], ooc_ptr(TEXT_ID(c.text))) << c.kind << " " << c.code;
        Key(kLeftKey);
        ASSERT_TRUE(SettleUntil(Freed));
        EXPECT_EQ(ResultCode(), MMS_VIEW_BACK);
        ASSERT_TRUE(SettleUntil([] { return NoteApp_state() != 2; }));
    }
    DropMessage();
}

void Cases() {
    OptionsByFolderKind();
    SendAgainOnlyAfterAFailure();
    PagesSmilSkippedAndAround();
    ImageThroughThePlayer();
    SoundAndPlayerOptions();
    NotificationQuestions();
    NoMessageAndNoPlayer();
    OwnerTerminates();
    DialogsThatGiveNone();
    Scrolling();
    LoadFailures();
    Settle();
}

void* None(OocWord, void*) { return nullptr; }
const MmsViewDialogs kNone = {None, None, None, None};

// Twice: the second round leaves no block behind.
void Scenario() {
    mms_view_dialogs_use(&kNone);
    Cases();
    const unsigned blocks = LiveBlocks();
    Cases();
    EXPECT_EQ(LiveBlocks(), blocks);
    ASSERT_TRUE(SettleUntil(NoPlayer));
    EXPECT_EQ(RAM_Source_live_descriptors(), 0u) << "a content source the player was given was never released";
    mms_view_dialogs_use(nullptr);
}

}  // namespace mms_view_cases

TEST(MmsViewDeleg, OnTheUiTaskByItsKeysAndThePlayer) {
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(mms_view_cases::Scenario);
}
