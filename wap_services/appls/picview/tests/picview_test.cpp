// The picture viewer on a running UI task: the images of a page collected,
// shown one at a time with previous and next (ignored at the ends and not
// offered), the single image without navigation, nothing to show. One phone
// per case.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/fatal.h"
#include "os_mem.h"
#include "viewer_fixture.h"
#include "vw_picview.h"

namespace {

using namespace dialog_test;
using namespace viewer_test;

constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kDown = 0xE008;

PictureViewer* App() { return PictureViewer_Instance(); }

struct Sent {
    std::uint16_t code;
    OocWord a1, a2;
};
std::mutex g_lock;
std::vector<Sent> g_commands;

void Observe(std::uint16_t code, OocWord a1, OocWord a2) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_commands.push_back({code, a1, a2});
}

std::vector<std::uint16_t> Codes() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::uint16_t> out;
    for (const Sent& s : g_commands) out.push_back(s.code);
    return out;
}

// The image the last image command showed, as its bytes.
std::string LastImage() {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_commands.rbegin(); it != g_commands.rend(); ++it) {
        if (it->code != PICVIEW_CMD_IMAGE) continue;
        const auto* record = reinterpret_cast<const PicviewImageRecord*>(it->a1);
        if (!record || !record->image) return "";
        return std::string(reinterpret_cast<const char*>(record->image + 1), record->image->size);
    }
    return "";
}

const std::string kBytes[3] = {"GIF89a-first", "GIF89a-second", "GIF89a-third"};
PicviewImage g_images[3];

// A new page with `n` images.
void Page(unsigned n) {
    InUi([n] {
        picview_command_observer = Observe;
        ooc_send(App(), PICTURE_VIEWER_OPEN, 0x5678, 0x5678, 0);
        for (unsigned i = 0; i < n; ++i) {
            g_images[i] = PicviewImage{reinterpret_cast<const std::uint8_t*>(kBytes[i].data()),
                                       static_cast<std::uint32_t>(kBytes[i].size())};
            ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&g_images[i]), 0, 0);
        }
    });
}

void Begin() { InUi([] { ooc_send(App(), PICTURE_VIEWER_OWNER, 1, 0x5678, 0); }); }

void Notify(std::uint16_t code) { InUi([code] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); }); }

bool Showing(std::uint16_t index) {
    return SettleUntil([index] { return App()->state == PICVIEW_SHOWING && App()->index == index; });
}

std::vector<std::u16string> Ids(std::initializer_list<std::uint16_t> ids) {
    std::vector<std::u16string> out;
    for (std::uint16_t id : ids) out.push_back(Text(id));
    return out;
}

void ThreeImages() {
    Page(3);
    Begin();
    ASSERT_TRUE(Showing(0));
    EXPECT_EQ(App()->requester, reinterpret_cast<void*>(0x5678));
    EXPECT_EQ(App()->count, 3);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{PICVIEW_CMD_IMAGE, PICVIEW_CMD_LABEL})) << "no 154 for three";
    EXPECT_EQ(LastImage(), kBytes[0]);
    // Previous on the first image: ignored, the panel stays.
    Notify(PICVIEW_NTF_PREVIOUS);
    Settle();
    EXPECT_EQ(App()->state, PICVIEW_SHOWING);
    EXPECT_EQ(Codes().size(), 2u);
    // Next twice: the panel closes and opens on each image.
    Notify(PICVIEW_NTF_NEXT);
    ASSERT_TRUE(Showing(1));
    EXPECT_EQ(LastImage(), kBytes[1]);
    Notify(PICVIEW_NTF_NEXT);
    ASSERT_TRUE(Showing(2));
    EXPECT_EQ(LastImage(), kBytes[2]);
    const std::size_t sent = Codes().size();
    Notify(PICVIEW_NTF_NEXT);
    Settle();
    EXPECT_EQ(App()->state, PICVIEW_SHOWING) << "next on the last image ignored";
    EXPECT_EQ(Codes().size(), sent);
    // The options on the last image offer previous only; back returns.
    Notify(PICVIEW_NTF_OPTIONS);
    const OptListDelegStart* r = ListShown(&App()->listDialog);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), Ids({PICVIEW_TXT_PREVIOUS}));
    EXPECT_EQ(Ref(r->title), Text(PICVIEW_TXT_TITLE));
    EXPECT_EQ(r->flags, PICVIEW_OPTIONS_FLAGS);
    Key(kBack);
    ASSERT_TRUE(Showing(2));
    EXPECT_EQ(App()->options, nullptr) << "the options block freed";
    // In the middle both; choosing next turns.
    Notify(PICVIEW_NTF_PREVIOUS);
    ASSERT_TRUE(Showing(1));
    Notify(PICVIEW_NTF_OPTIONS);
    r = ListShown(&App()->listDialog);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), Ids({PICVIEW_TXT_PREVIOUS, PICVIEW_TXT_NEXT}));
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(Showing(2));
    EXPECT_EQ(LastImage(), kBytes[2]);
    // On the first image next only; choosing it turns.
    Notify(PICVIEW_NTF_PREVIOUS);
    ASSERT_TRUE(Showing(1));
    Notify(PICVIEW_NTF_PREVIOUS);
    ASSERT_TRUE(Showing(0));
    Notify(PICVIEW_NTF_OPTIONS);
    r = ListShown(&App()->listDialog);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), Ids({PICVIEW_TXT_NEXT}));
    Key(kSoftKeyA);
    ASSERT_TRUE(Showing(1));
    // The end key closes; the table goes, the page's images stay.
    Notify(PICVIEW_NTF_END);
    ASSERT_TRUE(SettleUntil([] { return App()->state == PICVIEW_IDLE; }));
    EXPECT_EQ(App()->table, nullptr);
    EXPECT_EQ(App()->record, nullptr);
    EXPECT_EQ(App()->count, 0);
    EXPECT_EQ(App()->list.count, 3);
    EXPECT_TRUE(DialogsGone());
    // Started again it shows the same images from the first.
    Begin();
    ASSERT_TRUE(Showing(0));
    EXPECT_EQ(LastImage(), kBytes[0]);
    Notify(PICVIEW_NTF_BACK);
    ASSERT_TRUE(SettleUntil([] { return App()->state == PICVIEW_IDLE; }));
}

void OneImage() {
    Page(1);
    Begin();
    ASSERT_TRUE(Showing(0));
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{PICVIEW_CMD_IMAGE, PICVIEW_CMD_LABEL, PICVIEW_CMD_SINGLE}));
    Notify(PICVIEW_NTF_OPTIONS);
    Notify(PICVIEW_NTF_NEXT);
    Notify(PICVIEW_NTF_PREVIOUS);
    Settle();
    EXPECT_EQ(App()->state, PICVIEW_SHOWING) << "the options key does nothing, no turn";
    EXPECT_EQ(App()->listDialog, nullptr);
    EXPECT_EQ(Codes().size(), 3u);
    Notify(PICVIEW_NTF_BACK);
    ASSERT_TRUE(SettleUntil([] { return App()->state == PICVIEW_IDLE; }));
}

void NoImage() {
    // A page without images, then one whose only image cannot be copied.
    for (bool uncopiable : {false, true}) {
        Page(0);
        if (uncopiable)
            InUi([] {
                static const PicviewImage kEmpty{nullptr, 0};
                ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kEmpty), 0, 0);
                EXPECT_EQ(App()->list.count, 1);
                EXPECT_EQ(App()->list.entries[0].converted, 0);
            });
        Begin();
        Settle();
        EXPECT_EQ(App()->state, PICVIEW_IDLE);
        EXPECT_TRUE(Codes().empty());
        EXPECT_EQ(App()->base.handle, 0u) << "no panel";
    }
}

// A new page frees the images of the last one; at most six are copied.
void NewPageAndCopyLimit() {
    const unsigned blocks = LiveBlocks();
    InUi([] {
        static const std::string kSmall = "GIF89a";
        static const PicviewImage kImage{reinterpret_cast<const std::uint8_t*>(kSmall.data()),
                                         static_cast<std::uint32_t>(kSmall.size())};
        ooc_send(App(), PICTURE_VIEWER_OPEN, 1, 1, 0);
        for (int i = 0; i < 7; ++i) ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kImage), 0, 0);
        EXPECT_EQ(App()->list.count, 7);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(App()->list.entries[i].converted, i < 6 ? 1 : 0) << i;
        // The largest image that fits, and one byte more.
        static std::string big(PICVIEW_BLOCK_MAX - sizeof(PicviewBlockHeader), 'x');
        static const PicviewImage kFits{reinterpret_cast<const std::uint8_t*>(big.data()),
                                        static_cast<std::uint32_t>(big.size())};
        static const PicviewImage kTooBig{reinterpret_cast<const std::uint8_t*>(big.data()),
                                          static_cast<std::uint32_t>(big.size() + 1)};
        ooc_send(App(), PICTURE_VIEWER_OPEN, 1, 1, 0);
        ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kTooBig), 0, 0);
        ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kFits), 0, 0);
        EXPECT_EQ(App()->list.entries[0].converted, 0);
        EXPECT_EQ(App()->list.entries[1].converted, 1);
        ooc_send(App(), PICTURE_VIEWER_OPEN, 1, 1, 0);
        EXPECT_EQ(App()->list.count, 0);
    });
    EXPECT_EQ(LiveBlocks(), blocks) << "the copies freed";
}

void UnexpectedEventsChangeNothing() {
    const unsigned long before = host::assert_report_count();
    InUi([] {
        ooc_send(App(), PANELAPP_OPENED, 0, 0, 0);  // idle: not expected
        ooc_send(App(), OPT_DELEG_BACK, 0, 0, 0);
    });
    EXPECT_EQ(host::assert_report_count(), before + 2);
    EXPECT_EQ(App()->state, PICVIEW_IDLE);
}

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"ThreeImages", ThreeImages},
    {"OneImage", OneImage},
    {"NoImage", NoImage},
    {"NewPageAndCopyLimit", NewPageAndCopyLimit},
    {"UnexpectedEventsChangeNothing", UnexpectedEventsChangeNothing},
};

class PictureViewerTest : public ::testing::TestWithParam<Case> {};

void (*g_run)() = nullptr;

TEST_P(PictureViewerTest, OnTheUiTask) {
    g_run = GetParam().run;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_commands.clear();
    }
    dialog_test::Run([] {
        Start();
        if (!::testing::Test::HasFatalFailure()) g_run();
        InUi([] { picview_command_observer = nullptr; });
    });
}

INSTANTIATE_TEST_SUITE_P(Picview, PictureViewerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
