// The picture media object over pictures written here by libpng and giflib,
// read through RAM content sources: the class query, a still PNG and an
// animated GIF drawn through a graphics context lock onto the LCD (each
// frame equal to its golden picture), the frame pacing on the framework
// timers (their ticks read back, their expiries delivered as the timer
// service delivers them), start, stop and reset, properties, verbs, the
// screen saver verb, details and decode errors.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "MO_base.h"
#include "ScreenSaverDelegate.h"
#include "cm_source.h"
#include "cm_timer.h"
#include "fs.h"
#include "golden.h"
#include "ime.h"
#include "l_gdi_context.h"
#include "mo_image.h"
#include "mo_objects.h"
#include "os_mem.h"
#include "ram_source.h"
#include "text.h"
#include "texts_en.h"
#include "ppm_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The text record is built under this language code and the current language is set to the same
// one, so that text ids resolve to the record made in SetUp.
constexpr std::uint8_t kEnglish = 35;

// ---- Pictures ----

struct Rgb {
    std::uint8_t r, g, b;
};
using Frame = std::vector<Rgb>;  // rows top to bottom

// Returns the file's bytes, or an empty vector when libpng fails; the tests that check for an
// empty result do so before they use the picture.
Bytes PngByLibpng(int w, int h, const Frame& pixels) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Libpng reports an error by jumping back to this setjmp, which then returns nonzero and leads
    // to the cleanup. When the write struct is null, info is null too, and the test ends before it
    // touches the jump buffer.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    // The output vector travels as libpng's io pointer, and the callback appends each piece to it,
    // so no file is needed. Nothing is held back, hence the null flush function.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    // Eight bits for each of three channels and no interlacing: each row is written once, top to
    // bottom, as w * 3 bytes, which is what the row buffer below is sized for.
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb& c = pixels[static_cast<std::size_t>(y * w + x)];
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An animated GIF: each frame covers the whole picture with colour indexes
// into the palette, its delay in hundredths of a second.
struct GifFrame {
    std::vector<std::uint8_t> indexes;
    int delay;
};
// All giflib results are gathered in one flag, so a failing step skips the later writes but still
// reaches the cleanup. The result is the complete file or an empty vector, never a partial one.
Bytes GifByGiflib(int w, int h, const std::vector<Rgb>& palette, const std::vector<GifFrame>& frames) {
    Bytes out;
    int error = 0;
    // Giflib takes the callback's return value as the number of bytes written and treats a smaller
    // one as a write error, so the whole n is returned.
    GifFileType* gif = EGifOpen(&out,
                                [](GifFileType* g, const GifByteType* bytes, int n) {
                                    auto* o = static_cast<Bytes*>(g->UserData);
                                    o->insert(o->end(), bytes, bytes + n);
                                    return n;
                                },
                                &error);
    if (!gif) return {};
    // This selects the GIF89a header, the version that defines the graphic control extension
    // carrying the delays. It has to come before the screen descriptor, because that call writes
    // the header.
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> colours;
    for (const Rgb& c : palette) colours.push_back({c.r, c.g, c.b});
    // Giflib makes a colour map only for a power of two of entries and returns null otherwise; the
    // palette used here has 8.
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    for (const GifFrame& f : frames) {
        // The first byte holds disposal method 1 (leave the frame in place) in bits 2 to 4 and a
        // clear transparency bit, so the index 7 at the end has no effect. The delay goes low byte
        // first: 20 hundredths become 0x14, 0x00.
        const GifByteType control[4] = {0x04, static_cast<GifByteType>(f.delay & 0xFF),
                                        static_cast<GifByteType>(f.delay >> 8), 7};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(f.indexes.data() + y * w), w) == GIF_OK;
    }
    // The screen descriptor call made its own copy of the map, so this one is freed whether or not
    // the writing went well.
    if (map) GifFreeMapObject(map);
    // The close stands left of the && so that it runs even after an earlier failure: it writes the
    // trailer and releases the giflib object.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok ? out : Bytes{};
}

// The still picture: four colour bands and a diagonal.
constexpr int kPngW = 12, kPngH = 8;
// Each band is 3 columns wide, chosen by x / 3: the pixel (4, 2) is in band 1, green, while (4, 4)
// lies on the diagonal and is black. The diagonal makes a mirrored or shifted picture differ from
// the right one.
Frame StillPixels() {
    const Rgb bands[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    Frame f;
    for (int y = 0; y < kPngH; ++y)
        for (int x = 0; x < kPngW; ++x) f.push_back(x == y ? Rgb{0, 0, 0} : bands[x / 3]);
    return f;
}

// The animation: three frames of a square moving to the right.
constexpr int kGifW = 8, kGifH = 6;
// Index 0, the frames' background, is white like the background that Draw paints, so white pixels
// compare equal whether or not the lock copies them.
const std::vector<Rgb> kPalette = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 0, 255},
                                   {0, 255, 0},     {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
// The square takes columns left to left + 2 and rows 1 to 4. The largest left used is 5, which
// ends at column 7, the last of the 8; a greater one would run into the next row.
GifFrame SquareAt(int left, std::uint8_t colour, int delay) {
    GifFrame f{std::vector<std::uint8_t>(kGifW * kGifH, 0), delay};
    for (int y = 1; y < 5; ++y)
        for (int x = left; x < left + 3; ++x) f.indexes[static_cast<std::size_t>(y * kGifW + x)] = colour;
    return f;
}
// Each frame differs in position, colour and delay, so a test can tell which frame is on the LCD
// and whose delay the frame timer was started with.
const std::vector<GifFrame> kGifFrames = {SquareAt(0, 2, 10), SquareAt(2, 3, 20), SquareAt(5, 1, 30)};

// ---- Objects that stand for the media widget ----

struct Note {
    // The id is the first argument of MO_NOTIFY, the kind of notification, and not the event
    // number; a and b are the two arguments after it.
    OocWord id, a, b;
};

// The client: records what the object notifies; "draw again" asks for a
// redraw, which the test runs after the event (as a widget redraws later).
struct Client {
    // The tests fill this object in place instead of creating it with ooc_new, so the class
    // pointer has to be set by hand before a message is sent to it.
    const OocClass* cls;
    std::vector<Note>* heard;
    int* redraws;
};
OocWord ClientNotify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* c = static_cast<Client*>(o);
    c->heard->push_back({a1, a2, a3});
    // Only the redraw request is counted. Drawing from inside the handler would call the picture
    // object again while it is still in the event that sent the note.
    if (a1 == MO_IMAGE_NOTE_CHANGED) ++*c->redraws;
    return 0;
}
const OocEvent kClientEvents[] = {{MO_NOTIFY, ClientNotify}, {0, nullptr}};
const OocClass Client_Class = {&Client_Class, &Object_Class, kClientEvents, 1, sizeof(Client), "Test client"};

// The lock's owner: a redraw it is asked for is run later too.
struct Owner {
    const OocClass* cls;
    int* redraws;
};
// The fixture points this counter and the client's at the same integer, so Settle handles a redraw
// in the same way whichever of the two was asked for it.
OocWord OwnerRedraw(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++*static_cast<Owner*>(o)->redraws;
    return 0;
}
const OocEvent kOwnerEvents[] = {{LGC_OWNER_REDRAW, OwnerRedraw}, {0, nullptr}};
const OocClass Owner_Class = {&Owner_Class, &Object_Class, kOwnerEvents, 1, sizeof(Owner), "Test lock owner"};

// A requester of verbs.
OocWord RequesterNotify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // This handler only records: the requester uses the Client layout with a null redraw counter,
    // which ClientNotify would follow on a redraw note.
    static_cast<Client*>(o)->heard->push_back({a1, a2, a3});
    return 0;
}
const OocEvent kRequesterEvents[] = {{MO_NOTIFY, RequesterNotify}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &Object_Class, kRequesterEvents, 1, sizeof(Client),
                                  "Test requester"};

// SetUp runs before each test, but the timer table of the task is set up once for the process: the
// initialiser of a static local runs only on the first call. The pair is static as well, so it
// outlives that call.
void UseTaskTimers() {
    static const bool ready = [] {
        static const CM_TimerPair pair{0, CM_TIMER_KIND_SHORT};
        CM_Timer_TaskInit(&pair, 1);
        return true;
    }();
    (void)ready;
}

// The area is larger than both pictures (12 by 8 and 8 by 6) and does not start at the origin, so
// a wrong offset or a missing centring shows up in the compared pixels.
const LGC_AREA kArea{20, 30, 16, 10};

// A test works on one picture object at a time, z_, over one content buffer. Time does not pass by
// itself here: the tests deliver the timer expiries through Expire and run the requested redraws
// through Settle.
class PictureObject : public ::testing::Test {
protected:
    void SetUp() override {
        // The block pools and the heaps come first, since the objects created further down are
        // allocated from them.
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        UseTaskTimers();
        // The record takes the texts from kCommonCount on, while english_ keeps the whole list, so
        // the tests can look up an expected text in it directly by its text id.
        record_ = ppmgen::text_record(kEnglish,
                                      std::vector<std::u16string>(english_.begin() + ppmgen::kCommonCount,
                                                                  english_.end()),
                                      {}, ppmgen::default_code_table());
        // The list holds a pointer into record_, which therefore must not change while the record
        // is in use; TearDown takes the list out of use before the fixture's members go.
        list_[0] = record_.data();
        text_records_use_for_test(list_, 1);
        text_code_table_set_for_test(nullptr);
        text_current_language = kEnglish;
        scrsaver_deleg_standin_reset();
        gdi_bitmap_clear(gdi_lcd_disp.pixels, GDI_TYPE_RGB444, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
        client_ = Client{&Client_Class, &heard_, &redraws_};
        requester_ = Client{&Requester_Class, &requested_, nullptr};
        owner_ = Owner{&Owner_Class, &redraws_};
        lock_ = static_cast<LockGDIContext*>(ooc_new(&LockGDIContext_Class, nullptr, ooc_ptr(&owner_), 0xFF));
        ASSERT_NE(lock_, nullptr);
        ooc_send1(lock_, LGC_SET_AREA, ooc_ptr(&kArea));
        ooc_send2(lock_, LGC_SET_ACTIVE, 1, ooc_ptr(lock_));
    }
    void TearDown() override {
        // The picture object goes before the lock because its end detaches it from the lock. A
        // test that deletes the object itself sets z_ to null, which keeps this from deleting it a
        // second time.
        if (z_) ooc_send0(z_, OOC_DELETE);
        z_ = nullptr;
        // The lock counts its references, so the owner gives up its own one instead of deleting
        // the lock.
        if (lock_) ooc_send1(lock_, LGC_DETACH, ooc_ptr(&owner_));
        lock_ = nullptr;
        text_records_use_for_test(nullptr, 0);
        scrsaver_deleg_standin_reset();
        // A descriptor that is still live means that a picture object or a test did not release
        // its source.
        EXPECT_EQ(RAM_Source_live_descriptors(), 0u);
    }

    // The descriptor gets a pointer into content_ and no release function, so the fixture keeps
    // the bytes. A second call replaces content_; the earlier source has to be deleted before
    // that.
    CM_Source* Source(const Bytes& bytes, OocWord hint = 0) {
        content_ = bytes;
        RAM_SOURCE_DESC* d =
            RAM_Source_describe_buffer(content_.data(), static_cast<std::uint32_t>(content_.size()), nullptr);
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        CM_Source* s = CM_Source_Create(&d->id);
        // A hint of 0 posts nothing, which leaves the class query with the bytes alone to decide
        // on.
        if (s && hint) CM_Source_PostRequest(s, 7, hint);
        return s;
    }
    // The query is sent to the class itself, so it needs no object and can choose the type that
    // the constructor is given afterwards.
    std::uint32_t Query(CM_Source* s) {
        return static_cast<std::uint32_t>(
            ooc_send2(const_cast<OocClass*>(&ZivovOvuvudUVOD_Class), MO_ACCEPT_SOURCE, ooc_ptr(s), 0));
    }
    // The object over the bytes, of the type its class answers, with the
    // client and the lock.
    ZivovOvuvudUVOD* Make(const Bytes& bytes, bool with_lock = true) {
        CM_Source* s = Source(bytes);
        if (!s) return nullptr;
        // The constructor gets the query's answer, not a fixed code, because the object takes its
        // picture format for decoding from it.
        const std::uint32_t type = Query(s);
        z_ = static_cast<ZivovOvuvudUVOD*>(ooc_new(&ZivovOvuvudUVOD_Class, nullptr, ooc_ptr(s), type));
        ooc_send1(z_, MO_ADD_CLIENT, ooc_ptr(&client_));
        // Pictures at their own size: their pixels are the test's oracle.
        if (!enlarge_) ooc_send2(z_, MO_SET_PROPERTY, 4, 1);
        if (with_lock) ooc_send2(z_, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(lock_));
        // Joining the client and setting the property and the lock can all notify; clearing here
        // lets the tests count only what follows.
        heard_.clear();
        return z_;
    }

    // The widget's draw: its white background, then the object renders into
    // the area and the lock brings its current buffer to the LCD (white is
    // the lock's transparent colour) and tells the object.
    void Draw() {
        // Each draw starts from a plain white area, as the widget would paint it. Without that,
        // pixels that the lock leaves out as transparent would still show the frame before.
        const auto white = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 255, 255, 255));
        for (int y = 0; y < kArea.height; ++y)
            for (int x = 0; x < kArea.width; ++x)
                std::memcpy(gdi_lcd_disp.pixels + (static_cast<std::size_t>(kArea.y + y) * GDI_LCD_WIDTH + kArea.x + x) * 2,
                            &white, 2);
        const MO_AREA area{kArea.x, kArea.y, kArea.width, kArea.height};
        // The object only renders into the lock's buffers; the LCD changes with the flush after
        // it, so the two have to stay in this order.
        ooc_send2(z_, MO_DRAW, ooc_ptr(&area), ooc_ptr(&area));
        ooc_send2(lock_, LGC_FLUSH, ooc_ptr(&kArea), ooc_ptr(&kArea));
    }
    // Redraws asked for meanwhile, until none is left.
    void Settle() {
        // The counter is cleared before drawing, since a draw may ask for the next one. Twenty
        // rounds bound the loop: an object that asks for a redraw on every draw fails the check
        // below instead of hanging the test.
        for (int i = 0; i < 20 && redraws_ > 0; ++i) {
            redraws_ = 0;
            Draw();
        }
        EXPECT_EQ(redraws_, 0);
    }
    // Delivers the expiry of the object's timer as the timer service does,
    // after checking the ticks it was started with.
    void Expire(std::uint32_t handle, std::uint8_t user, std::uint32_t ticks) {
        // A handle of 0 means that the timer is not running. The assertion then leaves only this
        // helper and not the test that called it, so the lines after the call still run.
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(CM_Timer_Started(handle), ticks);
        // The user number tells the object which of its two timers has expired; the handle alone
        // is read from the object just before.
        ooc_send(z_, CM_TIMER_EXPIRY, handle, user, 0);
        Settle();
    }
    // The defer timer paces the decoding, one slice at each expiry, and the frame timer decides
    // when a waiting frame is shown. The tests advance them separately to see the states in
    // between.
    void ExpireDefer() { Expire(z_->defer_timer, MO_IMAGE_DEFER_TIMER, MO_IMAGE_DEFER_TICKS); }
    void ExpireFrame(std::uint32_t ticks) { Expire(z_->frame_timer, MO_IMAGE_FRAME_TIMER, ticks); }

    // The LCD inside the lock's area.
    ::testing::AssertionResult Shows(const std::string& golden_name) {
        // The area's rows lie a whole LCD width apart in memory, so they are copied into a compact
        // buffer that can be compared as a display of its own.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kArea.width) * kArea.height * 2);
        for (int y = 0; y < kArea.height; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * kArea.width * 2,
                        gdi_lcd_disp.pixels + (static_cast<std::size_t>(kArea.y + y) * GDI_LCD_WIDTH + kArea.x) * 2,
                        kArea.width * 2u);
        const GDI_DISPLAY area{pixels.data(), 0, 0, kArea.width, kArea.height, GDI_TYPE_RGB444};
        return golden::MatchesGolden(golden_name, area);
    }
    // The LCD pixel at (x, y) of the area, 12 bits.
    std::uint16_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(kArea.y + y) * GDI_LCD_WIDTH + kArea.x + x) * 2;
        // The pixel is stored low byte first and uses 12 of its 16 bits; the mask drops the upper
        // four.
        return static_cast<std::uint16_t>((gdi_lcd_disp.pixels[i] | gdi_lcd_disp.pixels[i + 1] << 8) & 0x0FFF);
    }
    static std::uint16_t Colour(const Rgb& c) {
        return static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, c.r, c.g, c.b));
    }
    // The frame's pixels, centred in the area.
    void ExpectFrame(const GifFrame& f) {
        // For the 8 by 6 animation in the 16 by 10 area this gives a left margin of 4 and a top
        // margin of 2.
        const int left = (kArea.width - kGifW) / 2, top = (kArea.height - kGifH) / 2;
        // A wrong frame could differ in dozens of pixels: the count limits the messages to the
        // first four, and one of them is enough to fail the test.
        int wrong = 0;
        for (int y = 0; y < kGifH; ++y)
            for (int x = 0; x < kGifW; ++x)
                if (At(left + x, top + y) != Colour(kPalette[f.indexes[static_cast<std::size_t>(y * kGifW + x)]]) &&
                    wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y;
    }
    // The values come in the order of arrival, so back() is the latest state that the client was
    // told and size() is the number of such notes.
    std::vector<OocWord> Heard(OocWord id) const {
        std::vector<OocWord> out;
        for (const auto& h : heard_)
            if (h.id == id) out.push_back(h.a);
        return out;
    }
    bool HeardAny(OocWord id) const { return !Heard(id).empty(); }
    // This reads the stored property list directly. MO_GET_PROPERTY may answer otherwise: for tags
    // 19 and 20 it gives the picture's own size.
    std::uint32_t Tag(std::uint32_t tag) {
        return static_cast<std::uint32_t>(ime_taglist_get(z_->base.properties, tag));
    }

    std::vector<std::u16string> english_ = ppmgen::english_texts();
    ppmgen::Bytes record_;
    const std::uint8_t* list_[1] = {};
    std::vector<Note> heard_, requested_;
    int redraws_ = 0;
    Client client_{}, requester_{};
    Owner owner_{};
    LockGDIContext* lock_ = nullptr;
    ZivovOvuvudUVOD* z_ = nullptr;
    Bytes content_;
    // This is read inside Make, so a test has to set it before that call.
    bool enlarge_ = false;
};

// A null pointer gives an empty string, so a missing text shows up as a failed comparison and not
// as a crash.
std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// ---- The class query and construction ----

TEST_F(PictureObject, TheQueryAnswersTheFormatPlus14OrTheHints) {
    const Bytes png = PngByLibpng(kPngW, kPngH, StillPixels());
    const Bytes gif = GifByGiflib(kGifW, kGifH, kPalette, kGifFrames);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(gif.empty());
    // Hints 3 and 5 decide the answer whatever the bytes are, while 4 falls back to the bytes. A
    // PNG signature is 8 bytes long, so 7 of them give "not yet" and 8 the type; twenty times 'x'
    // cannot begin a known format and give none.
    const struct {
        Bytes bytes;
        OocWord hint;
        std::uint32_t answer;
    } cases[] = {
        {png, 0, MO_TYPE_PICTURE + std::uint32_t{IME_SRC_PNG}},
        {gif, 0, MO_TYPE_PICTURE + std::uint32_t{IME_SRC_GIF}},
        {png, 3, 18},  // the producer's hints win
        {png, 5, 19},
        {png, 4, MO_TYPE_PICTURE + std::uint32_t{IME_SRC_PNG}},
        {Bytes(png.begin(), png.begin() + 7), 0, MO_TYPE_NOT_YET},  // too few bytes to tell
        {Bytes(png.begin(), png.begin() + 8), 0, MO_TYPE_PICTURE + std::uint32_t{IME_SRC_PNG}},
        {Bytes{0xFF, 0xD8}, 0, MO_TYPE_NOT_YET},
        {Bytes(20, 'x'), 0, MO_TYPE_NONE},
    };
    for (const auto& c : cases) {
        CM_Source* s = Source(c.bytes, c.hint);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Query(s), c.answer) << c.bytes.size() << " bytes, hint " << c.hint;
        std::uint8_t first = 0;
        EXPECT_EQ(CM_Source_Read(s, &first, 1), 1u);  // the query consumed nothing
        EXPECT_EQ(first, c.bytes[0]);
        // The source has to go before the next round, which puts other bytes into the buffer it
        // reads from.
        ooc_send0(s, OOC_DELETE);
    }
}

TEST_F(PictureObject, ConstructionStoresType2AndKeepsTheFormatForDecoding) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->base.type_code, 2);
    ASSERT_NE(z->record, nullptr);
    // The type passed in was 14 plus the format, but the object reports type 2 for any picture;
    // the format survives only in the decode record.
    EXPECT_EQ(z->record->format, static_cast<std::uint32_t>(IME_SRC_GIF));
    EXPECT_EQ(z->record->source, z->base.source);
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);
    EXPECT_EQ(z->play_mode, MO_IMAGE_STOPPED);
    // All ones stands for no default verb: the play verb appears only once a second frame has
    // shown that the picture is an animation.
    EXPECT_EQ(z->default_verb, 0xFFFFFFFFu);
    EXPECT_EQ(z->first_reset, 1);
    EXPECT_EQ(z->yes_no, 1);
}

// A tick is 5 ms. 6 hundredths are 60 ms, less 50 leaves 10 ms or 2 ticks, and 5 hundredths leave
// nothing. 6558 give 65530 ms or 13106 ticks, while 6559 would give 65540 ms and are held at
// 65535, 13107 ticks. The largest input must reach the same limit without wrapping around.
TEST(PictureFrameDelay, HundredthsGive50MsLessInTicksLimitedTo65535Ms) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {0, 0}, {5, 0}, {6, 2}, {10, 10}, {100, 190}, {6558, 13106}, {6559, 13107}, {100000, 13107},
        {0xFFFFFFFFu, 13107},
    };
    for (const auto& [hundredths, ticks] : cases) EXPECT_EQ(mo_image_frame_ticks(hundredths), ticks) << hundredths;
}

// ---- Drawing ----

TEST_F(PictureObject, AStillPngIsDrawnOnceAndCompletes) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FINISHED);
    EXPECT_EQ(z->play_mode, MO_IMAGE_STILL);
    EXPECT_EQ(Heard(MO_IMAGE_NOTE_COMPLETE).size(), 1u);
    // With neither timer running nothing more will be decoded or shown, so the picture on the LCD
    // is final.
    EXPECT_EQ(z->defer_timer, 0u);
    EXPECT_EQ(z->frame_timer, 0u);
    EXPECT_TRUE(Shows("still_png"));
    const Frame px = StillPixels();
    const int left = (kArea.width - kPngW) / 2, top = (kArea.height - kPngH) / 2;  // centred
    for (int y = 0; y < kPngH; ++y)
        for (int x = 0; x < kPngW; ++x)
            ASSERT_EQ(At(left + x, top + y), Colour(px[y * kPngW + x])) << x << "," << y;
    // A still picture has no play verb and starts nothing.
    ooc_send0(z, MO_START);
    EXPECT_EQ(z->frame_timer, 0u);
    EXPECT_EQ(z->base.running, 0);
}

TEST_F(PictureObject, ByDefaultAPictureIsEnlargedToTheArea) {
    // This keeps Make from setting property 4, which holds pictures at their own size. The scaled
    // pixels no longer match StillPixels one by one, so only the golden picture is compared.
    enlarge_ = true;
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FINISHED);
    EXPECT_TRUE(Shows("still_png_enlarged"));
}

TEST_F(PictureObject, AnAnimatedGifShowsEachFrameAtItsTimeAndEndsReady) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    // The object cannot know yet whether the picture is animated, so the start is only remembered;
    // it takes effect when the second frame has been decoded.
    ooc_send0(z, MO_START);  // before the picture is ready
    EXPECT_EQ(z->play_mode, MO_IMAGE_START_WANTED);
    Draw();
    // The engine gives the first frame's delay, at least 15 hundredths,
    // before the second frame: 100 ms are 20 ticks.
    EXPECT_EQ(z->frame_delay, 20);
    Settle();
    // Drawn once: the display buffer holds the first frame, decoding goes on
    // after 10 ticks.
    EXPECT_EQ(z->decoding_state, MO_IMAGE_DECODING_ON);
    ASSERT_NE(z->display_buffer, nullptr);
    // The lock's current buffer is the one that a flush brings to the LCD, so it has to be the
    // display buffer and not one that a later frame is decoded into.
    EXPECT_EQ(lock_->current, z->display_buffer);
    EXPECT_TRUE(Shows("gif_frame1"));
    ExpectFrame(kGifFrames[0]);

    // The second frame is decoded: it proves an animation, which starts as
    // asked; the frame timer runs for the first frame's delay.
    ExpireDefer();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_NEXT_WAITING);
    EXPECT_EQ(z->play_mode, MO_IMAGE_ANIMATING);
    EXPECT_EQ(z->animation_started, 1);
    EXPECT_EQ(z->base.running, 1);
    // The client learns of the change as well as the object's own flag, since a widget follows the
    // notes.
    EXPECT_EQ(Heard(MO_NOTE_RUNNING).back(), 1);
    EXPECT_TRUE(Shows("gif_frame1"));  // not yet its time
    ExpireDefer();                      // the slice ends: nothing to decode while a frame waits
    EXPECT_EQ(z->decoding_state, MO_IMAGE_NEXT_WAITING);

    // Its time: the second frame is shown, the third decoded.
    ExpireFrame(20);
    EXPECT_TRUE(Shows("gif_frame2"));
    ExpectFrame(kGifFrames[1]);
    // Showing the waiting frame lets the decoder go on, so the state returns from waiting to
    // decoding without a draw asked for by the test.
    EXPECT_EQ(z->decoding_state, MO_IMAGE_DECODING_ON);
    ExpireDefer();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_NEXT_WAITING);
    ExpireDefer();
    // 200 ms less 50 are 150 ms, 30 ticks of 5 ms: this is the second frame's delay, while the
    // expiry before it used the first frame's.
    ExpireFrame(30);  // 20 hundredths
    EXPECT_TRUE(Shows("gif_frame3"));
    ExpectFrame(kGifFrames[2]);

    // No frame follows: the object ends ready, paused on the last frame.
    ExpireDefer();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FINISHED);
    EXPECT_EQ(z->play_mode, MO_IMAGE_READY);
    EXPECT_EQ(z->base.running, 0);
    EXPECT_EQ(z->frame_timer, 0u);
    EXPECT_EQ(z->default_verb, MO_IMAGE_VERB_PLAY);
    // Texts are compared by address: the status attribute holds the pointer that TEXT_ID gives for
    // the same id.
    EXPECT_EQ(reinterpret_cast<const ucs2_char*>(z->base.attr3), TEXT_ID(MO_IMAGE_TEXT_PAUSED));
    EXPECT_EQ(Heard(MO_IMAGE_NOTE_COMPLETE).size(), 1u);
    EXPECT_TRUE(Shows("gif_frame3"));

    // Started again, it plays from the first frame after 50 ticks.
    ooc_send0(z, MO_START);
    EXPECT_EQ(z->play_mode, MO_IMAGE_ANIMATING);
    // This wait is 250 ms and does not follow from the first frame's delay, which gave 20 ticks in
    // the first run.
    EXPECT_EQ(CM_Timer_Started(z->frame_timer), 50u);
    Draw();
    Settle();
    EXPECT_TRUE(Shows("gif_frame1"));
}

TEST_F(PictureObject, StopPausesTheAnimationAndStartGoesOn) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    ExpireDefer();
    // Not asked to start: the animation is ready, with the play verb.
    EXPECT_EQ(z->play_mode, MO_IMAGE_READY);
    EXPECT_EQ(z->frame_timer, 0u);
    EXPECT_EQ(z->default_verb, MO_IMAGE_VERB_PLAY);
    EXPECT_EQ(Heard(MO_NOTE_ATTR_3).back(), ooc_ptr(TEXT_ID(MO_IMAGE_TEXT_PAUSED)));
    ooc_send0(z, MO_START);
    EXPECT_EQ(z->play_mode, MO_IMAGE_ANIMATING);
    // While the animation plays there is nothing for a default verb to start, so both the verb and
    // the status text are taken away; they come back on the stop.
    EXPECT_EQ(z->default_verb, 0xFFFFFFFFu);
    EXPECT_EQ(Heard(MO_NOTE_ATTR_3).back(), 0);
    EXPECT_EQ(CM_Timer_Started(z->frame_timer), 20u);
    ooc_send1(z, MO_STOP, 0);
    // A stop without the reset flag only cancels the frame timer. The second frame stays decoded,
    // so the next start can show it after the same 20 ticks without reading the source again.
    EXPECT_EQ(z->play_mode, MO_IMAGE_PAUSED);
    EXPECT_EQ(z->frame_timer, 0u);
    EXPECT_EQ(z->base.running, 0);
    EXPECT_EQ(z->default_verb, MO_IMAGE_VERB_PLAY);
    ooc_send0(z, MO_START);
    ExpireDefer();
    ExpireFrame(20);
    EXPECT_TRUE(Shows("gif_frame2"));
    // Stop with the reset flag rewinds: the next draw shows the first frame.
    ooc_send1(z, MO_STOP, 1);
    // The rewind gives up the lock's buffers as well, so the first frame seen below has been
    // decoded anew.
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);
    EXPECT_EQ(lock_->buffer_count, 0);
    Draw();
    Settle();
    EXPECT_TRUE(Shows("gif_frame1"));
}

TEST_F(PictureObject, TheFirstResetLeavesTheSourceAndALaterOneRewinds) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    // A source that cannot seek back: only a rewind fails.
    CM_Source_SetStartPos(z->base.source, CM_SOURCE_UNKNOWN);
    // Setting the surface attribute resets the object. The first time only uses up first_reset, as
    // nothing has been read from the source that would need a rewind.
    ooc_send2(z, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, 1);
    EXPECT_EQ(z->first_reset, 0);
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);
    EXPECT_FALSE(HeardAny(MO_NOTE_TEXT));
    ooc_send2(z, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, 1);
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FAILED);
    EXPECT_EQ(z->error_class, 3);  // a failed rewind
    EXPECT_EQ(Heard(MO_NOTE_TEXT), std::vector<OocWord>{ooc_ptr(TEXT_ID(0x3B4))});
}

TEST_F(PictureObject, AResetWhileTheFirstFrameIsOpenDecodesItAgain) {
    // The decoder draws into the buffers a reset releases: even the first
    // reset starts the picture again.
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    const MO_AREA area{kArea.x, kArea.y, kArea.width, kArea.height};
    // The draw message is sent directly, without the flush that Draw adds, because the flush would
    // tell the object that its buffer was shown and move it past the state wanted here.
    ooc_send2(z, MO_DRAW, ooc_ptr(&area), ooc_ptr(&area));
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FIRST_SHOWN);
    ASSERT_NE(z->record->status, nullptr);
    ooc_send2(z, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, 1);
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);
    // The decoder's status is released along with the buffers; a decoder kept open would go on
    // writing into memory that the lock has taken back.
    EXPECT_EQ(z->record->status, nullptr);
    gdi_bitmap_clear(gdi_lcd_disp.pixels, GDI_TYPE_RGB444, GDI_LCD_WIDTH, GDI_LCD_HEIGHT);
    Draw();
    Settle();
    EXPECT_TRUE(Shows("gif_frame1"));
    ExpireDefer();
    ooc_send0(z, MO_START);
    // The second frame is already decoded and waiting, so this expiry only ends the slice; the
    // frame timer started by MO_START then shows the frame.
    ExpireDefer();
    ExpireFrame(20);
    EXPECT_TRUE(Shows("gif_frame2"));
}

TEST_F(PictureObject, StillModeShowsOnlyTheFirstFrameOfAnAnimation) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    ooc_send2(z, MO_SET_PROPERTY, MO_IMAGE_TAG_STILL, 1);
    EXPECT_EQ(z->play_mode, MO_IMAGE_STILL);
    Draw();
    Settle();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FINISHED);
    // The decoder is closed after the first frame even though the file holds two more, so no timer
    // is needed to go on.
    EXPECT_EQ(z->record->status, nullptr);
    EXPECT_EQ(z->defer_timer, 0u);
    EXPECT_TRUE(Shows("gif_frame1"));
    ooc_send0(z, MO_START);
    EXPECT_EQ(z->frame_timer, 0u);
}

// ---- Failures ----

TEST_F(PictureObject, ABrokenPictureIsReportedToTheClientAndAgainToALaterOne) {
    Bytes gif = GifByGiflib(kGifW, kGifH, kPalette, kGifFrames);
    ASSERT_GT(gif.size(), 40u);
    // The header takes 6 bytes, the screen descriptor 7 and the palette 8 * 3, together 37, so
    // only 3 bytes of the first frame remain. The signature is intact: the class still takes the
    // source, and the failure comes from the decoding.
    gif.resize(40);  // the first frame's data cut short
    ZivovOvuvudUVOD* z = Make(gif);
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FAILED);
    ASSERT_NE(z->error_class, 0);
    const std::vector<OocWord> reported = Heard(MO_NOTE_TEXT);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(z->play_mode, MO_IMAGE_STOPPED);
    // Failed for good: start, stop and draws do nothing; the verbs are the base's.
    ooc_send0(z, MO_START);
    Draw();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FAILED);
    MO_VERB* verbs = nullptr;
    // The count is 1 although two entries are read: an entry 0 without a verb of its own is not
    // counted.
    EXPECT_EQ(ooc_send2(z, MO_GET_VERBS, ooc_ptr(&verbs), 0), 1);
    ASSERT_NE(verbs, nullptr);
    EXPECT_EQ(verbs[0].verb, 0u);
    EXPECT_EQ(verbs[1].verb, MO_VERB_DETAILS);
    os_block_dealloc(verbs);
    std::vector<Note> later;
    int redraws = 0;
    Client second{&Client_Class, &later, &redraws};
    // The failure happened before this client joined, so it has to be repeated on joining, or the
    // new client would wait for a picture that never comes.
    ooc_send1(z, MO_ADD_CLIENT, ooc_ptr(&second));
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.back().id, MO_NOTE_TEXT);
    EXPECT_EQ(later.back().a, reported[0]);
}

TEST_F(PictureObject, DrawingWithoutALockOrTargetIsAnErrorAndAnEmptyAreaNothing) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    const MO_AREA empty{0, 0, 0, 5};
    ooc_send2(z, MO_DRAW, ooc_ptr(&empty), ooc_ptr(&empty));
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);
    EXPECT_EQ(lock_->buffer_count, 0);
    // The same empty area with a null target fails: the target is checked before the size of the
    // area.
    ooc_send2(z, MO_DRAW, ooc_ptr(&empty), 0);
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FAILED);
    EXPECT_EQ(z->error_class, 2);  // detail 3
    ooc_send0(z, OOC_DELETE);
    z_ = nullptr;

    // Without a lock there is no buffer to decode into, so even a valid area leads to the failed
    // state and one report.
    z = Make(PngByLibpng(kPngW, kPngH, StillPixels()), false);
    const MO_AREA area{0, 0, 4, 4};
    ooc_send2(z, MO_DRAW, ooc_ptr(&area), ooc_ptr(&area));
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FAILED);
    EXPECT_EQ(Heard(MO_NOTE_TEXT).size(), 1u);
}

TEST_F(PictureObject, NoBufferForTheDecodeIsAnErrorOfClass1) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    // The lock's three buffers are taken.
    for (int i = 0; i < LGC_MAX_BUFFERS; ++i) ASSERT_NE(ooc_send2(lock_, LGC_NEW_BUFFER, 0, 0xFF), 0);
    Draw();
    EXPECT_EQ(z->decoding_state, MO_IMAGE_FAILED);
    EXPECT_EQ(z->error_class, 1);
    // The text follows the class of the error: class 1 gives this one, where the failed rewind of
    // class 3 gave 0x3B4.
    EXPECT_EQ(Heard(MO_NOTE_TEXT), std::vector<OocWord>{ooc_ptr(TEXT_ID(0x236))});
}

// ---- Properties ----

TEST_F(PictureObject, SizeTagsAreStoredAsTheLimitsAndLimited) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    // Tags 19 and 20 are stored under 21 and 22, limited to 320 and 240: 321 becomes 320, while 7
    // stays. All ones is the exception and is kept as it is, but 0xFFFFFFFE is an ordinary large
    // value and becomes 240.
    const struct {
        std::uint32_t tag;
        OocWord value;
        std::uint32_t stored_tag;
        std::uint32_t stored;
    } cases[] = {
        {19, 1000, 21, 320}, {19, 320, 21, 320}, {19, 321, 21, 320}, {19, 7, 21, 7},
        {20, 240, 22, 240},  {20, 241, 22, 240}, {20, static_cast<OocWord>(-1), 22, 0xFFFFFFFFu}, {21, 500, 21, 320},
        {22, 0xFFFFFFFE, 22, 240},
    };
    for (const auto& c : cases) {
        ooc_send2(z, MO_SET_PROPERTY, c.tag, c.value);
        EXPECT_EQ(Tag(c.stored_tag), c.stored) << c.tag << " = " << c.value;
    }
    // Tags 19 and 20 themselves are the picture's size, read from its header.
    EXPECT_EQ(ooc_send1(z, MO_GET_PROPERTY, 19), kPngW);
    EXPECT_EQ(ooc_send1(z, MO_GET_PROPERTY, 20), kPngH);
}

TEST_F(PictureObject, AStillPropertyWithBuffersResetsAndRedrawsTheFirstFrame) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    ExpireDefer();
    // The value 0 does not ask for still mode, yet the object is reset: what counts is that the
    // tag is set while buffers exist.
    ooc_send2(z, MO_SET_PROPERTY, MO_IMAGE_TAG_STILL, 0);  // buffers exist: a reset
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);
    EXPECT_EQ(z->display_buffer, nullptr);
    EXPECT_EQ(lock_->buffer_count, 0);
    // The defer timer is cancelled too; a late expiry would otherwise go on decoding for a picture
    // that has been reset.
    EXPECT_EQ(z->defer_timer, 0u);
    ooc_send2(z, MO_SET_PROPERTY, 30, 1);  // another tag: stored only
    EXPECT_EQ(Tag(30), 1u);
}

// ---- Verbs and the screen saver ----

TEST_F(PictureObject, VerbListsByKind) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    ExpireDefer();  // an animation, ready: the default verb is play
    ASSERT_EQ(z->default_verb, MO_IMAGE_VERB_PLAY);
    struct Case {
        std::uint8_t kind;
        OocWord count;
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> entries;
    };
    // Kinds 0 and 4 give the full list, kind 1 the default verb and the details, and kind 2 the
    // details behind an empty first entry that the count leaves out. Kinds 3 and 5 give no list at
    // all.
    const Case cases[] = {
        {0, 3, {{2, 950}, {3, 605}, {MO_VERB_DETAILS, MO_TEXT_VERB_DETAILS}}},
        {4, 3, {{2, 950}, {3, 605}, {MO_VERB_DETAILS, MO_TEXT_VERB_DETAILS}}},
        {1, 2, {{2, 950}, {MO_VERB_DETAILS, MO_TEXT_VERB_DETAILS}}},
        {2, 1, {{0, 0}, {MO_VERB_DETAILS, MO_TEXT_VERB_DETAILS}}},
        {3, 0, {}},
        {5, 0, {}},
    };
    for (const Case& c : cases) {
        // The pointer starts with a value that is not null, so a null afterwards proves that the
        // object wrote it.
        MO_VERB* list = reinterpret_cast<MO_VERB*>(1);
        EXPECT_EQ(ooc_send2(z, MO_GET_VERBS, ooc_ptr(&list), c.kind), c.count) << int(c.kind);
        if (c.entries.empty()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(list[i].verb, c.entries[i].first) << int(c.kind) << " entry " << i;
            EXPECT_EQ(list[i].label, c.entries[i].second) << int(c.kind) << " entry " << i;
        }
        os_block_dealloc(list);
    }
    // Playing: no default verb, the count leaves the first entry out.
    ooc_send0(z, MO_START);
    MO_VERB* list = nullptr;
    EXPECT_EQ(ooc_send2(z, MO_GET_VERBS, ooc_ptr(&list), 0), 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].verb, 0xFFFFFFFFu);
    EXPECT_EQ(list[0].label, 0u);
    os_block_dealloc(list);
}

TEST_F(PictureObject, ThePlayVerbStartsAndCompletes) {
    ZivovOvuvudUVOD* z = Make(GifByGiflib(kGifW, kGifH, kPalette, kGifFrames));
    ASSERT_NE(z, nullptr);
    Draw();
    Settle();
    ExpireDefer();
    // Verb 0 stands for whatever default_verb holds at that moment, so the animation has to be
    // ready before this call.
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), 0);  // the default verb: play
    EXPECT_EQ(z->play_mode, MO_IMAGE_ANIMATING);
    ASSERT_EQ(requested_.size(), 1u);
    EXPECT_EQ(requested_[0].id, MO_NOTE_DETAILS);
    EXPECT_EQ(requested_[0].a, 4);
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), 0xFFFFFFFFu);  // none
    // The count stays at 1: for the "none" verb the requester gets no completion note.
    EXPECT_EQ(requested_.size(), 1u);
}

TEST_F(PictureObject, TheScreenSaverVerbHandsTheContentToTheDelegate) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    const CM_SourceId id = z->base.source->id;
    // The picture is drawn first so that the object has left its idle state; otherwise the check
    // for the reset below would prove nothing.
    Draw();
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), MO_IMAGE_VERB_SCREEN_SAVER);
    ASSERT_EQ(scrsaver_deleg_standin_starts().size(), 1u);
    const ScrsaverDelegRequest seen = scrsaver_deleg_standin_starts()[0];
    EXPECT_EQ(seen.file, id.number);
    EXPECT_EQ(seen.one, id.category);
    EXPECT_EQ(seen.flag, 0u);
    EXPECT_EQ(z->decoding_state, MO_IMAGE_IDLE);  // reset first
    // The saver pointer marks a running request. While it is set, verbs are refused without a note
    // to the requester, and the delegate's answer clears it.
    ASSERT_NE(z->saver, nullptr);
    // Pending: another verb does nothing.
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), MO_IMAGE_VERB_SCREEN_SAVER);
    EXPECT_EQ(scrsaver_deleg_standin_starts().size(), 1u);
    EXPECT_TRUE(requested_.empty());
    ASSERT_TRUE(scrsaver_deleg_standin_answer({}));
    EXPECT_EQ(z->saver, nullptr);
    ASSERT_EQ(requested_.size(), 1u);
    EXPECT_EQ(requested_[0].a, 4);
}

TEST_F(PictureObject, DeletedWhileTheScreenSaverRunsTheObjectGoesWhenItAnswers) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), MO_IMAGE_VERB_SCREEN_SAVER);
    const std::uint8_t refs = lock_->refs;
    ooc_send0(z, OOC_DELETE);
    EXPECT_EQ(lock_->refs, refs);  // still there
    // The object now ends by itself when the answer comes, so the fixture must no longer hold a
    // pointer that TearDown would delete.
    z_ = nullptr;
    ASSERT_TRUE(scrsaver_deleg_standin_answer({}));
    ASSERT_EQ(requested_.size(), 1u);
    // The requester is still told, but with 2 in place of the 4 of a normal completion.
    EXPECT_EQ(requested_[0].a, 2);
    // The object's memory is gone by now, so its end is read from the lock: one reference fewer.
    EXPECT_EQ(lock_->refs, refs - 1);  // finalised: detached from the lock
}

TEST_F(PictureObject, NoScreenSaverDelegateLeavesNothingPending) {
    ZivovOvuvudUVOD* z = Make(PngByLibpng(kPngW, kPngH, StillPixels()));
    ASSERT_NE(z, nullptr);
    scrsaver_deleg_standin_busy(true);
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), MO_IMAGE_VERB_SCREEN_SAVER);
    // A pointer left set after the refusal would make the next verb look like one sent during a
    // running request, and the second try below would do nothing.
    EXPECT_EQ(z->saver, nullptr);
    scrsaver_deleg_standin_busy(false);
    ooc_send2(z, MO_DO_VERB, ooc_ptr(&requester_), MO_IMAGE_VERB_SCREEN_SAVER);
    EXPECT_EQ(scrsaver_deleg_standin_starts().size(), 1u);
    // The answer has to come before the test ends: an object deleted with a request pending stays
    // alive, and its source would still be counted in TearDown.
    ASSERT_TRUE(scrsaver_deleg_standin_answer({}));
}

// ---- Details ----

TEST_F(PictureObject, DetailsAddResolutionFormatAndTheYesNoLine) {
    struct Case {
        Bytes bytes;
        std::u16string resolution;
        std::uint16_t format;
        int entry;  // the file's record: -1 none, else its content and in-use flags (bits 0 and 1)
        bool yes;
    };
    const Bytes png = PngByLibpng(kPngW, kPngH, StillPixels());
    const Case cases[] = {
        {png, u"12 x 8", 590, -1, false},  // a still picture without a record
        {png, u"12 x 8", 590, 0, false},
        {png, u"12 x 8", 590, 1, true},
        {png, u"12 x 8", 590, 2, true},
        {GifByGiflib(kGifW, kGifH, kPalette, kGifFrames), u"8 x 6", 597, -1, true},  // an animation
    };
    for (const Case& c : cases) {
        ZivovOvuvudUVOD* z = Make(c.bytes);
        ASSERT_NE(z, nullptr);
        // The source is handed the address of this local, so the object is deleted at the end of
        // the same round, before the record goes out of scope.
        fs_entry record{};
        // Entry 2, for example, gives content 0 and in_use 1. For -1 the bits are set as well but
        // have no effect, as the record is not posted.
        record.content = c.entry & 1;
        record.in_use = (c.entry >> 1) & 1;
        if (c.entry >= 0) CM_Source_PostRequest(z->base.source, 12, ooc_ptr(&record));
        MO_DETAIL* list = nullptr;
        const auto n = static_cast<std::size_t>(ooc_send1(z, MO_GET_DETAILS, ooc_ptr(&list)));
        ASSERT_EQ(n, MO_DETAIL_COUNT + 3u);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[1].label, MO_TEXT_DETAIL_SIZE);
        EXPECT_EQ(list[4].label, 599u);
        EXPECT_EQ(Text(list[4].value), c.resolution);
        EXPECT_EQ(list[5].label, 589u);
        EXPECT_EQ(Text(list[5].value), english_[c.format]);
        EXPECT_EQ(list[6].label, 581u);
        // Either flag alone is enough for a "yes" on a still picture, and the animation gives it
        // even without a record. The text and the content flag below must agree.
        EXPECT_EQ(Text(list[6].value), english_[c.yes ? 583 : 582]);
        EXPECT_EQ(ooc_send0(z, MO_GET_CONTENT_FLAG), c.yes ? 1 : 0);
        // Nothing has been drawn at this point: asking for the details reads the size from the
        // picture's header and stores it in the tags.
        EXPECT_EQ(Tag(19), c.resolution == u"12 x 8" ? 12u : 8u);
        // Each value is a block of its own that belongs to the caller, as does the list; a detail
        // without a value has null there.
        for (std::size_t i = 0; i < n; ++i)
            if (list[i].value) os_block_dealloc(list[i].value);
        os_block_dealloc(list);
        ooc_send0(z, OOC_DELETE);
        z_ = nullptr;
    }
}

TEST_F(PictureObject, APictureOf9999PixelsHasNoResolutionValue) {
    // The limit holds for each side separately: 9998 is still shown, while 9999 as width or as
    // height leaves the value out.
    const struct {
        int w, h;
        bool shown;
    } cases[] = {{9998, 1, true}, {9999, 1, false}, {1, 9999, false}};
    for (const auto& c : cases) {
        // A GIF's header is enough for the size: one line of one frame.
        const GifFrame f{std::vector<std::uint8_t>(static_cast<std::size_t>(c.w) * c.h, 0), 0};
        ZivovOvuvudUVOD* z = Make(GifByGiflib(c.w, c.h, kPalette, {f}));
        ASSERT_NE(z, nullptr);
        MO_DETAIL* list = nullptr;
        const auto n = static_cast<std::size_t>(ooc_send1(z, MO_GET_DETAILS, ooc_ptr(&list)));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(z->width, c.w);
        // The three added details stand at the end of the list, the resolution first among them,
        // hence n - 3. The width is known even where the value is left out.
        EXPECT_EQ(list[n - 3].value != nullptr, c.shown) << c.w << " x " << c.h;
        for (std::size_t i = 0; i < n; ++i)
            if (list[i].value) os_block_dealloc(list[i].value);
        os_block_dealloc(list);
        ooc_send0(z, OOC_DELETE);
        z_ = nullptr;
    }
}

}  // namespace
