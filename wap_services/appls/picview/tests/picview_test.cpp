// The picture viewer on a running UI task: the images of a page collected,
// shown one at a time with previous and next (ignored at the ends and not
// offered), the single image without navigation, nothing to show. One phone
// per case.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "gifconv.h"
#include "host/fatal.h"
#include "object_recorder.h"
#include "os.h"
#include "rz_optionslist.h"
#include "text.h"
#include "os_mem.h"
#include "viewer_fixture.h"
#include "vw_picview.h"

namespace picview_test {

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

// GIF files written by giflib: one frame of width x height of one colour.
std::string GifByGiflib(int width, int height) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* bytes, int n) {
        static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(bytes), n);
        return n;
    }, &error);
    if (!gif) return "";
    GifColorType colours[2] = {{255, 255, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    bool ok = map && EGifPutScreenDesc(gif, width, height, 1, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(width), 1);
    for (int y = 0; ok && y < height; ++y) ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    if (map) GifFreeMapObject(map);
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok ? out : "";
}

// A WBMP file written by netpbm's pbmtowbmp: width x height, all black.
std::string WbmpByNetpbm(int width, int height) {
    char folder[] = "/tmp/r740-picview-XXXXXX";
    if (!mkdtemp(folder)) return "";
    const std::string pbm = std::string(folder) + "/in.pbm", wbmp = std::string(folder) + "/out.wbmp";
    {
        std::ofstream f(pbm);
        f << "P1\n" << width << " " << height << "\n";
        for (int i = 0; i < width * height; ++i) f << "1 ";
    }
    std::string out;
    if (std::system((std::string(R740_PBMTOWBMP) + " " + pbm + " > " + wbmp + " 2>/dev/null").c_str()) == 0) {
        std::ifstream in(wbmp, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);
    return out;
}

PicviewImage Image(const std::string& bytes) {
    return PicviewImage{reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
}

// The converted block as "width x height" (empty when none or its header
// is not the widget's attribute list of the block).
std::string Shown(const PicviewBlockHeader* b) {
    if (!b || b->kind != 8 || b->two != 2 || b->tag != 0x3019 || b->self != b) return "";
    const std::uint16_t attributes[5] = {0xC003, 0xC002, 0xC042, 0xC043, 0xC044};
    for (int i = 0; i < 5; ++i)
        if (b->values[i].attribute != attributes[i]) return "";
    return std::to_string(b->values[0].value) + "x" + std::to_string(b->values[1].value);
}

// The image the last image command showed.
std::string LastImage() {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_commands.rbegin(); it != g_commands.rend(); ++it) {
        if (it->code != PICVIEW_CMD_IMAGE) continue;
        const auto* record = reinterpret_cast<const PicviewImageRecord*>(it->a1);
        return record ? Shown(record->image) : "";
    }
    return "";
}

const std::string kBytes[3] = {"4x4", "5x3", "6x2"};
std::string g_files[3];
PicviewImage g_images[3];

// A new page with `n` images.
void Page(unsigned n) {
    InUi([n] {
        picview_command_observer = Observe;
        ooc_send(App(), PICTURE_VIEWER_OPEN, 0x5678, 0x5678, 0);
        for (unsigned i = 0; i < n; ++i) {
            g_images[i] = Image(g_files[i]);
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

// A new page frees the images of the last one; at most six are converted,
// a GIF by its first frame, else a WBMP; the block's limit counts the
// header as 32 bytes.
void NewPageAndCopyLimit() {
    const unsigned blocks = LiveBlocks();
    // 4 x 8041 pixels: a frame of 32168 bytes, which fits with the header;
    // 5 x 6433: 32172 (frames are whole words), which does not.
    static const std::string kSmall = GifByGiflib(2, 3), kFits = GifByGiflib(4, 8041),
                             kTooBig = GifByGiflib(5, 6433), kWbmp = WbmpByNetpbm(16, 8);
    ASSERT_FALSE(kSmall.empty() || kFits.empty() || kTooBig.empty() || kWbmp.empty());
    // A recorder in the place of the browser's options list.
    std::uint8_t* routes = object_recorder::Routes();
    InUi([routes] {
        routes[OPTIONSLIST_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
        object_recorder::UseRoutes();
        ASSERT_NE(object_recorder::Register(0, OPTIONSLIST_OBJECT, 0), 0);
    });
    InUi([] {
        static const PicviewImage kImage = Image(kSmall);
        ooc_send(App(), PICTURE_VIEWER_OPEN, 1, 1, 0);
        for (int i = 0; i < 7; ++i) ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kImage), 0, 0);
        EXPECT_EQ(App()->list.count, 7);
        for (int i = 0; i < 7; ++i) {
            const PicviewEntry& e = App()->list.entries[i];
            EXPECT_EQ(e.converted, i < 6 ? 1 : 0) << i;
            EXPECT_EQ(e.number, i + 1);
            EXPECT_EQ(Shown(e.block), i < 6 ? "2x3" : "") << i;
        }
        // The first two conversions offer the images in the options list.
        const std::vector<object_recorder::Event> offered = object_recorder::Events(0);
        ASSERT_EQ(offered.size(), 2u);
        EXPECT_EQ(offered[0].id, OPTIONSLIST_CHANGE);
        EXPECT_EQ(offered[0].a1, 1u);
        EXPECT_EQ(offered[0].a2, 1u) << "the flag";
        EXPECT_EQ(offered[0].a3, 1u);
        EXPECT_EQ(offered[1].a2, 2u) << "the text";
        EXPECT_EQ(offered[1].a3, ooc_ptr(TEXT_ID(1314)));
        EXPECT_EQ(App()->list.announced, 2);
        const PicviewBlockHeader* first = App()->list.entries[0].block;
        EXPECT_EQ(first->size(), 12) << "2 x 3 pixels and 4, in whole words";
        EXPECT_EQ(first->values[3].value, 1) << "one frame decoded";
        EXPECT_EQ(first->pixels()[4], 0) << "the first frame's first pixel, black (RGB 3-3-2)";

        static const PicviewImage kFitsImage = Image(kFits), kTooBigImage = Image(kTooBig), kWbmpImage = Image(kWbmp);
        static const std::string kText = "GIF89a-not-a-picture";
        static const PicviewImage kNotAnImage = Image(kText);
        ooc_send(App(), PICTURE_VIEWER_OPEN, 1, 1, 0);
        ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kTooBigImage), 0, 0);
        ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kFitsImage), 0, 0);
        ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kWbmpImage), 0, 0);
        ooc_send(App(), PICTURE_VIEWER_VALUE, ooc_ptr(&kNotAnImage), 0, 0);
        EXPECT_EQ(App()->list.entries[0].converted, 0) << "32 + 32172 > 32200, and no WBMP";
        EXPECT_EQ(Shown(App()->list.entries[1].block), "4x8041");
        EXPECT_EQ(App()->list.entries[1].block->size(), 32168);
        const PicviewBlockHeader* wbmp = App()->list.entries[2].block;
        EXPECT_EQ(Shown(wbmp), "16x8");
        if (wbmp) {
            EXPECT_EQ(wbmp->values[2].value, 0);
            EXPECT_EQ(wbmp->values[3].value, 1);
            EXPECT_EQ(wbmp->size(), wbmp_size(kWbmpImage.data, kWbmpImage.length));
        }
        EXPECT_EQ(App()->list.entries[3].converted, 0);
        EXPECT_EQ(App()->list.converted, 2);
        ooc_send(App(), PICTURE_VIEWER_OPEN, 1, 1, 0);
        EXPECT_EQ(App()->list.count, 0);
        EXPECT_EQ(App()->list.converted, 0);
    });
    EXPECT_EQ(LiveBlocks(), blocks) << "the blocks freed";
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
    for (int i = 0; i < 3; ++i) {
        g_files[i] = GifByGiflib(std::stoi(kBytes[i]), kBytes[i][2] - '0');
        ASSERT_FALSE(g_files[i].empty());
    }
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

}  // namespace picview_test
