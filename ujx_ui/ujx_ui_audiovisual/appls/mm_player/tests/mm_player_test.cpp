// The media player on a running UI task: the real player panel with its
// media widget and a test media object, a test owner, a recording volume
// application as object 0xD5; the options list delegate and the options
// list dialog driven by keys; the player's timers held and brought forward
// on the phone's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "MM_opt_list_deleg.h"
#include "MO_base.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "mm_player_deleg.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"
#include "ui_types.h"
#include "note_panels.h"
#include "service_recorder.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "vvol_appl.h"
#include "wgt_core.h"
#include "wgt_media.h"
#include "wgt_phonenum.h"

namespace mm_player_test {

namespace {

using namespace dialog_test;

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
const char16_t kTitle[] = u"Sounds";
const char16_t kFirst[] = u"Polka.mid";
const char16_t kSecond[] = u"Ready";
const char16_t kExtra[] = u"Use as ring";
const char16_t kA[] = u"Alpha";
const char16_t kB[] = u"Bravo";
const char16_t kC[] = u"Charlie";
const ucs2_char* const kItems[] = {U(kA), U(kB), U(kC)};
constexpr std::uint16_t kDown = 0xE008, kSoftA = 0xE003, kSoftB = 0xE004, kSelectKey = 0xE005;

// ---- The volume application's stand-in: what its listeners send it ----

struct VolSeen {
    std::uint16_t event;
    OocWord record;
    OocWord value;
    void* listener;  // the record's first word when it came
};
std::vector<VolSeen> g_vol;

OocWord VolRecord(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    const auto* r = ooc_as<const VvolListenerRecord>(a1);
    g_vol.push_back({id, a1, a2, r ? r->listener : nullptr});
    return 0;
}
const OocEvent kVolEvents[] = {
    {VVOL_LISTENER_ADD, VolRecord}, {VVOL_LISTENER_REMOVE, VolRecord}, {VVOL_MUTE_SET, VolRecord}, {0, nullptr}};
const OocClass FakeVol_Class = {&FakeVol_Class, &ConnLayer_Class, kVolEvents, 3, sizeof(ConnLayer), "test vvol"};
ConnLayer g_vol_object{&FakeVol_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
void CreateVol(std::uint16_t object) {
    g_vol_object = ConnLayer{&FakeVol_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(&g_vol_object, object, 0);
    CM_ComMgr_SetReady(&g_vol_object);
}

std::vector<std::uint16_t> VolEvents() {
    std::vector<std::uint16_t> out;
    for (const VolSeen& v : g_vol) out.push_back(v.event);
    return out;
}

// ---- The test media object: a framed blue square, its requests counted ----

std::atomic<int> g_starts{0}, g_stops{0};
std::vector<OocWord> g_verb_modes;

OocWord MoStart(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_starts;
    return 0;
}
OocWord MoStop(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_stops;
    return 0;
}
OocWord MoVerbs(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_verb_modes.push_back(a2);
    *ooc_as<MO_VERB*>(a1) = nullptr;
    return 0;
}
OocWord MoDraw(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* area = ooc_as<const WIDGET_RECT>(a1);
    auto* display = ooc_as<GDI_DISPLAY>(a2);
    const auto* given = ooc_as<const GDI_CONTEXT>(a3);
    if (!area || !display) return 0;
    GDI_CONTEXT ctx = given ? *given : gdi_default_context;
    const std::int16_t side = 40;
    const auto x = static_cast<std::int16_t>((area->width - side) / 2);
    const auto y = static_cast<std::int16_t>((area->height - side) / 2);
    ctx.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(display->type, 0, 0, 200));
    gdi_fillrect(display, &ctx, x, y, side, side);
    ctx.fg = static_cast<std::uint16_t>(gdi_rgb_to_color(display->type, 0, 0, 0));
    gdi_rect(display, &ctx, x, y, side, side);
    return 0;
}
const OocEvent kMoEvents[] = {
    {MO_START, MoStart}, {MO_STOP, MoStop}, {MO_GET_VERBS, MoVerbs}, {MO_DRAW, MoDraw}, {0, nullptr}};
const OocClass TestMo_Class = {&TestMo_Class, &MediaObject_Class, kMoEvents, 4, sizeof(MediaObject),
                               "test media object"};

// ---- The owner's side ----

struct Seen {
    std::uint16_t event;
    int type, index;  // -1 without a record
};
std::vector<Seen> g_owner;
void* g_player = nullptr;
void* g_media = nullptr;

void TakeResults() {
    OnResult([](const Result& r) {
        if (r.event < MMP_END_IND || r.event > MMP_CLOSED_IND) return;
        Seen s{r.event, -1, -1};
        if (auto* rec = ooc_as<MmPlayerResult>(r.a1)) {
            s.type = rec->type;
            s.index = rec->index;
            EXPECT_EQ(rec->zero, 0u);
            // The selection result is the owner's; the end result the player's.
            if (r.event == MMP_SELECT_IND) os_block_dealloc(rec);
        }
        g_owner.push_back(s);
    });
}

bool Closed() {
    return SettleUntil([] { return !g_owner.empty() && g_owner.back().event == MMP_CLOSED_IND; });
}

// ---- The player's timers: held, brought forward by the test ----

std::atomic<std::uint32_t> g_progress{0}, g_keep_alive{0};
bool Held(std::uint32_t handle, const void* client, std::uint8_t user) {
    if (!client || client != g_player) return false;
    if (user == 2) g_progress = handle;
    else if (user == 3) g_keep_alive = handle;
    else return false;
    return true;
}
std::uint32_t Started(std::uint32_t handle) {
    std::uint32_t t = 0;
    InUi([&] { t = handle ? CM_Timer_Started(handle) : 0; });
    return t;
}
void Fire(std::uint32_t handle) {
    InUi([&] { CM_Timer_FireForTest(handle); });
    Tick();
    Settle();
}

// ---- The request ----

struct Req {
    bool source = false;
    bool object = true;
    const ucs2_char* extra = nullptr;
    std::int8_t preselection = MMP_PRESELECT_NONE;
    std::uint8_t mode = 0;
    std::uint16_t flags = 0;
    std::uint8_t options_byte = 0;
    const ucs2_char* title = U(kTitle);
};

MmPlayerRequest g_request;
const CM_SourceId kFakeSource{1, 1};  // never read: such requests end at once

void Start(const Req& q) {
    g_owner.clear();
    g_vol.clear();
    g_verb_modes.clear();
    g_starts = g_stops = 0;
    g_progress = g_keep_alive = 0;
    ClearResults();
    InUi([&] {
        g_media = q.object ? ooc_new(&TestMo_Class, nullptr, 0, 2) : nullptr;
        g_request = MmPlayerRequest{};
        g_request.media_source = q.source ? &kFakeSource : nullptr;
        g_request.media_object = g_media;
        g_request.first_line = U(kFirst);
        g_request.second_line = U(kSecond);
        g_request.extra_item = q.extra;
        g_request.title = q.title;
        g_request.items = kItems;
        g_request.item_count = 3;
        g_request.flags = q.flags;
        g_request.preselection = q.preselection;
        g_request.mode = q.mode;
        g_request.options_byte = q.options_byte;
        g_player = mm_player_delegApplication_Create(Caller());
        ASSERT_NE(g_player, nullptr);
        ooc_send1(g_player, MMP_START_REQ, ooc_ptr(&g_request));
    });
}

void DropMedia() {
    InUi([] {
        if (g_media) ooc_send0(g_media, OOC_DELETE);
        g_media = nullptr;
    });
}

void* Child(std::uint16_t id) {
    void* w = nullptr;
    InUi([&] { w = ChildOf(g_player, id); });
    return w;
}

// The player's panel is up with the media object in its widget.
bool PanelShown() {
    return SettleUntil([] {
        bool ok = false;
        InUi([&] {
            auto* m = static_cast<MediaWidget*>(ChildOf(g_player, MMP_CHILD_MEDIA));
            ok = m && m->object == g_media;
        });
        return ok;
    });
}

std::u16string Text(std::uint16_t child) {
    std::u16string out;
    InUi([&] {
        void* w = ChildOf(g_player, child);
        if (!w) return;
        const OocWord v = CoreWidget_GetWord(w, ATTR_TEXT);
        if (v == ATTR_MISSING || v == 0) return;
        const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(v), text_current_language);
        for (; t && *t; ++t) out += static_cast<char16_t>(*t);
    });
    return out;
}

std::u16string Txt(std::uint16_t id) {
    std::u16string out;
    for (const ucs2_char* t = text_get(TEXT_ID(id), text_current_language); t && *t; ++t)
        out += static_cast<char16_t>(*t);
    return out;
}

void Notify(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    InUi([&] { ooc_send(g_player, PANELAPP_NOTIFIED, code, a, b); });
    Settle();
}

opt_delegApplication* List() { return static_cast<opt_delegApplication*>(DialogOfClass(&opt_delegApplication_Class)); }
bool ListShown() {
    return SettleUntil([] {
        bool ok = false;
        InUi([&] {
            opt_delegApplication* l = List();
            ok = l && l->work && l->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return ok;
    });
}
bool NoList() {
    bool none = true;
    InUi([&] { none = List() == nullptr; });
    return none;
}
struct ListSeen {
    std::vector<std::u16string> items;
    std::u16string title;
    const ucs2_char* soft1 = nullptr;
    const ucs2_char* soft2 = nullptr;
    std::uint32_t flags = 0;
    int focus = -1;
};
ListSeen SeenList() {
    ListSeen s;
    InUi([&] {
        opt_delegApplication* l = List();
        if (!l || !l->work) return;
        for (unsigned i = 0; i < l->item_count; ++i)
            s.items.emplace_back(reinterpret_cast<const char16_t*>(text_get(l->work->items[i], text_current_language)));
        if (l->work->title) s.title = reinterpret_cast<const char16_t*>(l->work->title);
        s.soft1 = l->work->texts[0];
        s.soft2 = l->work->texts[1];
        s.flags = l->work->flags;
        s.focus = l->selected;
    });
    return s;
}

std::vector<std::uint16_t> OwnerEvents() {
    std::vector<std::uint16_t> out;
    for (const Seen& s : g_owner) out.push_back(s.event);
    return out;
}

// ---- Cases ----

// Both or neither source: an end of type 0 one tick later, never inside the
// start; the volume application hears the listener come and go.
void InvalidRequests() {
    const unsigned blocks = LiveBlocks();
    struct Case {
        const char* name;
        bool source, object;
    };
    for (const Case& c : {Case{"both", true, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        Start({c.source, c.object});
        EXPECT_TRUE(g_owner.empty()) << "nothing inside the start";
        ASSERT_TRUE(Closed());
        ASSERT_EQ(g_owner.size(), 2u);
        EXPECT_EQ(g_owner[0].event, MMP_END_IND);
        EXPECT_EQ(g_owner[0].type, MMP_RESULT_INVALID);
        EXPECT_EQ(VolEvents(), (std::vector<std::uint16_t>{VVOL_LISTENER_ADD, VVOL_LISTENER_REMOVE}));
        ASSERT_EQ(g_vol.size(), 2u);
        EXPECT_EQ(g_vol[0].record, g_vol[1].record);
        EXPECT_EQ(g_vol[0].listener, g_player) << "the record's first word names the player";
        EXPECT_EQ(g_vol[1].listener, g_player);
        DropMedia();
        Settle();
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// The panel drawn, playing by the select key, the elapsed time by the
// progress timer and by positions; a call indication stops the playback.
void PlayingAndTime() {
    Start({});
    ASSERT_TRUE(PanelShown());
    Settle();
    EXPECT_EQ(Text(MMP_CHILD_TITLE), u"Sounds");
    EXPECT_EQ(Text(MMP_CHILD_FIRST_LINE), u"Polka.mid");
    EXPECT_EQ(Text(MMP_CHILD_TIME), u"Ready");
    EXPECT_EQ(g_starts, 0) << "mode 0 does not start by itself";
    EXPECT_TRUE(golden::MatchesGolden("mm_player_ready", gdi_lcd_disp));

    Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([] { return g_progress != 0 && g_keep_alive != 0; }));
    EXPECT_EQ(g_starts, 1);
    EXPECT_EQ(Started(g_progress), 20u) << "100 ms steps";
    EXPECT_EQ(Started(g_keep_alive), 2800u);
    for (int i = 0; i < 3; ++i) Fire(g_progress);
    EXPECT_EQ(Text(MMP_CHILD_TIME), u"00:00") << "300 ms";

    struct TimeCase {
        OocWord ms;
        std::u16string shown;
    };
    const TimeCase times[] = {{999, u"00:00"},      {1000, u"00:01"},    {59999, u"00:59"},   {60000, u"01:00"},
                              {3599999, u"59:59"},  {3600000, u"00:00"}, {3725000, u"02:05"}, {65000, u"01:05"}};
    for (const TimeCase& t : times) {
        Notify(MMP_NTF_POSITION, t.ms, 0);
        EXPECT_EQ(Text(MMP_CHILD_TIME), t.shown) << t.ms << " ms";
    }
    Notify(MMP_NTF_POSITION, 59900, 0);
    Fire(g_progress);
    EXPECT_EQ(Text(MMP_CHILD_TIME), u"01:00") << "the timer's step goes on from the position";
    Notify(MMP_NTF_POSITION, 65000, 0);
    EXPECT_TRUE(golden::MatchesGolden("mm_player_playing", gdi_lcd_disp));

    // A pause keeps the time; the timers stop.
    Notify(MMP_NTF_PLAY, 0, 0);
    EXPECT_EQ(Started(g_progress), 0u);
    EXPECT_EQ(Started(g_keep_alive), 0u);
    EXPECT_EQ(Text(MMP_CHILD_TIME), u"01:05");
    Notify(MMP_NTF_PLAY, 1, 0);
    EXPECT_EQ(Started(g_progress), 20u);

    // The call server's indications stop the playback (through the panel's
    // media object): the time goes back to 00:00 and the timers stop.
    for (std::uint16_t key : {std::uint16_t{0x0105}, std::uint16_t{0x0153}}) {
        SCOPED_TRACE(key);
        Notify(MMP_NTF_PLAY, 1, 0);
        Notify(MMP_NTF_POSITION, 65000, 0);
        const int stops = g_stops;
        InUi([&] {
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            ooc_send(g_player, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
        });
        Settle();
        EXPECT_EQ(g_stops, stops + 1);
        EXPECT_EQ(Text(MMP_CHILD_TIME), u"00:00");
        EXPECT_EQ(Started(g_progress), 0u);
        EXPECT_EQ(Started(g_keep_alive), 0u);
    }
    // The right soft key leaves with code 1.
    Key(kSoftB);
    ASSERT_TRUE(Closed());
    ASSERT_EQ(g_owner.size(), 2u);
    EXPECT_EQ(g_owner[0].event, MMP_END_IND);
    EXPECT_EQ(g_owner[0].type, 1);
    EXPECT_EQ(VolEvents().back(), VVOL_LISTENER_REMOVE);
    DropMedia();
}

// The first mute report after a setup only resynchronises; later ones
// change the flag; a user's toggle goes to the volume application and
// shows a note, which the close removes before the player goes.
void Mute() {
    Start({});
    ASSERT_TRUE(PanelShown());
    Settle();
    service_recorder::reset();
    InUi([] { ooc_send1(g_player, VVOL_MUTE_IND, 1); });
    Settle();
    Notify(MMP_NTF_MUTE, 1);
    ASSERT_EQ(g_vol.size(), 2u) << "the flag was still off: the toggle turns it on";
    EXPECT_EQ(g_vol[1].event, VVOL_MUTE_SET);
    EXPECT_EQ(g_vol[1].record, g_vol[0].record);
    EXPECT_EQ(g_vol[1].value, 1u);
    Notify(MMP_NTF_MUTE, 1);
    EXPECT_EQ(g_vol.size(), 2u) << "no change, nothing sent";
    InUi([] { ooc_send1(g_player, VVOL_MUTE_IND, 0); });
    Settle();
    Notify(MMP_NTF_MUTE, 0);
    EXPECT_EQ(g_vol.size(), 2u) << "the volume application's report turned it off already";
    // The notes of the toggles: the notice with the texts of on and off.
    std::vector<PANEL_MSG_SERVICE> notes = service_recorder::requests(UI_SERVICE_NOTES);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code[0] << 8 | notes[0].code[1], 1);
    EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_NOTICE));
    EXPECT_EQ(ooc_as<const text_param>(notes[0].a2)->text, ooc_ptr(TEXT_ID(945)));
    // A note of the toggle is still up: the close removes it and waits for
    // it to go (the note service's 65).
    Notify(MMP_NTF_MUTE, 1);
    ASSERT_EQ(g_vol.size(), 3u);
    InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
    Settle();
    EXPECT_TRUE(g_owner.empty()) << "waiting for the note";
    notes = service_recorder::requests(UI_SERVICE_NOTES);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2].code[0] << 8 | notes[2].code[1], 3);
    EXPECT_EQ(notes[2].a1, ooc_ptr(&NOTE_NOTICE));
    Notify(MMP_NTF_NOTE_DONE);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(OwnerEvents(), std::vector<std::uint16_t>{MMP_CLOSED_IND});
    EXPECT_EQ(VolEvents().back(), VVOL_LISTENER_REMOVE);
    DropMedia();
}

// The options list: the request it is given, the index reported back.
void Options() {
    const unsigned blocks = LiveBlocks();
    // The preselection opens the list at once; the extra item leads.
    Start({false, true, U(kExtra), 1, 0, MMP_FLAG_OPTION_1024 | MMP_FLAG_RESULT_ON_ERROR, 2});
    ASSERT_TRUE(ListShown());
    ListSeen s = SeenList();
    EXPECT_EQ(s.items, (std::vector<std::u16string>{u"Use as ring", u"Alpha", u"Bravo", u"Charlie"}));
    EXPECT_EQ(s.title, u"Polka.mid");
    EXPECT_EQ(s.soft1, TEXT_ID(2776));
    EXPECT_EQ(s.soft2, TEXT_ID(2731));
    EXPECT_EQ(s.flags & 1024u, 1024u);
    EXPECT_EQ(s.focus, 2) << "item 1 behind the extra item";
    EXPECT_EQ(g_verb_modes, std::vector<OocWord>{2}) << "the options byte";
    // Back to the player; the second list has no preselection.
    Key(kSoftB);
    ASSERT_TRUE(SettleUntil([] { return NoList(); }));
    Key(kSoftA);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(SeenList().focus, 0);
    // Flag bit 0 went with the first opening: an error shows a note.
    Key(kDown);
    Key(kDown);
    Key(kSoftA);
    ASSERT_TRUE(SettleUntil([] { return !g_owner.empty(); }));
    ASSERT_EQ(g_owner.size(), 1u);
    EXPECT_EQ(g_owner[0].event, MMP_SELECT_IND);
    EXPECT_EQ(g_owner[0].type, MMP_RESULT_ITEM);
    EXPECT_EQ(g_owner[0].index, 1) << "Bravo";
    Settle();
    bool blank = false;
    InUi([&] { blank = DialogOfClass(&blank_delegApplication_Class) != nullptr; });
    EXPECT_TRUE(blank) << "the blank screen";
    void* object = nullptr;
    InUi([&] { object = static_cast<MediaWidget*>(ChildOf(g_player, MMP_CHILD_MEDIA))->object; });
    EXPECT_EQ(object, nullptr) << "the media widget let go of the object";
    // The owner answers with a new request preselecting the extra item:
    // the player comes back and opens the list on it.
    InUi([] {
        g_request.preselection = MMP_PRESELECT_EXTRA;
        ooc_send1(g_player, MMP_UPDATE_REQ, ooc_ptr(&g_request));
    });
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(SeenList().focus, 0);
    InUi([&] { blank = DialogOfClass(&blank_delegApplication_Class) != nullptr; });
    EXPECT_FALSE(blank);
    // The extra item chosen: an end of type 3.
    Key(kSoftA);
    ASSERT_TRUE(Closed());
    ASSERT_EQ(g_owner.size(), 3u);
    EXPECT_EQ(g_owner[1].event, MMP_END_IND);
    EXPECT_EQ(g_owner[1].type, MMP_RESULT_EXTRA_ITEM);
    DropMedia();
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);

    // Mode 3: the extra item stays out of the list; entry 0 is item 0.
    Start({false, true, U(kExtra), MMP_PRESELECT_NONE, 3});
    ASSERT_TRUE(PanelShown());
    Key(kSoftA);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(SeenList().items, (std::vector<std::u16string>{u"Alpha", u"Bravo", u"Charlie"}));
    Key(kSoftA);
    ASSERT_TRUE(SettleUntil([] { return !g_owner.empty(); }));
    EXPECT_EQ(g_owner[0].event, MMP_SELECT_IND);
    EXPECT_EQ(g_owner[0].type, MMP_RESULT_ITEM);
    EXPECT_EQ(g_owner[0].index, 0);
    // A key on the blank screen ends it; the player's close does not reach
    // for it again.
    Key(kSoftB);
    InUi([&] { blank = DialogOfClass(&blank_delegApplication_Class) != nullptr; });
    EXPECT_FALSE(blank);
    InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
    ASSERT_TRUE(Closed());
    EXPECT_EQ(OwnerEvents(), (std::vector<std::uint16_t>{MMP_SELECT_IND, MMP_CLOSED_IND}));
    DropMedia();

    // A media source: the panel's media widget makes the object through the
    // factory (bytes no class takes: an unsupported object); the options
    // list gets that object, whose details verb, not a default verb, comes
    // after the owner's items. The index reported is the owner's.
    Start({true, false});
    void* made = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] {
            auto* m = static_cast<MediaWidget*>(ChildOf(g_player, MMP_CHILD_MEDIA));
            made = m ? m->object : nullptr;
        });
        return made != nullptr;
    }));
    Settle();
    Key(kSoftA);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(SeenList().items, (std::vector<std::u16string>{u"Alpha", u"Bravo", u"Charlie", u"Details"}));
    Key(kDown);
    Key(kSoftA);
    ASSERT_TRUE(SettleUntil([] { return !g_owner.empty(); }));
    EXPECT_EQ(g_owner[0].event, MMP_SELECT_IND);
    EXPECT_EQ(g_owner[0].index, 1) << "Bravo";
    InUi([&] { made = static_cast<MediaWidget*>(ChildOf(g_player, MMP_CHILD_MEDIA))->object; });
    EXPECT_EQ(made, nullptr) << "the widget's own object released";
    InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
    ASSERT_TRUE(Closed());
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);

    // A new request with the list open: the list goes first, then the
    // player shows the new request.
    Start({false, true, nullptr, 0});
    ASSERT_TRUE(ListShown());
    InUi([] {
        g_request.preselection = MMP_PRESELECT_NONE;
        g_request.first_line = U(kC);
        ooc_send1(g_player, MMP_UPDATE_REQ, ooc_ptr(&g_request));
    });
    ASSERT_TRUE(SettleUntil([] { return NoList(); }));
    ASSERT_TRUE(PanelShown());
    Settle();
    EXPECT_EQ(Text(MMP_CHILD_FIRST_LINE), u"Charlie");
    EXPECT_TRUE(g_owner.empty());
    Key(kSoftB);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(OwnerEvents(), (std::vector<std::uint16_t>{MMP_END_IND, MMP_CLOSED_IND}));
    DropMedia();

    // The owner's cancel with the list open: the list goes, then the
    // player; the close is the last word.
    Start({false, true, nullptr, 0});
    ASSERT_TRUE(ListShown());
    InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
    ASSERT_TRUE(Closed());
    EXPECT_EQ(OwnerEvents(), std::vector<std::uint16_t>{MMP_CLOSED_IND});
    EXPECT_TRUE(NoList());
    DropMedia();
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The title by mode and request, and which modes start playing once the
// media is ready (modes 1 to 3 ask the panel to play; 0 and 4 do not).
void Setups() {
    struct Case {
        std::uint8_t mode;
        bool titled;
        std::u16string title;
        int starts;
    };
    const Case cases[] = {
        {0, true, u"Sounds", 0}, {0, false, u"Back", 0}, {1, true, u"Sounds", 1},
        {2, true, u"Sounds", 1}, {3, true, u"Sounds", 1}, {4, true, u"Stop", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << (c.titled ? "" : " without a title"));
        Req q;
        q.mode = c.mode;
        if (!c.titled) q.title = nullptr;
        Start(q);
        ASSERT_TRUE(PanelShown());
        Settle();
        EXPECT_EQ(Text(MMP_CHILD_TITLE), c.title);
        EXPECT_EQ(g_starts, c.starts);
        EXPECT_EQ(g_progress != 0, c.starts != 0) << "the progress timer runs while playing";
        InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
        ASSERT_TRUE(Closed());
        DropMedia();
    }
}

// Errors with flag bit 0 end with a result; exit codes of the panel. A
// kept player (no end) is cancelled by the owner: its close is the last.
void ErrorsAndExits() {
    struct Case {
        const char* name;
        std::uint16_t code;
        OocWord a, b;
        std::uint16_t flags;
        bool kept;
        std::vector<Seen> owner;  // before the close
    };
    const Case cases[] = {
        {"error kind 1 with flag bit 0", MMP_NTF_ERROR, 0, 1, MMP_FLAG_RESULT_ON_ERROR, false,
         {{MMP_END_IND, MMP_RESULT_ERROR, 0}}},
        {"error kind 2 with flag bit 0", MMP_NTF_ERROR, 0, 2, MMP_FLAG_RESULT_ON_ERROR, false,
         {{MMP_END_IND, MMP_RESULT_ERROR_2, 0}}},
        // A kind without a note leaves none to wait for.
        {"error kind 7", MMP_NTF_ERROR, 0, 7, 0, true, {}},
        {"exit code 4", MMP_NTF_EXIT, 0, 4, 0, false, {{MMP_END_IND, 4, 0}}},
        {"exit code 255 kept as 12", MMP_NTF_EXIT_2, 0, 255, 0, true, {{MMP_SELECT_IND, 12, 0}}},
        {"exit code 13 kept", MMP_NTF_EXIT, 0, 13, 0, true, {{MMP_SELECT_IND, 13, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({false, true, nullptr, MMP_PRESELECT_NONE, 0, c.flags});
        ASSERT_TRUE(PanelShown());
        Settle();
        Notify(c.code, c.a, c.b);
        if (c.kept) {
            Settle();
            ASSERT_EQ(g_owner.size(), c.owner.size());
            InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
        }
        ASSERT_TRUE(Closed());
        std::vector<Seen> want = c.owner;
        want.push_back({MMP_CLOSED_IND, -1, -1});
        ASSERT_EQ(g_owner.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(g_owner[i].event, want[i].event) << i;
            EXPECT_EQ(g_owner[i].type, want[i].type) << i;
        }
        DropMedia();
    }

    // The panel's keys that leave it: the right soft key and the end key
    // end the player, the right and left keys keep it (the owner's next
    // and previous item).
    struct KeyCase {
        std::uint16_t key;
        std::uint16_t event;
        std::uint8_t type;
    };
    const KeyCase keys[] = {{kSoftB, MMP_END_IND, 1}, {0xE006, MMP_END_IND, 2}, {0xE00E, MMP_SELECT_IND, 12},
                            {0xE00D, MMP_SELECT_IND, 13}};
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.key);
        Start({false, true});
        ASSERT_TRUE(PanelShown());
        Settle();
        Key(k.key);
        ASSERT_TRUE(SettleUntil([] { return !g_owner.empty(); }));
        EXPECT_EQ(g_owner[0].event, k.event);
        EXPECT_EQ(g_owner[0].type, k.type);
        if (k.event == MMP_SELECT_IND) InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
        ASSERT_TRUE(Closed());
        EXPECT_EQ(g_owner.size(), 2u);
        DropMedia();
    }

    // An owner that goes first: its texts are no longer shown, it is told
    // nothing more, the player closes.
    Start({false, true});
    ASSERT_TRUE(PanelShown());
    Settle();
    EXPECT_EQ(Text(MMP_CHILD_TITLE), u"Sounds");
    EXPECT_EQ(Text(MMP_CHILD_FIRST_LINE), u"Polka.mid");
    InUi([] { mm_player_delegApplication_Disown(g_player); });
    Settle();
    EXPECT_EQ(Text(MMP_CHILD_TITLE), Txt(2731));
    EXPECT_EQ(Text(MMP_CHILD_FIRST_LINE), u"");
    InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = DialogOfClass(&mm_player_delegApplication_Class) == nullptr; });
        return gone;
    }));
    Settle();
    EXPECT_TRUE(g_owner.empty());
    DropMedia();
}

void Scenario() {
    TakeResults();

    InUi([] { CM_Timer_HoldForTest(Held); });
    // A first player with its options list and blank screen makes what the
    // UI task keeps once made; the counts of blocks start after.
    Start({false, true, nullptr, 0});
    ASSERT_TRUE(ListShown());
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !g_owner.empty(); }));
    InUi([] { ooc_send0(g_player, MMP_CANCEL_REQ); });
    ASSERT_TRUE(Closed());
    DropMedia();
    Settle();
    InvalidRequests();
    PlayingAndTime();
    Mute();
    Setups();
    Options();
    ErrorsAndExits();
    InUi([] { CM_Timer_HoldForTest(nullptr); });
    OnResult(nullptr);
}

TEST(MediaPlayer, PlaysShowsTimeOffersOptionsAndClosesLastOnTheUiTask) {
    PhoneExtras extras;
    extras.ui_start.push_back(CM_StartEntry{VVOL_APPL_OBJECT, 1, CreateVol});
    extras.routes = {{VVOL_APPL_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run(Scenario);
}

}  // namespace

}  // namespace mm_player_test
