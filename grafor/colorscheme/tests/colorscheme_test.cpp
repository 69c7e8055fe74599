// Colour schemes: the colours of the ids in every scheme, the palettes of
// the current scheme, damaged palette chunks, the schemes' names, and the
// ColorScheme object on a running kernel publishing a name as the panel
// server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colorscheme.h"
#include "colour_table.h"
#include "fw_test_support.h"
#include "pack_file.h"
#include "pale_format.h"
#include "pixmap_data.h"
#include "uilayout.h"

namespace {

using namespace pack_test;

class ColourSchemes : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
    }
    void TearDown() override {
        PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
        pixmap_data_palettes_clear();
    }
};

TEST_F(ColourSchemes, ColoursOfTheIds) {
    struct Case {
        std::uint8_t id;
        std::uint16_t colour;
    };
    // The cube from white to black; the frame painter's pastels; greys.
    const Case fixed[] = {{0, 0x0FFF}, {215, 0x0000}, {2, 0x0FF9}, {3, 0x0FF6}, {9, 0x0FC6}, {74, 0x09F9},
                          {210, 0x000F}, {216, 0x0EEE}, {225, 0x0111}, {249, 0x0F00}, {255, 0x0F80}};
    for (const Case& c : fixed)
        for (std::uint8_t scheme = 0; scheme <= 9; ++scheme)
            EXPECT_EQ(colorscheme_get_display_color(scheme, c.id), c.colour) << int(c.id) << " in " << int(scheme);
    // Scheme colours differ from scheme to scheme; numbers outside 1 to 8
    // give scheme 1's.
    for (std::uint8_t id = 226; id <= 248; ++id) {
        for (std::uint8_t a = 1; a <= 8; ++a)
            for (std::uint8_t b = a + 1; b <= 8; ++b)
                if (colorscheme_get_display_color(a, id) == colorscheme_get_display_color(b, id) && id > 228)
                    ADD_FAILURE() << "id " << int(id) << " same in schemes " << int(a) << " and " << int(b);
        EXPECT_EQ(colorscheme_get_display_color(0, id), colorscheme_get_display_color(1, id));
        EXPECT_EQ(colorscheme_get_display_color(9, id), colorscheme_get_display_color(1, id));
        EXPECT_EQ(colorscheme_get_display_color(1, id) & 0xF000, 0);
    }
}

TEST_F(ColourSchemes, PalettesOfTheCurrentSchemeAndNames) {
    pixmap_data_palettes_clear();
    EXPECT_EQ(colorscheme_get_current(), 1);
    EXPECT_EQ(colorscheme_load_palettes(), 0);  // scheme 1: index 0
    const GDI_PALETTE* ids = pixmap_data_palette(3);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->count, 256);
    EXPECT_EQ(gdi_palette_colour(ids, 244), colorscheme_get_display_color(1, 244));
    EXPECT_EQ(gdi_palette_colour(ids, 215), 0x0000);
    EXPECT_EQ(pixmap_data_palette(8), nullptr);

    EXPECT_EQ(colorscheme_scheme_load(3), 1);
    EXPECT_EQ(colorscheme_get_current(), 3);
    EXPECT_EQ(colorscheme_load_palettes(), 2);
    EXPECT_EQ(gdi_palette_colour(pixmap_data_palette(3), 244), colorscheme_get_display_color(3, 244));
    EXPECT_EQ(colorscheme_scheme_load(0), 0);
    EXPECT_EQ(colorscheme_scheme_load(9), 0);
    EXPECT_EQ(colorscheme_get_current(), 3);

    const char* names[] = {"Blue", "Green", "Orange", "Violet", "Red", "Teal", "Graphite", "Rose"};
    for (std::uint8_t i = 0; i < 8; ++i) {
        std::uint8_t length = 0;
        const std::uint16_t* name = colorscheme_name(i, &length);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name), length),
                  std::u16string(names[i], names[i] + std::char_traits<char>::length(names[i])));
    }
    EXPECT_EQ(colorscheme_name(8, nullptr), nullptr);
}

TEST_F(ColourSchemes, DamagedChunksAreNotUsed) {
    Bytes pack = RunDirectoryPack();
    const std::size_t pale = SectionOffset(pack, pale_format::kSectionId);
    ASSERT_NE(pale, 0u);
    // The third scheme's chunk: its type-3 palette runs past the chunk; the
    // fourth loses its name (its entry stays empty).
    std::size_t chunk = pale + PPM_SECTION_HEADER_SIZE;
    for (int i = 0; i < 2; ++i) chunk += (U32(pack, chunk + 4) + 3) & ~3u;
    const std::size_t data = chunk + PPM_CHUNK_HEADER_SIZE;
    const std::size_t directory = data + (pack[data + 34] | pack[data + 35] << 8);
    pack[directory + 3 * 4] = 0xFF;  // 255 colours from an offset near the end
    pack[directory + 3 * 4 + 2] = 0xF0;
    const std::size_t fourth = chunk + ((U32(pack, chunk + 4) + 3) & ~3u);
    pack[fourth + 8] = pack[fourth + 9] = 0;
    FixChecksum(pack, pale);
    PackFile file;
    file.Use(pack);
    ASSERT_EQ(ppm_verify(), 0);

    EXPECT_EQ(colorscheme_scheme_load(1), 1);
    const GDI_PALETTE before = *pixmap_data_palette(3);
    EXPECT_EQ(colorscheme_scheme_load(3), 0);
    EXPECT_EQ(pixmap_data_palette(3)->colours, before.colours);  // left as they were
    EXPECT_EQ(colorscheme_scheme_load(4), 0);
    EXPECT_EQ(colorscheme_load_palettes(), 0);
    EXPECT_EQ(colorscheme_name(3, nullptr), nullptr);
    // The damaged scheme keeps the library's own colours.
    EXPECT_EQ(colorscheme_get_display_color(3, 244), colour_table::SchemeColour(3, 244 - 226));
    EXPECT_EQ(colorscheme_scheme_load(5), 1);

    // Without a palette section nothing loads and nothing changes.
    const std::uint8_t* kept = pixmap_data_palette(3)->colours;
    ppmgen::PackWriter bare("no palettes", "T");
    bare.begin_section(ppm_fourcc('T', 'E', 'X', 'T'), "TEXTS");
    file.Use(bare.finish());
    colorscheme_reset_for_test();
    EXPECT_EQ(colorscheme_load_palettes(), 0);
    EXPECT_EQ(colorscheme_scheme_load(2), 0);
    EXPECT_EQ(pixmap_data_palette(3)->colours, kept);
}

// ---- On a running kernel ----

using namespace fwt;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_CS", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};
const std::uint16_t kKeys[] = {0xFFFF, 0x0E01, 0};
const std::uint16_t* const kSubs[] = {kKeys, nullptr};

TestObj listener_mem, panel_mem;
std::vector<Seen> seen;
std::vector<std::uint8_t> payload;
void Keep(TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    payload.assign(p, p + 4 + 2 * p[3]);
    CM_KMFMes_Free(p);
}

void SchemeTask() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    TestObj* listener = make_obj(&listener_mem, 0x22, 0, &seen);
    listener->hook = Keep;
    CM_ComMgr_SetReady(listener);
    CM_ComMgr_SetSubscriptions(listener, kSubs);
    CM_ComMgr_UpdateSubscriptions();

    // The panel server creates the object; it starts in scheme 1.
    TestObj* panel_server = make_obj(&panel_mem, 0x40, 0x0E, nullptr);
    CM_ComMgr_SetReady(panel_server);
    auto* object = static_cast<ColorScheme*>(ooc_new(&ColorScheme_Class, nullptr, ooc_ptr(panel_server), 0));
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(colorscheme_get_current(), 1);
    EXPECT_NE(pixmap_data_palette(3), nullptr);
    const std::uint32_t before = live_blocks();
    // The requests it cannot serve yet are freed.
    for (std::uint16_t key : {0x0E09, 0x4306, 0x4308}) {
        std::uint8_t* m = msg(static_cast<std::uint8_t>(key), 4, 0x10);
        ooc_send(object, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    EXPECT_EQ(live_blocks(), before);

    // The name of scheme index 2 in the panel server's name.
    colorscheme_send_scheme_name(2);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(seen.size(), 1u);
    if (!seen.empty()) {
        EXPECT_EQ(seen[0].key, 0x0E01);
        EXPECT_EQ(seen[0].sender_object, 0x40);
        EXPECT_EQ(seen[0].sender_resource, 0x0E);
    }
    const std::vector<std::uint8_t> expected = {0, 1, 2, 6, 0, 'O', 0, 'r', 0, 'a', 0, 'n', 0, 'g', 0, 'e'};
    EXPECT_EQ(payload, expected);
    // An index without a scheme sends nothing.
    colorscheme_send_scheme_name(8);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(seen.size(), 1u);
    ooc_send0(object, OOC_DELETE);
    kt::finish();
}

TEST(ColourSchemeObject, StartsInSchemeOneDropsRequestsAndPublishesNames) {
    PackFile::UseRunDirectoryPack();
    kt::Tables t;
    t.task(kTaskX, "TASK_CS", SchemeTask, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
