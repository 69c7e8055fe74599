// The GPRS signal indicator as an object: indications in as the network,
// info and panel servers send them, the panel's open requests and the
// drawing commands recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cm_connlayer.h"
#include "gdi.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "rssi_gprs_app.h"
#include "ui_types.h"

namespace rssi_gprs_test {

namespace {

std::vector<std::string> g_out;

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
void Command(void*, std::uint16_t code, OocWord a1, OocWord a2, OocWord) {
    g_out.push_back("cmd " + std::to_string(code) + " " + std::to_string(a1) + " " + std::to_string(a2));
}
const RssiGprsPorts kPorts = {Register, Subscribe, Command};

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* d = reinterpret_cast<const PANEL_DEFINITION*>(a1);
    g_out.push_back("open " + std::to_string(d ? d->layout_id : 0) + " " + std::to_string(a3));
    return 0;
}
OocWord Close(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_out.emplace_back("close");
    return 0;
}
const OocEvent kEvents[] = {{PANELAPP_OPEN, Open}, {PANELAPP_CLOSE, Close}, {0, nullptr}};
const OocClass kClass = {&kClass, &rssi_gprsApplication_Class, kEvents, 2, sizeof(rssi_gprsApplication),
                         "RssiGprsTestApp"};

// The drawing of one redraw: attached mark, detached mark, level.
std::vector<std::string> Drawn(unsigned attached, unsigned detached, unsigned level) {
    return {"cmd 145 0 " + std::to_string(attached), "cmd 144 0 " + std::to_string(detached),
            "cmd 146 " + std::to_string(level) + " 0"};
}

struct RssiGprs : ::testing::Test {
    rssi_gprsApplication app{};
    void SetUp() override {
        rssi_gprs_ports_use(&kPorts);
        g_out.clear();
        ooc_new(&kClass, &app, RSSI_GPRS_APP_OBJECT, 0);
        ooc_send0(&app, CL_START);
        // The panel server's answer: the panel is open.
        ooc_send0(&app, PANELAPP_OPENED);
    }
    void TearDown() override { rssi_gprs_ports_use(nullptr); }
    void In(std::uint16_t key, std::vector<std::uint8_t> bytes) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, bytes.data(), bytes.size());
        g_out.clear();
        ooc_send(&app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    void Signal(std::uint8_t strength) { In(RSSI_GPRS_KEY_SIGNAL, {0, 0x1E, strength, 0}); }
    // The display state with the given flag bytes set.
    void Display(std::vector<unsigned> flags) {
        std::vector<std::uint8_t> m(RSSI_GPRS_DISPLAY_BYTES, 0);
        m[1] = 0x54;
        for (unsigned f : flags) m[f] = 1;
        In(RSSI_GPRS_KEY_DISPLAY, m);
    }
    void Service(std::uint16_t value) {
        In(RSSI_GPRS_KEY_SERVICE, {0, 0x06, 0, 1, 0x47, 6, 0, 0, std::uint8_t(value >> 8), std::uint8_t(value)});
    }
    void Attach(std::uint8_t state) { In(RSSI_GPRS_KEY_ATTACH, {0, 0x35, 0, 1, 0x2C, 4, state, 0}); }
};

TEST(RssiGprsLevel, StrengthsToLevels) {
    const std::pair<unsigned, unsigned> cases[] = {{0, 0},  {1, 1},  {17, 1}, {18, 2}, {33, 2},  {34, 3},
                                                   {50, 3}, {51, 4}, {66, 4}, {67, 5}, {83, 5},  {84, 6},
                                                   {99, 6}, {100, 7}, {101, 7}, {255, 7}};
    for (auto [strength, level] : cases)
        EXPECT_EQ(rssi_gprs_level(static_cast<std::uint8_t>(strength)), level) << strength;
}

TEST_F(RssiGprs, StartOpensTheIndicatorPanelAndDrawsLevelZeroDetached) {
    rssi_gprsApplication fresh{};
    g_out.clear();
    ooc_new(&kClass, &fresh, RSSI_GPRS_APP_OBJECT, 0);
    ooc_send0(&fresh, CL_START);
    EXPECT_EQ(g_out, (std::vector<std::string>{"open 314 12"}));
    EXPECT_EQ(fresh.panel_state, SM_PANEL_OPENING);
    g_out.clear();
    ooc_send0(&fresh, PANELAPP_OPENED);
    EXPECT_EQ(g_out, Drawn(0, 1, 0));
    EXPECT_EQ(fresh.panel_state, SM_PANEL_OPEN_REPLACEABLE);
    // A later request finds the panel shown and opens nothing.
    g_out.clear();
    ooc_send(&fresh, RSSI_GPRS_EV_SERVICE, 1, 0, 0);
    EXPECT_TRUE(g_out.empty());
}

// A new level is kept while the display-state bytes are 0 and drawn at the
// next redraw; byte 19 lets a level change redraw, bytes 3, 10 and 12
// redraw whatever changed.
TEST_F(RssiGprs, LevelKeptUntilTheDisplayStateAllowsARedraw) {
    Signal(80);
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(app.level, 5);
    EXPECT_EQ(app.shown_level, 0);
    Display({19});
    EXPECT_EQ(g_out, Drawn(0, 1, 5));
    // The level unchanged: byte 19 alone does not redraw.
    Display({19});
    EXPECT_TRUE(g_out.empty());
    Signal(17);
    EXPECT_EQ(g_out, Drawn(0, 1, 1));
    for (unsigned flag : {3u, 10u, 12u}) {
        Display({flag});
        EXPECT_EQ(g_out, Drawn(0, 1, 1)) << flag;
    }
    // Other bytes do not redraw.
    Display({2, 11, 13, 18, 20, 51});
    EXPECT_TRUE(g_out.empty());
}

TEST_F(RssiGprs, AttachMarksFollowTheAttachStateOnlyWithService) {
    Attach(2);
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(app.attached_mark, 0u);
    EXPECT_EQ(app.detached_mark, 1u);
    Service(0x1E01);
    EXPECT_EQ(app.service, 1);
    Attach(2);
    EXPECT_EQ(g_out, Drawn(1, 0, 0));
    // Already attached: still redrawn.
    Attach(2);
    EXPECT_EQ(g_out, Drawn(1, 0, 0));
    Attach(1);
    EXPECT_EQ(g_out, Drawn(0, 1, 0));
    Service(0x1E00);
    EXPECT_EQ(app.service, 0);
    Attach(2);
    EXPECT_TRUE(g_out.empty());
    Service(0x1234);
    EXPECT_EQ(app.service, 2);
    // Without sub-blocks the info server's indication means service.
    Service(0x1E00);
    In(RSSI_GPRS_KEY_SERVICE, {0, 0x06, 0, 0});
    EXPECT_EQ(app.service, 1);
}

// Indications shorter than their fields, sub-blocks passing the payload or
// of the wrong type change nothing or count as not attached.
TEST_F(RssiGprs, MalformedIndicationsAreDropped) {
    Service(0x1E01);
    Attach(2);
    ASSERT_EQ(app.attached_mark, 1u);
    // The attach sub-block's length passes the payload: not attached.
    In(RSSI_GPRS_KEY_ATTACH, {0, 0x35, 0, 1, 0x2C, 5, 2, 0});
    EXPECT_EQ(app.attach, 0);
    EXPECT_EQ(app.detached_mark, 1u);
    Attach(2);
    // A zero length ends the walk before the attach sub-block.
    In(RSSI_GPRS_KEY_ATTACH, {0, 0x35, 0, 2, 0x10, 0, 0, 0, 0x2C, 4, 2, 0});
    EXPECT_EQ(app.attach, 0);
    // The attach sub-block after another one counts.
    In(RSSI_GPRS_KEY_ATTACH, {0, 0x35, 0, 2, 0x10, 4, 0, 0, 0x2C, 4, 2, 0});
    EXPECT_EQ(app.attach, 1);
    // The info server's first sub-block of another type, or too short.
    In(RSSI_GPRS_KEY_SERVICE, {0, 0x06, 0, 1, 0x48, 6, 0, 0, 0x1E, 0x00});
    EXPECT_EQ(app.service, 1);
    In(RSSI_GPRS_KEY_SERVICE, {0, 0x06, 0, 1, 0x47, 6, 0, 0, 0x1E});
    EXPECT_EQ(app.service, 1);
    // A signal without its strength; a display state short of its flags.
    In(RSSI_GPRS_KEY_SIGNAL, {0, 0x1E});
    EXPECT_EQ(app.level, 0);
    std::vector<std::uint8_t> shortDisplay(RSSI_GPRS_DISPLAY_BYTES - 1, 1);
    In(RSSI_GPRS_KEY_DISPLAY, shortDisplay);
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(app.display[3], 0);
}

}  // namespace

// The indicator panel itself: the commands of a redraw reach its bars and
// its mark; a level above 7 shows 7.
TEST(RssiGprsPanel, CommandsSetTheBarsAndTheAttachMark) {
    const PANEL_CHILD_ENTRY entry{1, 0, &Panel_Class.base, 0, 0, nullptr, &rssi_gprs_panel, 0};
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
    void* panel = ooc_new(&Panel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(static_cast<Panel*>(panel)->count, 2);
    EXPECT_EQ(rssi_gprs_panel_level(panel), 0);
    EXPECT_EQ(rssi_gprs_panel_attached(panel), 0);
    const auto redraw = [panel](unsigned attached, unsigned detached, unsigned level) {
        panel_post(panel, RSSI_GPRS_CMD_ATTACHED, UI_KIND_COMMAND, 0, attached, 0);
        panel_post(panel, RSSI_GPRS_CMD_DETACHED, UI_KIND_COMMAND, 0, detached, 0);
        panel_post(panel, RSSI_GPRS_CMD_LEVEL, UI_KIND_COMMAND, level, 0, 0);
    };
    redraw(1, 0, 5);
    EXPECT_EQ(rssi_gprs_panel_level(panel), 5);
    EXPECT_EQ(rssi_gprs_panel_attached(panel), 1);
    redraw(0, 1, 7);
    EXPECT_EQ(rssi_gprs_panel_level(panel), 7);
    EXPECT_EQ(rssi_gprs_panel_attached(panel), 0);
    redraw(1, 0, 8);
    EXPECT_EQ(rssi_gprs_panel_level(panel), 7);
    redraw(1, 0, 0);
    EXPECT_EQ(rssi_gprs_panel_level(panel), 0);
    ooc_send0(panel, OOC_DELETE);
}

// What the bars and the mark draw, row by row ('#' in the widget's
// foreground colour), in the zones of the layout.
std::vector<std::string> Rows(int x, int y, int width, int height, std::uint16_t background) {
    std::vector<std::string> rows;
    for (int r = y; r < y + height; ++r) {
        std::string row;
        for (int c = x; c < x + width; ++c) {
            std::uint16_t v = 0;
            std::memcpy(&v, gdi_lcd_disp.pixels + 2 * (r * gdi_lcd_disp.width + c), 2);
            row += v == background ? '.' : '#';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RssiGprsPanel, TheBarsUpToTheLevelAndTheMarkWhileAttached) {
    const PANEL_CHILD_ENTRY entry{1, 0, &Panel_Class.base, 0, 0, nullptr, &rssi_gprs_panel, 0};
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
    void* panel = ooc_new(&Panel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(static_cast<Panel*>(panel)->count, 2);
    auto* bars = static_cast<DrawableWidget*>(static_cast<Panel*>(panel)->children[0]);
    auto* mark = static_cast<DrawableWidget*>(static_cast<Panel*>(panel)->children[1]);
    const auto background = static_cast<std::uint16_t>(~bars->ctx.fg & 0x0FFF);
    ASSERT_EQ(mark->ctx.fg, bars->ctx.fg);
    const auto draw = [&](unsigned level, unsigned attached) {
        GDI_CONTEXT clear = gdi_default_context;
        clear.fg = background;
        gdi_fillrect(&gdi_lcd_disp, &clear, 0, 0, 128, 128);
        panel_post(panel, RSSI_GPRS_CMD_ATTACHED, UI_KIND_COMMAND, 0, attached, 0);
        panel_post(panel, RSSI_GPRS_CMD_DETACHED, UI_KIND_COMMAND, 0, attached ? 0 : 1, 0);
        panel_post(panel, RSSI_GPRS_CMD_LEVEL, UI_KIND_COMMAND, level, 0, 0);
        const WIDGET_RECT bars_zone{0, 0, 10, 18}, mark_zone{0, 18, 10, 6};
        ooc_send1(bars, WGT_DRAW, ooc_ptr(&bars_zone));
        ooc_send1(mark, WGT_DRAW, ooc_ptr(&mark_zone));
    };
    draw(3, 1);
    EXPECT_EQ(Rows(0, 0, 10, 24, background), (std::vector<std::string>{
                                                  "#####.....", ".###......", "..#.......", "..#.......",
                                                  "..........", "#.........", "..........", "#.........",
                                                  "..........", "#.........", "..........", "#.........",
                                                  "..........", "######....", "..........", "#####.....",
                                                  "..........", "####......", ".###......", "#.........",
                                                  "#.##...#..", "#..#..###.", ".###...#..", "..........",
                                              }));
    // Level 7 fills every bar; detached leaves the mark's zone empty.
    draw(7, 0);
    const std::vector<std::string> drawn = Rows(0, 0, 10, 24, background);
    EXPECT_EQ(drawn[5], "##########");
    EXPECT_EQ(drawn[17], "####......");
    for (int r = 18; r < 24; ++r) EXPECT_EQ(drawn[r], "..........") << r;
    ooc_send0(panel, OOC_DELETE);
}

}  // namespace rssi_gprs_test
