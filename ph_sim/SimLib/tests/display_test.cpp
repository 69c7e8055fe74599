// The display port, the frame bitmap and the UI managers: frames written to
// "MatrixDisplay" reach the UI process, the window and the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "SimDevice.h"
#include "SimFrameBitmap.h"
#include "SimulationStart.h"
#include "command_port_env.h"
#include "host_bridge_fake.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Frame bitmap ----

TEST(FrameBitmapTest, TwelveBitFrameBecomesTheBottomUpImage) {
    // 3 x 2 pixels: first row red, green, blue; second row white, black, grey.
    const std::uint16_t words[6] = {0x0F00, 0x00F0, 0x000F, 0x0FFF, 0x0000, 0x0888};
    Bytes raw(sizeof words);
    for (int i = 0; i < 6; ++i) {
        raw[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        raw[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    SimFrameBitmap* frame = SimFrameBitmapCreate(3, 2, 12);
    ASSERT_NE(frame, nullptr);
    SimFrameBitmapStore(frame, raw.data());
    const Bytes expected = {
        255, 255, 255, 0, 0, 0, 136, 136, 136,  // the last raw row first
        0, 0, 255, 0, 255, 0, 255, 0, 0,        // blue, green, red bytes
    };
    EXPECT_EQ(Bytes(SimFrameBitmapColourImage(frame), SimFrameBitmapColourImage(frame) + expected.size()), expected);
    const Bytes header = {0x42, 0x4D, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0,
                          44,   0,    0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    EXPECT_EQ(Bytes(SimFrameBitmapImageBuffer(frame), SimFrameBitmapImageBuffer(frame) + 32), header);
    EXPECT_EQ(SimFrameBitmapCompactSize(frame), 6u);
    EXPECT_EQ(SimFrameBitmapEquals(frame, 3, 2, 12, raw.data()), 1);
    EXPECT_EQ(SimFrameBitmapEquals(frame, 3, 2, 8, raw.data()), 0);
    raw[0] ^= 1;
    EXPECT_EQ(SimFrameBitmapEquals(frame, 3, 2, 12, raw.data()), 0);
    SimFrameBitmapDestroy(frame);
}

// Every 16-bit word (the top bits ignored) as its three bytes; the image is
// the last frame stored before it is read.
TEST(FrameBitmapTest, EveryTwelveBitWordAndTheLastStoreWins) {
    Bytes raw(256 * 256 * 2), other(256 * 256 * 2, 0x33);
    for (unsigned c = 0; c < 65536; ++c) {
        raw[2 * c] = static_cast<std::uint8_t>(c);
        raw[2 * c + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    SimFrameBitmap* frame = SimFrameBitmapCreate(256, 256, 12);
    ASSERT_NE(frame, nullptr);
    SimFrameBitmapStore(frame, other.data());
    SimFrameBitmapStore(frame, raw.data());
    const std::uint8_t* image = SimFrameBitmapColourImage(frame);
    int bad = 0;
    for (unsigned c = 0; c < 65536; ++c) {
        const std::uint8_t* p = image + ((255 - c / 256) * 256 + c % 256) * 3;
        if (p[0] != (c & 0xF) * 17 || p[1] != ((c >> 4) & 0xF) * 17 || p[2] != ((c >> 8) & 0xF) * 17) ++bad;
    }
    EXPECT_EQ(bad, 0);
    // The spare bytes behind the image stay clear.
    const std::uint8_t* buffer = SimFrameBitmapImageBuffer(frame);
    EXPECT_EQ(Bytes(buffer + 32 + 256 * 256 * 3, buffer + 32 + 256 * 256 * 3 + 28), Bytes(28, 0));
    SimFrameBitmapStore(frame, other.data());
    EXPECT_EQ(Bytes(SimFrameBitmapColourImage(frame), SimFrameBitmapColourImage(frame) + 3), (Bytes{51, 51, 51}));
    SimFrameBitmapDestroy(frame);
}

TEST(FrameBitmapTest, EightBitPixelsAndTheirColumnOrder) {
    // 2 x 2: 0xE0 red, 0x03 blue / 0x1C green, 0xFF white.
    const Bytes raw = {0xE0, 0x03, 0x1C, 0xFF};
    SimFrameBitmap* frame = SimFrameBitmapCreate(2, 2, 8);
    ASSERT_NE(frame, nullptr);
    SimFrameBitmapStore(frame, raw.data());
    const Bytes image = {0, 255, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0};
    EXPECT_EQ(Bytes(SimFrameBitmapColourImage(frame), SimFrameBitmapColourImage(frame) + image.size()), image);
    // Column by column: (0,0), (0,1), (1,0), (1,1).
    const Bytes compact = {0xE0, 0x1C, 0x03, 0xFF};
    EXPECT_EQ(Bytes(SimFrameBitmapCompact(frame), SimFrameBitmapCompact(frame) + SimFrameBitmapCompactSize(frame)),
              compact);
    SimFrameBitmapDestroy(frame);
}

// ---- Display port ----

// The window's services as seen by the native UI.
struct WindowSeen {
    std::mutex lock;
    std::vector<std::pair<const void*, float>> frames;
    std::vector<std::pair<int, int>> inits;
};
WindowSeen g_window;

class DisplayTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimulationStartResetForTest();
        SimDisplayPortHandlersSet();
        display_ = NewDisplay();
    }
    void TearDown() override {
        ResetCommandPort();
        SimulationStartResetForTest();
        CommandPortEnv::TearDown();
    }
    static SimHandle NewDisplay() {
        SimHandle h = 0;
        EXPECT_EQ(HWCreate("MatrixDisplay", "test", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                           KAVO_HW_NOT_BUFFERED, 0, nullptr, &h),
                  SIM_OK);
        return h;
    }
    void Init() {
        const std::uint32_t message[3] = {136, 128, 128};
        ASSERT_EQ(HWOutput(display_, sizeof message, message), SIM_OK);
    }
    // A frame message of the given depth whose pixels are `seed` + index.
    static Bytes Frame(int depth, int seed) {
        const std::size_t pixels = 128 * 128;
        Bytes m(4 + (depth == 8 ? pixels : 2 * pixels));
        m[0] = 137;
        for (std::size_t i = 4; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(seed + i);
        if (depth == 12)
            for (std::size_t i = 5; i < m.size(); i += 2) m[i] &= 0x0F;
        return m;
    }
    void Write(const Bytes& message) {
        ASSERT_EQ(HWOutput(display_, static_cast<std::uint32_t>(message.size()), message.data()), SIM_OK);
    }
    // The next datagram must be the display's initialisation (128 x 128).
    void ExpectInitialisationSent() {
        Bytes d;
        ASSERT_TRUE(Peer().Receive(&d));
        EXPECT_EQ(d, (Bytes{4, 94, 0, 2, 0, 0, 0, 0, 0, 128, 128}));
    }
    // The next datagram must be the 12-bit frame of `message`, whole.
    void ExpectFrameSent(const Bytes& message) {
        Bytes d;
        ASSERT_TRUE(Peer().Receive(&d));
        ASSERT_EQ(d.size(), 2u + 32768u);
        EXPECT_EQ(d[0], 7);
        EXPECT_EQ(d[1], 12);
        EXPECT_TRUE(std::equal(message.begin() + 4, message.end(), d.begin() + 2));
    }
    // The next datagram must be message `id`: nothing else came before it.
    void ExpectNextIsMessage(int id) {
        CCommManager_SendPhoneMessage(id, nullptr, nullptr, nullptr);
        Bytes d;
        ASSERT_TRUE(Peer().Receive(&d));
        PhoneMessageSeen seen;
        ASSERT_TRUE(ParsePhoneMessage(d, &seen)) << "datagram of " << d.size() << " bytes";
        EXPECT_EQ(seen.id, id);
    }
    SimHandle display_ = 0;
};

TEST_F(DisplayTest, FramesReachTheUiProcessOnlyWhenTheyChange) {
    StartCommandPort(true, false, "UIUseNative=OFF\n");
    FakeHostBridge bridge;
    Write(Frame(12, 1));  // before the initialisation: lost
    Init();
    ExpectInitialisationSent();

    const Bytes first = Frame(12, 1);
    Write(first);
    ExpectFrameSent(first);

    Write(first);  // unchanged: skipped
    ExpectNextIsMessage(11);

    SimLightIndicatorSet(1);  // a light change re-sends it
    Write(first);
    Bytes d;
    ASSERT_TRUE(Peer().Receive(&d));
    EXPECT_EQ(d.size(), 2u + 32768u);
    Write(first);
    ExpectNextIsMessage(13);

    // Depth 8: the frame column by column.
    const Bytes eight = Frame(8, 3);
    Write(eight);
    ASSERT_TRUE(Peer().Receive(&d));
    ASSERT_EQ(d.size(), 2u + 16384u);
    EXPECT_EQ(d[0], 7);
    EXPECT_EQ(d[1], 8);
    for (std::size_t x : {0u, 5u, 127u})
        for (std::size_t y : {0u, 64u, 127u}) EXPECT_EQ(d[2 + x * 128 + y], eight[4 + y * 128 + x]) << x << "," << y;

    // Messages of other lengths are dropped, one byte off each frame size
    // included; nothing is read past them.
    Bytes shortFrame(100, 0);
    shortFrame[0] = 137;
    Write(shortFrame);
    Write(Bytes{137, 0});
    for (const std::uint32_t length : {SIM_FRAME_MESSAGE_DEPTH8 - 1, SIM_FRAME_MESSAGE_DEPTH8 + 1,
                                       SIM_FRAME_MESSAGE_DEPTH12 - 1, SIM_FRAME_MESSAGE_DEPTH12 + 1}) {
        Bytes offByOne = Frame(length > SIM_FRAME_MESSAGE_DEPTH8 + 1 ? 12 : 8, 9);
        offByOne.resize(length, 0x21);
        Write(offByOne);
    }
    ExpectNextIsMessage(16);

    // The host saw each frame with its full length.
    std::lock_guard<std::mutex> guard(bridge.lock);
    ASSERT_EQ(bridge.lcdInits, (std::vector<std::pair<int, int>>{{128, 128}}));
    ASSERT_EQ(bridge.lcdFrames.size(), 3u);
    EXPECT_EQ(bridge.lcdFrames[0].size(), 32768u);
    EXPECT_EQ(bridge.lcdFrames[2].size(), 16384u);
}

TEST_F(DisplayTest, AFrameBeforeTheInitialisationIsSentBehindIt) {
    StartCommandPort(true, false, "UIUseNative=OFF\n");
    SimFrameBitmap* frame = SimFrameBitmapCreate(128, 128, 12);
    const Bytes raw(32768, 0x01);
    SimFrameBitmapStore(frame, raw.data());
    CCommManager_DisplayChanged(frame, 1.0f);
    ExpectInitialisationSent();
    Bytes d;
    ASSERT_TRUE(Peer().Receive(&d));
    EXPECT_EQ(d.size(), 32770u);
    SimFrameBitmapDestroy(frame);
}

// The native UI on, but no window in this process: the start registers the
// standard UI in the window's place, and the frames reach the command port's
// peer and the host instead of a view that does not exist.
TEST_F(DisplayTest, WithoutTheWindowFramesGoToThePeerAndTheHost) {
    StartCommandPort(true, false, "UIUseNative=ON\n");
    FakeHostBridge bridge;
    ASSERT_TRUE(SimUIUseNative());
    ASSERT_FALSE(SimWindowShowsDisplay());
    Init();
    ExpectInitialisationSent();
    const Bytes frame = Frame(12, 5);
    Write(frame);
    ExpectFrameSent(frame);
    std::lock_guard<std::mutex> guard(bridge.lock);
    EXPECT_EQ(bridge.lcdInits, (std::vector<std::pair<int, int>>{{128, 128}}));
    ASSERT_EQ(bridge.lcdFrames.size(), 1u);
    EXPECT_TRUE(std::equal(frame.begin() + 4, frame.end(), bridge.lcdFrames[0].begin()));
}

void WindowInit(int w, int h) {
    std::lock_guard<std::mutex> guard(g_window.lock);
    g_window.inits.emplace_back(w, h);
}
void WindowFrame(const void* frame, float light) {
    std::lock_guard<std::mutex> guard(g_window.lock);
    g_window.frames.emplace_back(frame, light);
}

TEST_F(DisplayTest, TheWindowPaintsAndTheBacklightReshowsTheFrame) {
    // Both UIs: the window paints, the UI process gets the life cycle only.
    StartCommandPort(true, true, "UIUseNative=ON\n");
    SimHostBridge table = SimHost();
    table.displayInit = WindowInit;
    table.displayFrame = WindowFrame;
    table.windowUsed = [] { return 1; };
    SimHostBridgeRegister(&table);
    {
        std::lock_guard<std::mutex> guard(g_window.lock);
        g_window.frames.clear();
        g_window.inits.clear();
    }
    Init();
    Write(Frame(12, 7));
    SimBacklightSet(1.0);  // before the phone started: only the indicator
    EXPECT_EQ(SimLightIndicatorGet(), 1);
    DevicePhoneStarted();
    SimBacklightSet(1.0);
    SimBacklightSet(0.05);
    CCommManager_PhoneStarting();
    Bytes d;
    ASSERT_TRUE(Peer().Receive(&d));  // 94 from the standard UI, then 90
    ASSERT_TRUE(Peer().Receive(&d));
    EXPECT_EQ(d, (Bytes{4, 90, 0, 0, 0, 0, 0, 0, 0}));
    SimHostBridgeRegister(nullptr);
    const SimFrameBitmap* shown = SimDisplayFrameGet();
    std::lock_guard<std::mutex> guard(g_window.lock);
    EXPECT_EQ(g_window.inits, (std::vector<std::pair<int, int>>{{128, 128}}));
    ASSERT_EQ(g_window.frames.size(), 3u);
    EXPECT_EQ(g_window.frames[0].second, 1.0f);
    EXPECT_EQ(g_window.frames[1].second, 2.0f);
    EXPECT_EQ(g_window.frames[2].second, 1.0f);
    EXPECT_EQ(g_window.frames[0].first, g_window.frames[1].first);
    EXPECT_EQ(g_window.frames[0].first, shown);
}

TEST_F(DisplayTest, UiManagerTakesAtMostTwoUis) {
    EXPECT_FALSE(SimUiManagerGet()->AddUI(2));
    EXPECT_TRUE(SimUiManagerGet()->AddUI(SIM_UI_STANDARD));
    EXPECT_TRUE(SimUiManagerGet()->AddUI(SIM_UI_NATIVE));
    EXPECT_FALSE(SimUiManagerGet()->AddUI(SIM_UI_STANDARD));
    EXPECT_EQ(SimUiManagerGet()->Count(), 2u);
}

TEST(KeyMapTest, HostKeyIdsBecomePhoneKeyCodes) {
    const std::pair<int, std::uint32_t> cases[] = {{1, '1'},     {9, '9'},     {10, '0'},    {11, '#'},
                                                   {12, '*'},    {14, 0xE005}, {15, 0xE006}, {23, 0xE007},
                                                   {24, 0xE008}, {25, 0xE003}, {26, 0xE004}, {27, 0xE00D},
                                                   {28, 0xE00E}, {0, 0},       {13, 0},      {16, 0},
                                                   {22, 0},      {29, 0xE00C}, {30, 0},      {255, 0}};
    for (const auto& [key, code] : cases) EXPECT_EQ(SimKeyCodeOf(static_cast<std::uint8_t>(key)), code) << key;
}

}  // namespace
