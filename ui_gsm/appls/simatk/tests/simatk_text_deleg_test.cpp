// The text display delegate: the parameters of alpha notifications (a
// table), and the delegate on a running UI task with the panel server: its
// frames, its display timer in phone ticks, the keys' reports to the owner
// (the test caller), one report per display, and its close while the panel
// still opens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_text_deleg.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_core.h"
#include "wgt_text.h"

namespace {

using namespace dialog_test;

OocWord Text(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }

// An alpha record as simatk_alpha_ntf_unpack leaves it: the text in the
// message's byte order.
struct Alpha {
    SimatkAlphaNtf ntf{};
    explicit Alpha(const std::u16string& text, std::uint8_t keys = 0, std::uint8_t usage = 0,
                   std::uint8_t duration_kind = 1, std::uint8_t kind = 4) {
        tlv_text_init(&ntf.alpha);
        std::vector<std::uint8_t> be;
        for (char16_t c : text) be.insert(be.end(), {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
        EXPECT_TRUE(tlv_text_set_bytes(&ntf.alpha, true, be.data(), static_cast<std::uint32_t>(text.size())));
        ntf.transaction = 0xB3;
        ntf.kind = kind;
        ntf.byte3 = keys;
        ntf.usage = usage;
        ntf.byte6 = duration_kind;
    }
    ~Alpha() { tlv_text_free(&ntf.alpha); }
};

std::u16string TextOf(const SimatkTextDelegParams* p) {
    return p->text ? std::u16string(reinterpret_cast<const char16_t*>(p->text)) : std::u16string();
}

// ---- Parameters ----

void SoftkeySets() {
    struct Key {
        std::uint8_t kind;
        std::uint16_t text;  // 0 none
    };
    struct Row {
        std::uint8_t set, command;
        std::vector<Key> keys;
    };
    const Row rows[] = {
        {0, 0x10, {}},
        {1, 0x10, {{SIMATK_TEXT_KEY_LEFT, 2765}, {SIMATK_TEXT_KEY_NONE_4, 0}}},
        {2, 0x10, {{SIMATK_TEXT_KEY_LEFT, 2795}, {SIMATK_TEXT_KEY_RIGHT, 2763}, {SIMATK_TEXT_KEY_NONE_4, 0}}},
        {3, 0x10, {{SIMATK_TEXT_KEY_LEFT, 2765}, {SIMATK_TEXT_KEY_RIGHT, 2731}, {SIMATK_TEXT_KEY_NONE_4, 0}}},
        {4, 0x46, {{1, 2551}, {2, 2550}, {4, 0}, {3, 0}}},
        {4, 0x47, {{1, 2551}, {2, 2550}, {4, 0}, {3, 0}}},
        {4, 0x67, {{1, 2551}, {2, 2550}, {4, 0}, {3, 0}}},
        {4, 0x48, {{1, 2536}, {2, 2550}, {4, 0}, {3, 0}}},
        {4, 0x49, {{1, 2765}, {2, 2550}, {4, 0}, {3, 0}}},
        {5, 0x10, {}},
        {0xFF, 0x10, {}},
    };
    for (const Row& r : rows) {
        Alpha a(u"Hi", r.set, 0, 1, r.command);
        SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
        ASSERT_NE(p, nullptr);
        const std::string what = "set " + std::to_string(r.set) + " command " + std::to_string(r.command);
        ASSERT_EQ(p->softkey_count, r.keys.size()) << what;
        for (std::size_t i = 0; i < r.keys.size(); ++i) {
            EXPECT_EQ(p->softkeys[i].kind, r.keys[i].kind) << what << " item " << i;
            EXPECT_EQ(p->softkeys[i].ends_display, 1) << what << " item " << i;
            EXPECT_EQ(p->softkeys[i].value, 0u) << what << " item " << i;
            EXPECT_EQ(p->softkeys[i].text, r.keys[i].text ? Text(r.keys[i].text) : 0) << what << " item " << i;
        }
        simatk_text_deleg_params_free(p);
    }
}

void ImagesDurationsAndText() {
    struct ImageRow {
        std::uint8_t usage, kind;
        std::uint32_t image;
    };
    const ImageRow images[] = {{0, SIMATK_TEXT_IMAGE_NONE, 0},          {1, SIMATK_TEXT_IMAGE_PHONE, 0x800000B9},
                               {2, SIMATK_TEXT_IMAGE_PHONE, 0x800000C0}, {3, SIMATK_TEXT_IMAGE_PHONE, 0x800000C0},
                               {4, SIMATK_TEXT_IMAGE_PHONE, 0x800000B8}, {5, SIMATK_TEXT_IMAGE_CARD_ICON, 0},
                               {40, SIMATK_TEXT_IMAGE_CARD_ICON, 0}};
    for (const ImageRow& r : images) {
        Alpha a(u"Hi", 0, r.usage);
        a.ntf.icon = SimatkIconInfo{8, 8, 1};
        SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->image_kind, r.kind) << "usage " << int(r.usage);
        if (r.kind == SIMATK_TEXT_IMAGE_CARD_ICON) {
            EXPECT_EQ(p->card_icon, 1) << "usage " << int(r.usage);
            const auto* icon = ooc_as<const SimatkIconInfo>(p->image);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->width, 8u);
            EXPECT_EQ(icon->depth, 1);
        } else {
            EXPECT_EQ(p->card_icon, 0) << "usage " << int(r.usage);
            EXPECT_EQ(p->image, r.image) << "usage " << int(r.usage);
        }
        simatk_text_deleg_params_free(p);
    }

    struct DurationRow {
        std::uint8_t kind, mode, restart;
        std::uint32_t ms;
    };
    const DurationRow durations[] = {{0, 0, 0, 0},     {1, 1, 0, 3000},  {2, 2, 0, 3000},  {3, 1, 1, 3000},
                                     {4, 1, 0, 60000}, {5, 2, 0, 60000}, {6, 1, 1, 60000}, {7, 1, 0, 10000},
                                     {8, 0, 0, 0},     {0xFF, 0, 0, 0}};
    for (const DurationRow& r : durations) {
        Alpha a(u"Hi", 0, 0, r.kind);
        a.ntf.duration = 10000;
        SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->display_mode, r.mode) << "duration kind " << int(r.kind);
        EXPECT_EQ(p->restart_on_key, r.restart) << "duration kind " << int(r.kind);
        EXPECT_EQ(p->duration, r.ms) << "duration kind " << int(r.kind);
        simatk_text_deleg_params_free(p);
    }

    // The text in host order, the mode by byte 4 and the transaction id.
    {
        Alpha a(u"Hi!");
        a.ntf.byte4 = 1;
        SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text_present, 1);
        EXPECT_EQ(TextOf(p), u"Hi!");
        EXPECT_EQ(p->mode, 2);
        EXPECT_EQ(p->transaction, 0xB3);
        simatk_text_deleg_params_free(p);
    }
    {
        Alpha a(u"");
        a.ntf.byte4 = 2;
        SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text_present, 0);
        EXPECT_EQ(p->text, nullptr);
        EXPECT_EQ(p->mode, 1);
        simatk_text_deleg_params_free(p);
    }
}

// ---- The delegate ----

simatk_text_deleg_Instance* g_deleg = nullptr;

// Creates a delegate in the UI task, starts it with the parameters of the
// alpha record and waits until its panel is shown.
void Show(const Alpha& a) {
    ClearResults();
    InUi([&] {
        SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
        ASSERT_NE(p, nullptr);
        g_deleg = simatk_text_deleg_create(0, Caller());
        ASSERT_NE(g_deleg, nullptr);
        EXPECT_EQ(ooc_send1(g_deleg, SIMATK_TEXT_DELEG_START, ooc_ptr(p)), 1u);
        EXPECT_EQ(ooc_send1(g_deleg, SIMATK_TEXT_DELEG_START, ooc_ptr(p)), 0u) << "a second start";
        // The delegate has taken over the text and the icon.
        os_block_dealloc(p);
    });
    ASSERT_NE(g_deleg, nullptr);
    ASSERT_TRUE(SettleUntil([] { return g_deleg->state == SIMATK_TEXT_SHOWN; }));
    // The panel commands sent on the open have reached the panel.
    Settle();
}

std::uint32_t Remaining() {
    std::uint32_t ticks = 0;
    InUi([&] { ticks = g_deleg->timer ? CM_Timer_Remaining(g_deleg->timer) : 0; });
    return ticks;
}

std::u16string ShownText() {
    auto* w = static_cast<TextWidget*>(ChildOf(g_deleg, SIMATK_TEXT_CHILD_TEXT));
    return w && w->text ? std::u16string(reinterpret_cast<const char16_t*>(w->text)) : u"(none)";
}

// Closes the delegate and waits until it is gone.
void CloseAndWait() {
    InUi([] { ooc_send0(g_deleg, SIMATK_TEXT_DELEG_CLOSE); });
    ASSERT_TRUE(SettleUntil([] { return simatk_text_deleg_live() == 0; }));
    g_deleg = nullptr;
}

void ExpectReports(const std::vector<std::pair<OocWord, OocWord>>& expected, const char* what) {
    std::vector<std::pair<OocWord, OocWord>> got;
    for (const Result& r : Results())
        if (r.event == SIMATK_TEXT_DELEG_REPORT) got.emplace_back(r.a1, r.a2);
    EXPECT_EQ(got, expected) << what;
}

// The toolkit server's own notification: no soft keys, 3000 ms, then the
// time-out report.
void ServerNotificationTimesOut() {
    Alpha a(u"Hi!", 0, 0, 1);
    Show(a);
    EXPECT_EQ(ShownText(), u"Hi!");
    EXPECT_EQ(CoreWidget_GetAttribute(ChildOf(g_deleg, SIMATK_TEXT_CHILD_LEFT), ATTR_SHOWN), 0u);
    EXPECT_TRUE(golden::MatchesGolden("alpha_text", gdi_lcd_disp));
    const std::uint32_t ticks = Remaining();
    EXPECT_LE(ticks, 600u);
    EXPECT_GT(ticks, 300u);
    ASSERT_TRUE(SettleUntil([] { return !Results().empty(); }));
    ExpectReports({{SIMATK_TEXT_OUTCOME_TIMEOUT, 0xB3}}, "time-out");
    EXPECT_EQ(simatk_text_deleg_live(), 1u) << "a report does not close it";
    CloseAndWait();
}

// Yes and No with the picture of alpha usage 1: the left soft key reports;
// later keys and the timer report nothing more.
void SoftKeysWithAPicture() {
    Settle();
    const unsigned blocks = LiveBlocks();
    Alpha a(u"Call 123?", 2, 1, 4);
    Show(a);
    EXPECT_EQ(g_deleg->panel.children, simatk_text_deleg_image_panel.children);
    EXPECT_EQ(CoreWidget_GetAttribute(ChildOf(g_deleg, SIMATK_TEXT_CHILD_LEFT), ATTR_SHOWN), 1u);
    EXPECT_EQ(CoreWidget_GetAttribute(ChildOf(g_deleg, SIMATK_TEXT_CHILD_RIGHT), ATTR_SHOWN), 1u);
    EXPECT_EQ(CoreWidget_GetAttribute(ChildOf(g_deleg, SIMATK_TEXT_CHILD_IMAGE), ATTR_ANIM_ID), 0x800000B9u);
    EXPECT_TRUE(golden::MatchesGolden("alpha_image_keys", gdi_lcd_disp));
    Key(0xE003);
    ExpectReports({{SIMATK_TEXT_OUTCOME_LEFT, 0xB3}}, "left soft key");
    Key(0xE004);
    Key(0xE002);
    ExpectReports({{SIMATK_TEXT_OUTCOME_LEFT, 0xB3}}, "one report per display");
    CloseAndWait();
    (void)blocks;  // the first soft key texts and picture shown fill the caches
}

// Keys by code: right, back and end; a left soft key without an item is
// ignored; the card's icon leaves the picture empty and is freed.
void KeysByCode() {
    struct Row {
        std::uint8_t set;
        std::vector<std::uint16_t> keys;
        OocWord outcome;
    };
    const Row rows[] = {
        {2, {0xE004}, SIMATK_TEXT_OUTCOME_RIGHT},
        {0, {0xE006}, SIMATK_TEXT_OUTCOME_BACK},
        {0, {0xE003, 0xE004, '5', 0xE002}, SIMATK_TEXT_OUTCOME_END},
    };
    // Each row ends with a key pressed and the delegate closed: from the
    // first row's end on, the memory in use grows no more (the keyboard
    // path keeps at most its record of the last key).
    unsigned blocks = 0;
    for (const Row& r : rows) {
        Alpha a(u"Hello", r.set, 40, 0);
        Show(a);
        EXPECT_EQ(g_deleg->timer, 0u) << "no time-out";
        EXPECT_EQ(CoreWidget_GetAttribute(ChildOf(g_deleg, SIMATK_TEXT_CHILD_IMAGE), ATTR_ANIM_ID), 0u);
        for (std::uint16_t k : r.keys) Key(k);
        ExpectReports({{r.outcome, 0xB3}}, "keys");
        CloseAndWait();
        Settle();
        if (&r == &rows[0]) blocks = LiveBlocks();
    }
    EXPECT_LE(LiveBlocks(), blocks) << "the text, the icon record and the delegate freed";
}

// Duration kind 7 of 10000 ms starts 2000 ticks; kind 3 restarts its 600
// ticks on a key.
void TimerTicks() {
    {
        Alpha a(u"Wait", 0, 0, 7);
        a.ntf.duration = 10000;
        Show(a);
        const std::uint32_t ticks = Remaining();
        EXPECT_LE(ticks, 2000u);
        EXPECT_GT(ticks, 1500u);
        CloseAndWait();
    }
    {
        Alpha a(u"Keys", 0, 0, 3);
        Show(a);
        std::uint32_t before = Remaining();
        for (int i = 0; i < 2000 && before > 450; ++i) {
            Tick();
            before = Remaining();
        }
        ASSERT_LE(before, 450u);
        Key('5');
        EXPECT_GT(Remaining(), before + 100) << "a key restarts the display timer";
        EXPECT_TRUE(Results().empty());
        CloseAndWait();
    }
}

// An empty text opens the panel with no text; a message of another
// resource is dropped and freed.
void EmptyTextAndOtherMessages() {
    Alpha a(u"", 0, 0, 0);
    Show(a);
    EXPECT_EQ(ShownText(), u"");
    const unsigned blocks = LiveBlocks();
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        std::memset(m, 0, 4);
        m[1] = 0x10;
        ooc_send(g_deleg, 0xC009, 0, ooc_ptr(m), 0x5A10);
    });
    EXPECT_EQ(LiveBlocks(), blocks);
    EXPECT_EQ(g_deleg->state, SIMATK_TEXT_SHOWN);
    CloseAndWait();
}

// Closed by the owner while the panel opens, and closed before any start.
void CloseEarly() {
    Alpha a(u"Hi!", 1, 0, 1);
    unsigned blocks = 0;
    for (int round = 0; round < 2; ++round) {
        ClearResults();
        InUi([&] {
            SimatkTextDelegParams* p = simatk_text_deleg_params_new(&a.ntf);
            g_deleg = simatk_text_deleg_create(0, Caller());
            ooc_send1(g_deleg, SIMATK_TEXT_DELEG_START, ooc_ptr(p));
            os_block_dealloc(p);
            ooc_send0(g_deleg, SIMATK_TEXT_DELEG_CLOSE);
            EXPECT_EQ(g_deleg->state, SIMATK_TEXT_CLOSE_WAIT);
        });
        ASSERT_TRUE(SettleUntil([] { return simatk_text_deleg_live() == 0; }));
        InUi([] {
            auto* d = simatk_text_deleg_create(0, Caller());
            ASSERT_NE(d, nullptr);
            ooc_send0(d, SIMATK_TEXT_DELEG_CLOSE);
            EXPECT_EQ(simatk_text_deleg_live(), 0u);
        });
        g_deleg = nullptr;
        EXPECT_TRUE(Results().empty());
        Settle();
        if (round == 0) blocks = LiveBlocks();
    }
    EXPECT_EQ(LiveBlocks(), blocks);
}

void Scenario() {
    SoftkeySets();
    ImagesDurationsAndText();
    ServerNotificationTimesOut();
    SoftKeysWithAPicture();
    KeysByCode();
    TimerTicks();
    EmptyTextAndOtherMessages();
    CloseEarly();
}

TEST(SimatkTextDeleg, ParametersAndTheDelegateOnTheUiTask) { dialog_test::Run(Scenario); }

TEST(SimatkTextDeleg, OutcomesOfTheCodes) {
    const std::pair<std::uint16_t, std::uint8_t> rows[] = {{0, 5}, {1, 1}, {2, 4}, {3, 2}, {4, 3}, {5, 6}, {11, 6}};
    for (const auto& [code, outcome] : rows) EXPECT_EQ(simatk_text_deleg_outcome(code), outcome) << code;
}

}  // namespace
