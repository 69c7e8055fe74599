// The engine's entry points: the arguments of ime_open with description
// records and caller-built lists, what a session refuses while its headers
// are read, and requests that run through the scaler and the effects.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_run.h"
#include "gif_corpus.h"
#include "ime_effects.h"
#include "ime_heap.h"
#include "ime_scale.h"
#include "ime_stage.h"

namespace open_test {

namespace {

using gif_corpus::Bytes;

// The frame is capped at 40 x 30 while the screen takes the full w x h, so still(4000, 3000)
// announces 12 million pixels in a file of small size. For sizes up to 40 x 30 the frame covers
// the whole screen, which the pixel comparisons below rely on. Equal arguments, seed included,
// describe the same image.
Bytes still(int w, int h, int seed = 1) {
    return gif_corpus::encode(
        gif_corpus::recipe(true, w, h, 16, seed, {gif_corpus::frame(0, 0, std::min(w, 40), std::min(h, 30), 16, seed)}));
}

// A caller's output bitmap together with the record that describes it. `desc` holds a raw pointer
// into `pixels`, so the object has to outlive each session opened on it, the vector must not be
// resized, and a copy would still point at the pixels of its source. `pixels` must stay declared
// before `desc`, because members are initialised in that order and `desc` reads pixels.data().
struct Bitmap {
    std::vector<std::uint16_t> pixels;
    IME_BITMAP_DESC desc;
    // Type 9 is the 16-bit format that the comparisons below read; another type is passed only to
    // have it refused. The size is widened before it is multiplied, so the product is computed as
    // std::size_t.
    Bitmap(int w, int h, std::uint8_t type = 9, std::uint16_t fill = 0)
        : pixels(static_cast<std::size_t>(w) * h, fill),
          desc{reinterpret_cast<std::uint8_t*>(pixels.data()), 0, 0, static_cast<std::uint16_t>(w),
               static_cast<std::uint16_t>(h), type} {}
};

IME_DESCRIPTION decode_description() {
    // The braces zero every field, so a test sets just what it is about and the rest counts as not
    // given.
    IME_DESCRIPTION d{};
    d.output_kind = IME_OUTPUT_BITMAP;
    return d;
}

// Makes a single ime_open call with the first `length` bytes of the file. A length of 0, or one
// beyond the end, offers the whole file, so a test may ask for 1024 bytes without knowing how long
// the encoded file is. The session, if one comes back, belongs to the caller.
IME_RESULT open_once(std::uint32_t op, const void* list, const Bytes& file, std::uint32_t kind, const void* output,
                     IME_SESSION** slot, std::uint32_t length = 0) {
    const auto size = static_cast<std::uint32_t>(file.size());
    const IME_CHUNK in{length && length < size ? length : size, file.data()};
    return ime_open(op, list, &in, kind, output, slot);
}

// Each row breaks one argument of a call and must fail with its reason while the slot stays null,
// so there is nothing to close afterwards.
TEST(Open, ArgumentsThatAreRefusedLeaveNoSession) {
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    const IME_DESCRIPTION desc = decode_description();
    IME_RAW_PIXMAP raw{1, 4, 4, reinterpret_cast<std::uint8_t*>(bitmap.pixels.data())};
    IME_TAGLIST* no_tag2 = engine_run::list_new({{IME_TAG_OUTPUT_KIND, 0}});
    // This depends on list_new placing the output kind at index 1. If its order changed, another
    // tag would be overwritten and the row "a list without tag 2" would test something else.
    no_tag2->pairs[1].tag = 99;  // the list no longer holds tag 2
    IME_TAGLIST* op2 = engine_run::list_new({{IME_TAG_OPERATION, 2}});
    IME_TAGLIST* both_pixmaps = engine_run::list_new({{IME_TAG_OPERATION, IME_OP_CONVERT},
                                                      {IME_TAG_TARGET_KIND, 6},
                                                      {IME_TAG_CHUNK_SIZE, 500},
                                                      {IME_TAG_RAW_PIXMAP, reinterpret_cast<std::uintptr_t>(&raw)},
                                                      {IME_TAG_GDI_PIXMAP, 1}});
    IME_TAGLIST* target8 = engine_run::list_new(
        {{IME_TAG_OPERATION, IME_OP_CONVERT}, {IME_TAG_TARGET_KIND, 8}, {IME_TAG_CHUNK_SIZE, 500}});
    // A length without a pointer: the chunk record itself is present, so this is a different check
    // from the row that passes no chunk at all.
    const IME_CHUNK no_data{4, nullptr};
    struct Case {
        const char* what;
        std::uint32_t op;
        const void* list;
        const IME_CHUNK* input;
        std::uint32_t kind;
        const void* output;
        std::uint32_t reason;
    };
    const IME_CHUNK whole{static_cast<std::uint32_t>(gif.size()), gif.data()};
    const Case cases[] = {
        {"operation 2", 2, &desc, &whole, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"no description", IME_OP_DECODE, nullptr, &whole, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"source kind 7", IME_OP_DECODE, &desc, &whole, 7, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"no output", IME_OP_DECODE, &desc, &whole, IME_SRC_GIF, nullptr, IME_REASON_BAD_ARGUMENT},
        {"no input", IME_OP_DECODE, &desc, nullptr, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"input without data", IME_OP_DECODE, &desc, &no_data, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"a list without tag 2", IME_OP_LIST, no_tag2, &whole, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"a list with operation 2", IME_OP_LIST, op2, &whole, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
        {"tags 15 and 16 both", IME_OP_LIST, both_pixmaps, nullptr, IME_SRC_RAW, &bitmap.desc,
         IME_REASON_BAD_ARGUMENT},
        {"target kind 8", IME_OP_LIST, target8, &whole, IME_SRC_GIF, &bitmap.desc, IME_REASON_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // The rows share one loop body, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        IME_SESSION* slot = nullptr;
        const IME_RESULT r = ime_open(c.op, c.list, c.input, c.kind, c.output, &slot);
        EXPECT_EQ(r.step, IME_STEP_FAILED);
        EXPECT_EQ(r.value, c.reason);
        EXPECT_EQ(slot, nullptr);
    }
    // The slot address is checked too. Without it the engine has nowhere to hand over a session,
    // so the call fails although its other arguments are valid.
    const IME_RESULT no_slot = ime_open(IME_OP_DECODE, &desc, &whole, IME_SRC_GIF, &bitmap.desc, nullptr);
    EXPECT_EQ(no_slot.step, IME_STEP_FAILED);
    // The caller's lists survive their use.
    EXPECT_EQ(no_tag2->use_count, 2u);
    for (IME_TAGLIST* l : {no_tag2, op2, both_pixmaps, target8}) engine_run::list_free(l);
}

// The list carries only the operation in its own pairs. With the engine's tag table or with none,
// ime_open must find tag 2 in the list itself, and a default from the table does not count.
TEST(Open, AListThatAnswersTag2OnlyFromItsTableIsRefused) {
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    const IME_TAG_PAIR defaults[] = {{IME_TAG_OPERATION, IME_OP_DECODE}, {0, 0}};
    // The cast gives both elements the same pointer type; a bare nullptr has its own type, and the
    // braced list could not be deduced for the loop.
    for (const IME_TAG_TABLE* table : {&ime_tag_table, static_cast<const IME_TAG_TABLE*>(nullptr)}) {
        IME_TAGLIST* list = ime_taglist_new(defaults, nullptr, table);
        // The extra reference is held across the call and dropped again before the release below,
        // so the two pairs nest.
        ime_taglist_ref(list);
        IME_SESSION* slot = nullptr;
        const IME_RESULT r = open_once(IME_OP_LIST, list, gif, IME_SRC_GIF, &bitmap.desc, &slot);
        EXPECT_EQ(r.step, IME_STEP_FAILED);
        EXPECT_EQ(r.value, IME_REASON_BAD_ARGUMENT);
        ime_taglist_unref(list);
        ime_taglist_release(list);
    }
}

// Tag 16 alone, without the raw pixmap of tag 15, still leads to no session. The input is null
// because the pixels would come from the pixmap. Only the failure is pinned down here, not its
// reason.
TEST(Open, AConversionOfAGdiPixmapFails) {
    Bitmap bitmap(40, 30);
    IME_TAGLIST* list = engine_run::list_new(
        {{IME_TAG_OPERATION, IME_OP_CONVERT}, {IME_TAG_TARGET_KIND, 6}, {IME_TAG_CHUNK_SIZE, 500}, {IME_TAG_GDI_PIXMAP, 1}});
    IME_SESSION* slot = nullptr;
    const IME_RESULT r = ime_open(IME_OP_LIST, list, nullptr, IME_SRC_RAW, &bitmap.desc, &slot);
    EXPECT_EQ(r.step, IME_STEP_FAILED);
    EXPECT_EQ(slot, nullptr);
    engine_run::list_free(list);
}

// Two answers ask for more input, and they differ in who keeps the bytes. IME_STEP_AGAIN leaves
// the slot null, so the caller has to start over with a longer first chunk. IME_STEP_NEED_INPUT
// comes with a session, which goes on from the bytes it has.
TEST(Open, AFirstChunkTooShortForTheSignatureAsksForMoreWithoutASession) {
    const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    const IME_DESCRIPTION desc = decode_description();
    for (std::uint32_t kind : {IME_SRC_PNG, IME_SRC_DETECT}) {
        IME_SESSION* slot = nullptr;
        // Two of the eight signature bytes are offered. Naming the format does not help: an
        // explicit PNG and detection both answer alike.
        const IME_RESULT r = open_once(IME_OP_DECODE, &desc, png, kind, &bitmap.desc, &slot, 2);
        EXPECT_EQ(r.step, IME_STEP_AGAIN);
        EXPECT_EQ(slot, nullptr);
    }
    IME_SESSION* slot = nullptr;
    EXPECT_EQ(open_once(IME_OP_DECODE, &desc, gif, IME_SRC_GIF, &bitmap.desc, &slot, 2).step, IME_STEP_AGAIN);
    // Three bytes, "GIF", are enough for a session where two were not. The call before left the
    // slot null, so this one opens afresh instead of continuing.
    EXPECT_EQ(open_once(IME_OP_DECODE, &desc, gif, IME_SRC_GIF, &bitmap.desc, &slot, 3).step, IME_STEP_NEED_INPUT);
    EXPECT_NE(slot, nullptr);
    ime_close(&slot);
}

TEST(Open, BytesOfAnotherFormatAreNotRecognised) {
    // Twelve bytes are longer than the eight of a PNG signature, so the answer is a final failure
    // and not a request for more input.
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'};
    Bitmap bitmap(40, 30);
    const IME_DESCRIPTION desc = decode_description();
    IME_SESSION* slot = nullptr;
    const IME_RESULT r = open_once(IME_OP_DECODE, &desc, text, IME_SRC_DETECT, &bitmap.desc, &slot);
    EXPECT_EQ(r.step, IME_STEP_FAILED);
    EXPECT_EQ(r.value, IME_REASON_UNKNOWN_FORMAT);
    EXPECT_EQ(slot, nullptr);
}

TEST(Open, ImagesBeyondTheLimitsFailWithReason13AsSoonAsTheHeaderIsRead) {
    Bitmap bitmap(40, 30);
    const IME_DESCRIPTION desc = decode_description();
    // The first two sizes have one long side but just 60,000 pixels; the third has shorter sides
    // but 12,000,000 pixels. Together they cover an image that is too long and one that is too big
    // in area.
    for (auto [w, h] : {std::pair{6000, 10}, std::pair{10, 6000}, std::pair{4000, 3000}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Bytes gif = still(w, h);
        IME_SESSION* slot = nullptr;
        const IME_RESULT r = open_once(IME_OP_DECODE, &desc, gif, IME_SRC_DETECT, &bitmap.desc, &slot, 1024);
        EXPECT_EQ(r.step, IME_STEP_FAILED);
        EXPECT_EQ(r.value, IME_REASON_TOO_LARGE);
        EXPECT_EQ(slot, nullptr);
    }
}

TEST(Open, AFailedCallClosesTheSessionItContinued) {
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    const IME_DESCRIPTION desc = decode_description();
    IME_SESSION* slot = nullptr;
    // Eight bytes end inside the screen descriptor, after the width and before the height, so the
    // session has to wait for more.
    ASSERT_EQ(open_once(IME_OP_DECODE, &desc, gif, IME_SRC_GIF, &bitmap.desc, &slot, 8).step, IME_STEP_NEED_INPUT);
    ASSERT_NE(slot, nullptr);
    // Continuing needs input, and passing none is an error. ime_open then closes the session it
    // was given and clears the slot, so the test must not close it again.
    const IME_RESULT r = ime_open(IME_OP_DECODE, &desc, nullptr, IME_SRC_GIF, &bitmap.desc, &slot);
    EXPECT_EQ(r.step, IME_STEP_FAILED);
    EXPECT_EQ(slot, nullptr);
}

TEST(Open, OutputsWithoutAFormatAreRefused) {
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    Bitmap type7(40, 30, 7);
    IME_TAGLIST* plain = engine_run::list_new();
    // The two rows fail for different reasons. Tag 2 = 4 is accepted as an argument and fails when
    // a format is sought that both sides support, while pixmap type 7 is already refused as an
    // argument.
    IME_TAGLIST* kind4 = engine_run::list_new({{IME_TAG_OUTPUT_KIND, 4}});
    struct Case {
        const char* what;
        const Bytes* file;
        std::uint32_t kind;
        IME_TAGLIST* list;
        const IME_BITMAP_DESC* desc;
        std::uint32_t reason;
    };
    const Case cases[] = {
        {"tag 2 = 4", &gif, IME_SRC_GIF, kind4, &bitmap.desc, IME_REASON_NO_COMMON_FORMAT},
        {"pixmap type 7", &gif, IME_SRC_GIF, plain, &type7.desc, IME_REASON_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IME_SESSION* slot = nullptr;
        const IME_RESULT r = open_once(IME_OP_LIST, c.list, *c.file, c.kind, c.desc, &slot);
        EXPECT_EQ(r.step, IME_STEP_FAILED);
        EXPECT_EQ(r.value, c.reason);
        EXPECT_EQ(slot, nullptr);
    }
    engine_run::list_free(plain);
    engine_run::list_free(kind4);
}

// The raster of the first frame as opaque 16-bit pixels.
std::vector<std::uint16_t> opaque(const gif_corpus::FrameFacts& f) {
    std::vector<std::uint16_t> px;
    for (std::uint8_t index : f.raster) {
        const std::uint8_t* c = f.palette.data() + 3 * index;
        // Keeps the upper four bits of each channel and sets the alpha nibble to F. The colour
        // 0x12, 0xAB, 0xF3 gives 0xF000 + 0x100 + 0xA0 + 0xF = 0xF1AF. The low bits are cut off,
        // not rounded, and the engine's output is compared bit for bit.
        px.push_back(static_cast<std::uint16_t>(0xF000 | (c[0] >> 4) << 8 | (c[1] & 0xF0) | c[2] >> 4));
    }
    return px;
}

TEST(Session, HeadersLongerThanTheInputStreamGoOnInTheFirstProcessCall) {
    // A GIF87a takes its size from its first frame, behind a comment of
    // 6000 bytes here: the first chunk (5000 bytes) does not fit the input
    // stream, the rest of it goes in when the stream has room again, and
    // ime_process creates the stages ime_open could not create yet.
    gif_corpus::Frame f = gif_corpus::frame(0, 0, 24, 12, 16, 8);
    f.comment = true;
    f.comment_bytes = 6000;
    // The recipe says 10 x 10 while the frame is 24 x 12. The run below is given a 24 x 12 bitmap
    // and must fill it, which shows that the frame's size is the one used.
    const Bytes gif = gif_corpus::encode(gif_corpus::recipe(false, 10, 10, 16, 8, {f}));
    // The case rests on the file version, so it is checked first; a GIF89a would not take its size
    // from the frame.
    ASSERT_EQ(std::memcmp(gif.data(), "GIF87a", 6), 0);
    const std::vector<std::uint16_t> image = opaque(gif_corpus::slurp(gif).frames.at(0));
    // A chunk of 5000 bytes overfills the input stream at once. With 2048 bytes each chunk is
    // smaller, but two make only 4096, so the comment still reaches into a third.
    for (std::size_t chunk : {std::size_t{5000}, std::size_t{2048}}) {
        SCOPED_TRACE(chunk);
        const engine_run::Run run = engine_run::decode(gif, chunk, 24, 12, 9, 0);
        EXPECT_EQ(run.end.step, IME_STEP_ENDED);
        // This has to stop the test on a mismatch, because the next line indexes the first frame.
        ASSERT_EQ(run.frames.size(), 1u);
        EXPECT_EQ(run.frames[0], image);
    }
}

TEST(Session, AChunkThatDoesNotFitTheInputStreamFailsWithReason0) {
    // The image and 5000 bytes behind its trailer, which nothing reads.
    Bytes gif = still(40, 30, 9);
    gif.insert(gif.end(), 5000, 0x21);
    Bitmap bitmap(40, 30);
    IME_TAGLIST* list = engine_run::list_new();
    IME_SESSION* slot = nullptr;
    // Twenty bytes hold the signature and the screen descriptor (13 bytes) and the start of the
    // palette. That is enough for a GIF89a to finish opening, so the large chunk below meets
    // ime_process and not ime_open.
    ASSERT_EQ(open_once(IME_OP_LIST, list, gif, IME_SRC_GIF, &bitmap.desc, &slot, 20).step, IME_STEP_DONE);
    // The rest of the file is over 5000 bytes. Decoding stops at the trailer, so the stream is not
    // emptied of what follows and the end of the chunk finds no room.
    const IME_CHUNK in{static_cast<std::uint32_t>(gif.size() - 20), gif.data() + 20};
    const IME_RESULT r = ime_process(&in, slot);
    EXPECT_EQ(r.step, IME_STEP_FAILED);
    EXPECT_EQ(r.value, IME_REASON_UNSPECIFIED);
    // ime_process receives the session by value and cannot clear the slot. After its failure the
    // session is still the caller's to close, unlike after a failed ime_open.
    ime_close(&slot);
    engine_run::list_free(list);
}

TEST(Session, ProcessAndCloseWithoutASession) {
    EXPECT_EQ(ime_process(nullptr, nullptr).step, IME_STEP_FAILED);
    // A null slot address is an error, whereas a valid address holding no session closes
    // successfully, so closing twice through the same slot does no harm.
    EXPECT_EQ(ime_close(nullptr).value, IME_REASON_BAD_ARGUMENT);
    IME_SESSION* empty = nullptr;
    EXPECT_EQ(ime_close(&empty).step, 1u);
}

TEST(Session, OnceEveryStageHasFinishedAFurtherCallEndsAgainAndFreesAllAtClose) {
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    IME_TAGLIST* list = engine_run::list_new();
    // Counted after the list is made and before the session is opened, so the comparison at the
    // end covers the session's memory alone.
    const long live = ime_heap_live();
    IME_SESSION* slot = nullptr;
    ASSERT_EQ(open_once(IME_OP_LIST, list, gif, IME_SRC_GIF, &bitmap.desc, &slot).step, IME_STEP_DONE);
    // No further input is needed, since the whole file went in with ime_open. Slices and finished
    // images are both stops on the way, so the loop runs past them to the end.
    IME_RESULT r = ime_process(nullptr, slot);
    while (r.step == IME_STEP_SLICE || r.step == IME_STEP_IMAGE) r = ime_process(nullptr, slot);
    EXPECT_EQ(r.step, IME_STEP_ENDED);
    EXPECT_EQ(ime_process(nullptr, slot).step, IME_STEP_ENDED);
    // The repeated call reports the end without counting a single step.
    EXPECT_EQ(slot->call_steps, 0u);
    ime_close(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(ime_heap_live(), live);
    engine_run::list_free(list);
}

// Moves the failing allocation one place further on each round until an open gets through. Every
// earlier round must report the memory shortage, leave the slot null and bring the live count
// back, so whatever was built before the failing point has been undone.
TEST(Session, MemoryShortAnywhereWhileOpeningFailsWithReason1AndLeavesNothing) {
    const Bytes gif = still(40, 30);
    Bitmap bitmap(40, 30);
    IME_TAGLIST* list = engine_run::list_new();
    const long live = ime_heap_live();
    int failures = 0;
    for (long n = 0; n < 200; ++n) {
        IME_SESSION* slot = nullptr;
        ime_heap_fail_after(n);
        const IME_RESULT r = open_once(IME_OP_LIST, list, gif, IME_SRC_GIF, &bitmap.desc, &slot);
        // Switched off before the result is looked at, so that closing the session and the next
        // round begin with a working heap.
        ime_heap_fail_after(-1);
        if (r.step == IME_STEP_DONE) {
            ime_close(&slot);
            break;
        }
        ++failures;
        EXPECT_EQ(r.step, IME_STEP_FAILED) << n;
        EXPECT_EQ(r.value, IME_REASON_NO_MEMORY) << n;
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(ime_heap_live(), live) << n;
    }
    // If the failure hook did nothing, the first round would succeed and the loop would prove
    // nothing. This demands that at least six different points were hit.
    EXPECT_GT(failures, 5);
    engine_run::list_free(list);
}

// A 40 x 30 image scaled to sw x sh and centred in a bw x bh bitmap
// (background `fill`), by nearest-neighbour positions of 4.12 steps.
struct Scaled {
    int bw, bh, sw, sh;
    // Distances in the source per output pixel, with 4096 standing for one source pixel. For 40
    // columns spread over 64 the step is 39 * 4096 / 63 = 2535, which takes output column 63 to
    // source column 39.
    std::uint32_t col_step, row_step;
};

// Works out every pixel of the bitmap independently of the scaler, the border included. It returns
// at the first wrong pixel, so one fault does not produce thousands of messages; the function has
// to stay void for ASSERT_EQ to compile.
void expect_scaled(const std::vector<std::uint16_t>& got, const std::vector<std::uint16_t>& image, const Scaled& c,
                   std::uint16_t fill) {
    // An image of 64 x 48 in a 64 x 64 bitmap gets offsets 0 and 8: rows 8 to 55 show it and the
    // others keep the fill.
    const int ox = (c.bw - c.sw) / 2, oy = (c.bh - c.sh) / 2;
    for (int y = 0; y < c.bh; ++y)
        for (int x = 0; x < c.bw; ++x) {
            std::uint16_t want = fill;
            if (x >= ox && x < ox + c.sw && y >= oy && y < oy + c.sh) {
                // Adding 2048, half a source pixel, rounds to the nearest position. Column 10 at
                // step 2535 gives (25350 + 2048) >> 12 = 6. The limits 39 and 29 keep a rounded
                // position inside the 40 x 30 source.
                const int sx = std::min(((x - ox) * static_cast<int>(c.col_step) + 2048) >> 12, 39);
                const int sy = std::min(((y - oy) * static_cast<int>(c.row_step) + 2048) >> 12, 29);
                want = image[static_cast<std::size_t>(sy) * 40 + sx];
            }
            ASSERT_EQ(got[static_cast<std::size_t>(y) * c.bw + x], want) << x << ", " << y;
        }
}

TEST(Requests, TheScalerFitsTheImageAndThePlacementCentresIt) {
    const Bytes gif = still(40, 30, 3);
    const std::vector<std::uint16_t> image = opaque(gif_corpus::slurp(gif).frames[0]);
    // Mode 3 fits 40 x 30 into 64 x 64 by the horizontal ratio (64, 40)
    // for both axes; mode 0 scales each axis on its own.
    const std::pair<std::uint32_t, Scaled> cases[] = {
        {IME_FIT_INSIDE, {64, 64, 64, 48, 39 * 4096 / 63, 39 * 4096 / 63}},
        {0, {20, 15, 20, 15, 39 * 4096 / 19, 29 * 4096 / 14}},
    };
    for (const auto& [mode, c] : cases) {
        SCOPED_TRACE(mode);
        // The fit inside 64 x 64 makes the image 64 wide and 30 * 64 / 40 = 48 high.
        IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, 0}, {IME_TAG_SCALING_MODE, mode}});
        // The background 0x1111 has an alpha nibble of 1 and image pixels have F, so a misplaced
        // border pixel cannot pass for image content.
        const engine_run::Run run = engine_run::decode(gif, 1024, c.bw, c.bh, 9, 0x1111, IME_SRC_GIF, list);
        engine_run::list_free(list);
        ASSERT_EQ(run.end.step, IME_STEP_ENDED);
        ASSERT_EQ(run.frames.size(), 1u);
        expect_scaled(run.frames[0], image, c, 0x1111);
    }
}

TEST(Requests, AConversionToPixelsAtTheTargetSizeScalesOnce) {
    const Bytes gif = still(40, 30, 6);
    const std::vector<std::uint16_t> image = opaque(gif_corpus::slurp(gif).frames[0]);
    // The list stores this address as an integer, so the rectangle has to live until the run is
    // over.
    IME_RECT16 target{0, 0, 20, 15};
    IME_TAGLIST* list = engine_run::list_new({{IME_TAG_OPERATION, IME_OP_CONVERT},
                                              {IME_TAG_NO_SCALING, 0},
                                              {IME_TAG_TARGET_KIND, 6},
                                              {IME_TAG_CHUNK_SIZE, 512},
                                              {IME_TAG_SECOND_RECT, reinterpret_cast<std::uintptr_t>(&target)}});
    const engine_run::Run run = engine_run::decode(gif, 2048, 20, 15, 9, 0x1111, IME_SRC_GIF, list);
    engine_run::list_free(list);
    ASSERT_EQ(run.end.step, IME_STEP_ENDED);
    ASSERT_EQ(run.frames.size(), 1u);
    // The expected steps are those of the 20 x 15 case above: a single pass straight from 40 x 30,
    // with no border because target and bitmap have the same size.
    expect_scaled(run.frames[0], image, Scaled{20, 15, 20, 15, 39 * 4096 / 19, 29 * 4096 / 14}, 0x1111);
}

TEST(Requests, ADescriptionRecordDecodesWithDitheringIntoADepth12Bitmap) {
    const Bytes gif = still(40, 30, 4);
    const gif_corpus::Slurped facts = gif_corpus::slurp(gif);
    // The rows as the decoder delivers them, dithered by the effect itself.
    std::vector<std::uint8_t> rgba;
    for (std::uint8_t index : facts.frames[0].raster) {
        const std::uint8_t* c = facts.frames[0].palette.data() + 3 * index;
        // Four bytes per pixel with full alpha, 4800 bytes for the image, in the row layout that
        // the effect works on in place.
        rgba.insert(rgba.end(), {c[0], c[1], c[2], 0xFF});
    }
    // The settings and parameters must equal those the engine chooses for a description record;
    // with others the two dithered images would differ and the comparison below would fail.
    const IME_EFFECT_SETTINGS settings{40, 30, 0x202};
    const IME_DITHER_PARAMS params{{4, 4, 4, 4}, 13};
    void* dither = nullptr;
    ASSERT_EQ(ime_dither_create(&settings, &params, &dither).step, 1u);
    ASSERT_EQ(ime_dither_process(rgba.data(), rgba.data(), 30, dither).step, 1u);
    ime_dither_destroy(&dither);

    Bitmap bitmap(40, 30);
    const IME_DESCRIPTION desc = decode_description();
    IME_SESSION* slot = nullptr;
    IME_RESULT r = open_once(IME_OP_DECODE, &desc, gif, IME_SRC_GIF, &bitmap.desc, &slot);
    ASSERT_EQ(r.step, IME_STEP_DONE);
    r = ime_process(nullptr, slot);
    while (r.step == IME_STEP_SLICE) r = ime_process(nullptr, slot);
    EXPECT_EQ(r.step, IME_STEP_IMAGE);
    // Closed before the comparison, because a failing ASSERT_EQ leaves the test at once and would
    // otherwise leak the session.
    ime_close(&slot);
    // Both sides use the same effect, so an effect that did nothing would still compare equal.
    // This looks for at least one pixel whose upper four bits of red or green moved; lower bits do
    // not count, as they never reach the bitmap.
    bool changed = false;
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        const std::uint16_t want = static_cast<std::uint16_t>(0xF000 | (p[0] >> 4) << 8 | (p[1] & 0xF0) | p[2] >> 4);
        ASSERT_EQ(bitmap.pixels[i], want) << i;
        const std::uint8_t* c = facts.frames[0].palette.data() + 3 * facts.frames[0].raster[i];
        changed = changed || (p[0] >> 4) != (c[0] >> 4) || (p[1] >> 4) != (c[1] >> 4);
    }
    EXPECT_TRUE(changed) << "the dither changed no pixel";
}

TEST(Requests, ConversionsPlanTheirStages) {
    const Bytes gif = still(40, 30, 5);
    // One bitmap serves all rows, and the check at the end reads what the last successful
    // conversion wrote. A successful row added behind the raw pixmap would overwrite those pixels.
    Bitmap bitmap(20, 15);
    std::vector<std::uint8_t> rgb(4 * 4 * 3);
    // Steps of 7, wrapping at 256, give neighbouring bytes different values, so swapped channels
    // or shifted pixels show up.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    IME_RAW_PIXMAP raw{1, 4, 4, rgb.data()};
    // 4:2:0 shares colour values between pairs of columns, so a width of 3 cannot be split evenly
    // and is refused.
    IME_RAW_PIXMAP raw_odd{9, 3, 4, rgb.data()};
    IME_RAW_PIXMAP raw_unknown{3, 4, 4, rgb.data()};

    // One record is reused for all rows. Only the target kind and the raw pixmap are set anew each
    // time, both of them always, so nothing carries over from the row before.
    IME_DESCRIPTION d{};
    d.output_kind = IME_OUTPUT_BITMAP;
    d.second = IME_RECT16{0, 0, 20, 15};
    d.convert.chunk_size = 512;
    struct Case {
        const char* what;
        std::uint32_t op, kind, target;
        const IME_RAW_PIXMAP* raw;
        std::uint32_t open_step, reason;
    };
    const Case cases[] = {
        {"a GIF to pixels", IME_OP_CONVERT, IME_SRC_GIF, 6, nullptr, IME_STEP_DONE, 0},
        {"a GIF to JPEG", IME_OP_CONVERT, IME_SRC_GIF, 1, nullptr, IME_STEP_FAILED, IME_REASON_BAD_ARGUMENT},
        {"a GIF to kind 2", IME_OP_CONVERT, IME_SRC_GIF, 2, nullptr, IME_STEP_FAILED, IME_REASON_BAD_ARGUMENT},
        {"a raw pixmap to pixels", IME_OP_CONVERT, IME_SRC_RAW, 6, &raw, IME_STEP_DONE, 0},
        {"an odd 4:2:0 pixmap", IME_OP_CONVERT_RAW, IME_SRC_RAW, 6, &raw_odd, IME_STEP_FAILED, IME_REASON_BAD_ARGUMENT},
        {"an unknown raw format", IME_OP_CONVERT_RAW, IME_SRC_RAW, 6, &raw_unknown, IME_STEP_FAILED,
         IME_REASON_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.convert.target_kind = c.target;
        d.convert.raw = c.raw;
        IME_SESSION* slot = nullptr;
        const IME_CHUNK in{static_cast<std::uint32_t>(gif.size()), gif.data()};
        // A raw pixmap is its own source, so those rows pass no chunk.
        IME_RESULT r = ime_open(c.op, &d, c.raw ? nullptr : &in, c.kind, &bitmap.desc, &slot);
        EXPECT_EQ(r.step, c.open_step);
        if (r.step == IME_STEP_FAILED) {
            EXPECT_EQ(r.value, c.reason);
            // A failed open leaves no session, so there is nothing to process or close.
            continue;
        }
        r = ime_process(nullptr, slot);
        while (r.step == IME_STEP_SLICE) r = ime_process(nullptr, slot);
        EXPECT_EQ(r.step, IME_STEP_IMAGE);
        ime_close(&slot);
    }
    // The raw pixmap's size is its target: it is written as it is, centred.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = rgb.data() + 3 * (y * 4 + x);
            const auto want = static_cast<std::uint16_t>(0xF000 | (p[0] >> 4) << 8 | (p[1] & 0xF0) | p[2] >> 4);
            // The offsets are (20 - 4) / 2 = 8 and (15 - 4) / 2 = 5, rounded down. The pixel at x
            // = 1, y = 2 starts at byte 27 with the values 0xBD, 0xC4, 0xCB, so 0xFBCC is expected
            // at index 7 * 20 + 9 = 149.
            EXPECT_EQ(bitmap.pixels[static_cast<std::size_t>(5 + y) * 20 + 8 + x], want) << x << ", " << y;
        }
}

}  // namespace

}  // namespace open_test
