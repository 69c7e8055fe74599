// The GIF decoder through its stage operations: the order of its results,
// bad data, looping, a full output window, and extensions it must skip.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "engine_run.h"
#include "gif_corpus.h"
#include "ime_gif.h"
#include "ime_heap.h"

namespace {

using gif_corpus::Bytes;

// The stage over a whole file: what create and process answer, in order
// ("132:out unit", "134:kind/byte", "4:delay"), rewinding on 8.
struct StageRun {
    // One entry per result, each followed by a space. Requests for input are left out of both
    // strings, and a full output is left out of processed.
    std::string created, processed;
    // Only the step is fit for use after the run, as the value may point to a record already
    // released.
    IME_RESULT last{};
    std::vector<Bytes> frames;  // each frame's output bytes
    int rewinds = 0;
};

StageRun run_stage(const Bytes& file, const IME_GIF_PARAMS* params, std::uint32_t out_capacity = 1 << 22) {
    StageRun run;
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    IME_GLOBAL g{};
    g.messages = &queue;
    IME_STAGE_IO io{};
    // The input stream holds the whole file from the start, so a later request for input means the
    // decoder wants more than the file has.
    ime_stream_new(&io.in, static_cast<std::uint32_t>(file.size()), 0, IME_FMT_ENCODED);
    ime_stream_write(io.in, file.data(), static_cast<std::uint32_t>(file.size()));
    ime_stream_new(&io.out, out_capacity, 0, 0);
    std::ostringstream created, processed;
    Bytes frame;
    // Must run before ime_result_free, because for units and frame operations it reads the record
    // behind the value.
    auto note = [&](std::ostringstream& out, const IME_RESULT& r) {
        out << r.step;
        if (r.step == IME_STEP_UNITS) out << ':' << reinterpret_cast<IME_UNITS*>(r.value)->out;
        if (r.step == IME_STEP_FRAME_OP) {
            const auto* op = reinterpret_cast<IME_FRAME_OP*>(r.value);
            out << ':' << op->kind;
            if (op->kind == IME_FRAME_OP_PREVIOUS) out << '/' << int{op->data[0]};
        }
        if (r.step == IME_STEP_STOPPED || r.step == 0) out << ':' << r.value;
        out << ' ';
    };
    IME_RESULT r{};
    // Create answers in several steps, so it is repeated until the first units or a failure. The
    // bound of 100 ends a run that gets neither.
    for (int i = 0; i < 100; ++i) {
        r = ime_gif_stage_create(&g, const_cast<IME_GIF_PARAMS*>(params), &io);
        if (r.step != IME_STEP_NEED_INPUT) note(created, r);
        ime_result_free(r);
        if (r.step == 0 || r.step == IME_STEP_UNITS) break;
    }
    // The bound matters: a decoder that keeps answering that the output is full would otherwise
    // loop forever, which one test below provokes on purpose.
    for (int i = 0; r.step != 0 && r.step != IME_STEP_ENDED && i < 100000; ++i) {
        r = ime_gif_stage_process(&g, &io);
        const std::uint32_t n = ime_stream_available(io.out);
        const std::uint8_t* p = ime_stream_read(io.out, n);
        // Output is gathered before the result is looked at, since a call that ends with a full
        // window has still produced bytes belonging to the current frame.
        if (n) frame.insert(frame.end(), p, p + n);
        if (r.step == IME_STEP_OUTPUT_FULL || r.step == IME_STEP_NEED_INPUT) {
            if (r.step == IME_STEP_NEED_INPUT) break;
            continue;
        }
        note(processed, r);
        ime_result_free(r);
        // This result closes a frame, so the bytes gathered so far are moved away and the next
        // frame starts empty.
        if (r.step == IME_STEP_IMAGE) run.frames.push_back(std::move(frame)), frame.clear();
        if (r.step == IME_STEP_AGAIN) {
            ++run.rewinds;
            ime_stream_set_read_pos(io.in, 0);
            ime_stream_set_write_pos(io.in, 0);
            // The value is the file offset to replay from. Both stream positions go back to 0
            // first, so the rest of the file is written from the start of the buffer.
            ime_stream_write(io.in, file.data() + r.value, static_cast<std::uint32_t>(file.size() - r.value));
        }
    }
    run.last = r;
    run.created = created.str();
    run.processed = processed.str();
    ime_gif_stage_destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
    ime_msgq_free(&queue);
    return run;
}

// Pins the exact sequence of results for two frames and one replay, covering both disposals, an
// interlaced frame and the delays.
TEST(GifStage, AnAnimationsResultsComeInTheDecodersOrder) {
    gif_corpus::Recipe s = gif_corpus::recipe(true, 8, 6, 4, 1, {});
    s.background = 1;
    s.loops = 1;
    gif_corpus::Frame a = gif_corpus::frame(0, 0, 8, 6, 4, 1);
    a.control = true;
    a.disposal = 3;
    a.delay = 10;
    gif_corpus::Frame b = gif_corpus::frame(2, 1, 4, 4, 4, 2);
    b.control = true;
    b.disposal = 2;
    b.delay = 3;
    b.interlaced = true;
    s.frames = {a, b};
    const StageRun run = run_stage(gif_corpus::encode(s), nullptr);
    EXPECT_EQ(run.created, "9 132:32 ");
    // The first frame gets units of one row, 8 pixels of 4 bytes or 32. The interlaced one gets a
    // single unit for the whole frame, 4 x 4 x 4 or 64.
    const std::string pass_a = "134:3/0 9 132:32 ";
    const std::string pass_b = "5 134:3/1 9 132:64 4:10 5 134:2 ";
    // A frame's delay is reported just before the next frame completes: 10 during the second
    // frame, and the second frame's 3 only during the replayed first.
    EXPECT_EQ(run.processed, pass_a + pass_b + "134:4 8 " + pass_a + "4:3 " + pass_b + "6 ");
    EXPECT_EQ(run.rewinds, 1);
    ASSERT_EQ(run.frames.size(), 4u);
    EXPECT_EQ(run.frames[0].size(), 8u * 6 * 4);
    EXPECT_EQ(run.frames[1].size(), 4u * 4 * 4);
    // A replay must give the same bytes as the first pass, so no palette, transparency or table
    // state may leak across the rewind.
    EXPECT_EQ(run.frames[2], run.frames[0]);
}

// The 50 x 50 screen plays no part in the sizes: the rows are 5 x 4 or 20 bytes and 2 x 4 or 8
// bytes. The size result 9 comes once from create and again at the start of process.
TEST(GifStage, AGif87aReportsItsFirstFramesRectangleTwice) {
    const gif_corpus::Recipe s =
        gif_corpus::recipe(false, 50, 50, 2, 3, {gif_corpus::frame(0, 0, 5, 3, 2, 3), gif_corpus::frame(1, 1, 2, 2, 2, 4)});
    const StageRun run = run_stage(gif_corpus::encode(s), nullptr);
    EXPECT_EQ(run.created, "9 132:20 ");
    EXPECT_EQ(run.processed, "9 5 9 132:8 4:0 5 6 ");
}

TEST(GifStage, LoopCountsAndTheReplayLimit) {
    struct Case {
        const char* what;
        int loops, second_loops;
        int param;  // -1: no parameter record
        int rewinds;
    };
    // The expected rewinds are the smaller of the loop count and the limit, while a count of 0
    // runs up to the limit. So 20 loops give 11, and 5 loops with a limit of 2 give 2.
    const Case cases[] = {
        {"3 loops", 3, -1, -1, 3},
        {"0 loops: the default limit", 0, -1, -1, 11},
        {"20 loops: the default limit", 20, -1, -1, 11},
        {"a parameter record of 0", 0, -1, 0, 11},
        {"a parameter record of 2", 0, -1, 2, 2},
        {"a limit below the count", 5, -1, 2, 2},
        {"a second looping extension is ignored", 2, 5, -1, 2},
        {"no looping extension", -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gif_corpus::Recipe s = gif_corpus::recipe(true, 4, 4, 2, 5, {gif_corpus::frame(0, 0, 4, 4, 2, 5)});
        s.loops = c.loops;
        Bytes file = gif_corpus::encode(s);
        if (c.second_loops >= 0) {
            // A second looping extension after the first frame.
            const Bytes ext = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                               3,    1,    static_cast<std::uint8_t>(c.second_loops), 0, 0};
            // The last byte of the file is the trailer, so the extension goes in front of it and
            // after the first frame's data.
            file.insert(file.end() - 1, ext.begin(), ext.end());
        }
        const IME_GIF_PARAMS params{static_cast<std::uint16_t>(c.param), 0};
        const StageRun run = run_stage(file, c.param < 0 ? nullptr : &params);
        EXPECT_EQ(run.last.step, IME_STEP_ENDED);
        EXPECT_EQ(run.rewinds, c.rewinds);
        // The first showing is not a rewind, so there is one frame more than there are rewinds.
        EXPECT_EQ(run.frames.size(), static_cast<std::size_t>(c.rewinds + 1));
    }
}

// Patches of a giflib file: 4 x 4, global palette of 2, one frame.
Bytes still4() {
    return gif_corpus::encode(gif_corpus::recipe(true, 4, 4, 2, 6, {gif_corpus::frame(0, 0, 4, 4, 2, 6)}));
}

// Each case damages one spot of a good file and names the results expected before the failure, so
// it also pins how far the decoder gets. Reason 6 marks a broken GIF, while data without the
// signature fails with reason 0.
TEST(GifStage, BadDataFails) {
    const Bytes good = still4();
    constexpr std::size_t kDescriptor = 13 + 6;  // after the screen and its palette
    struct Case {
        const char* what;
        Bytes file;
        std::string created;
        std::string processed;
    };
    std::vector<Case> cases;
    {
        Bytes f = good;
        f[4] = '0';  // GIF80a
        cases.push_back({"an unknown version", f, "0:6 ", ""});
    }
    {
        Bytes f = good;
        f[6] = 0;  // a logical screen of zero width
        cases.push_back({"a screen without pixels", f, "0:6 ", ""});
    }
    {
        Bytes f = good;
        // The top bit of the screen's flag byte announces the global palette. Its 6 bytes must go
        // as well, or they would be read as the next block.
        f[10] &= 0x7F;  // no global palette, and the frame has none
        f.erase(f.begin() + 13, f.begin() + 19);
        cases.push_back({"no colour table at all", f, "9 132:16 ", "0:6 "});
    }
    for (std::uint8_t size : {std::uint8_t{1}, std::uint8_t{13}}) {
        Bytes f = good;
        // An image descriptor takes 10 bytes, so the byte after it is the code size when there is
        // no local palette.
        f.at(kDescriptor + 10) = size;
        cases.push_back({"a minimum code size outside 2..12", f, "9 132:16 ", "9 132:16 0:6 "});
    }
    {
        Bytes f(good.begin(), good.begin() + kDescriptor);
        // 0x3B is the GIF trailer, put here where the first image descriptor would stand.
        f.push_back(0x3B);
        cases.push_back({"a trailer before any frame", f, "9 132:16 ", "0:6 "});
    }
    {
        Bytes f = good;
        f[2] = 'X';
        cases.push_back({"not a GIF", f, "0:0 ", ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long live = ime_heap_live();
        const StageRun run = run_stage(c.file, nullptr);
        EXPECT_EQ(run.created, c.created);
        EXPECT_EQ(run.processed, c.processed);
        EXPECT_EQ(run.last.step, 0u);
        // Failed runs must release their blocks too, whether the decoder was freed by create or by
        // destroy.
        EXPECT_EQ(ime_heap_live(), live);
    }
    // Fewer than three bytes: how many are missing.
    IME_GLOBAL g{};
    // An empty queue pointer will do, as create returns for lack of input before it touches the
    // messages.
    IME_MSGQ* queue = nullptr;
    g.messages = &queue;
    IME_STAGE_IO io{};
    ime_stream_new(&io.in, 8, 0, IME_FMT_ENCODED);
    ime_stream_new(&io.out, 8, 0, 0);
    ime_stream_write(io.in, "GI", 2);
    const IME_RESULT r = ime_gif_stage_create(&g, nullptr, &io);
    EXPECT_EQ(r.step, IME_STEP_NEED_INPUT);
    // The signature is three bytes long and two are there, so one is missing.
    EXPECT_EQ(r.value, 1u);
    EXPECT_EQ(io.state, nullptr);
    EXPECT_EQ(ime_gif_stage_create(nullptr, nullptr, &io).value, IME_REASON_BAD_ARGUMENT);
    // The state is still null after the unfinished create, which process refuses as a bad
    // argument.
    EXPECT_EQ(ime_gif_stage_process(&g, &io).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(ime_gif_stage_destroy(nullptr).value, IME_REASON_BAD_ARGUMENT);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
}

TEST(GifStage, AFullOutputWindowKeepsTheInputInPlaceAndLosesNothing) {
    gif_corpus::Frame g = gif_corpus::frame(3, 3, 9, 11, 64, 8);
    g.interlaced = true;
    const Bytes file = gif_corpus::encode(gif_corpus::recipe(true, 30, 20, 64, 7, {gif_corpus::frame(0, 0, 30, 20, 64, 7), g}));
    const StageRun roomy = run_stage(file, nullptr);
    // Room for one row, and for the interlaced frame exactly.
    const StageRun tight = run_stage(file, nullptr, 4 * 9 * 11);
    EXPECT_EQ(tight.last.step, IME_STEP_ENDED);
    EXPECT_EQ(tight.frames, roomy.frames);
    // An interlaced frame whose window is too small for the whole frame
    // waits for room rather than writing past it.
    const StageRun small = run_stage(file, nullptr, 4 * 30 * 2);
    EXPECT_NE(small.last.step, IME_STEP_ENDED);
    EXPECT_EQ(small.frames.size(), 1u);
}

TEST(GifStage, WhileTheOutputIsFullTheInputStreamIsLocked) {
    const Bytes file = still4();
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    IME_GLOBAL g{};
    g.messages = &queue;
    IME_STAGE_IO io{};
    ime_stream_new(&io.in, 256, 0, IME_FMT_ENCODED);
    ime_stream_write(io.in, file.data(), static_cast<std::uint32_t>(file.size()));
    // The window is never drained while the first two loops run, so the second row finds it full.
    ime_stream_new(&io.out, 16, 0, 0);  // one row of 4 pixels
    IME_RESULT r;
    do {
        r = ime_gif_stage_create(&g, nullptr, &io);
        ime_result_free(r);
    } while (r.step != IME_STEP_UNITS && r.step != 0);
    do {
        r = ime_gif_stage_process(&g, &io);
        ime_result_free(r);
    } while (r.step == IME_STEP_NOTHING || r.step == IME_STEP_UNITS);
    ASSERT_EQ(r.step, IME_STEP_OUTPUT_FULL);
    // The LZW decoder may still point into the current sub-block, and compacting the stream would
    // move the bytes beneath it.
    EXPECT_EQ(ime_stream_can_compact(io.in), 0);
    const std::uint32_t read_pos = ime_stream_read_pos(io.in);
    // Makes room for exactly one row. The decoder goes on, writes the next row and is stopped by
    // the full window again, with rows of the 4 x 4 image still to come.
    ime_stream_read(io.out, 16);
    r = ime_gif_stage_process(&g, &io);
    EXPECT_EQ(r.step, IME_STEP_OUTPUT_FULL);
    EXPECT_GE(ime_stream_read_pos(io.in), read_pos);
    ime_gif_stage_destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
    ime_msgq_free(&queue);
}

// Writes a file with a graphic control extension of five bytes before the
// second frame, which the decoder skips.
Bytes with_long_control() {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out,
                                [](GifFileType* f, const GifByteType* b, int n) {
                                    // giflib passes on the pointer given to EGifOpen as UserData,
                                    // so the file grows in the caller's vector. Returning n tells
                                    // it that everything was written.
                                    auto* o = static_cast<Bytes*>(f->UserData);
                                    o->insert(o->end(), b, b + n);
                                    return n;
                                },
                                &error);
    EGifSetGifVersion(gif, true);
    const Bytes pal = gif_corpus::palette(4, 9);
    ColorMapObject* map = GifMakeMapObject(4, reinterpret_cast<const GifColorType*>(pal.data()));
    EGifPutScreenDesc(gif, 6, 6, 8, 0, map);
    GifFreeMapObject(map);
    // The four bytes are the flags, the delay in two bytes and the transparent index. Bit 0 of the
    // flags turns transparency on.
    const GifByteType control[4] = {0x01, 0, 0, 2};  // transparent index 2
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    Bytes px = gif_corpus::pattern(6, 6, 4, 9);
    EGifPutImageDesc(gif, 0, 0, 6, 6, false, nullptr);
    for (int y = 0; y < 6; ++y) EGifPutLine(gif, px.data() + 6 * y, 6);
    const GifByteType odd[5] = {0x08, 0, 0, 3, 0};  // would dispose to background, index 3
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 5, odd);
    px = gif_corpus::pattern(4, 4, 4, 10);
    EGifPutImageDesc(gif, 1, 1, 4, 4, false, nullptr);
    for (int y = 0; y < 4; ++y) EGifPutLine(gif, px.data() + 4 * y, 4);
    EGifCloseFile(gif, &error);
    return out;
}

TEST(GifStage, AControlExtensionOfAnotherSizeChangesNothing) {
    const Bytes file = with_long_control();
    const gif_corpus::Slurped facts = gif_corpus::slurp(file);
    ASSERT_TRUE(facts.ok);
    // Confirms that giflib also sees no control block for the second frame, so the composed
    // reference shows it without disposal or transparency.
    ASSERT_FALSE(facts.frames[1].control);
    const gif_corpus::Shown want = gif_corpus::compose(facts, 6, 6, 8, 0x0123);
    const engine_run::Run run = engine_run::decode(file, 7, 6, 6, 8, 0x0123);
    EXPECT_EQ(run.end.step, IME_STEP_ENDED);
    EXPECT_EQ(run.frames, want.frames);
}

// The offset of the n-th image descriptor (0x2C) of a file without
// extensions, after its global palette of `colours` entries.
std::size_t descriptor_at(const Bytes& file, std::size_t colours, int n) {
    // The header and screen descriptor take 13 bytes and the palette 3 for each entry. A wrong
    // number of colours would start the walk at the wrong byte.
    std::size_t at = 13 + 3 * colours;
    for (int i = 0; i < n; ++i) {
        const bool local = file.at(at + 9) & 0x80;
        // The low three bits of the flags give the palette's size: 0 means 2 entries or 6 bytes, 1
        // means 4 entries or 12 bytes.
        at += 10 + (local ? 3u << ((file[at + 9] & 7) + 1) : 0) + 1;  // descriptor, palette, code size
        while (file.at(at)) at += 1 + file[at];                     // the data sub-blocks
        ++at;
    }
    // Catches a walk that ended on an extension or the trailer, before a test patches the wrong
    // bytes.
    if (file.at(at) != 0x2C) throw std::runtime_error("no descriptor there");
    return at;
}

// GIF stores its 16-bit numbers low byte first: 65500, or 0xFFDC, becomes DC FF.
void put16(Bytes& file, std::size_t at, std::uint16_t v) {
    file.at(at) = static_cast<std::uint8_t>(v);
    file.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

TEST(GifStage, FrameEdgesAreTestedIn32Bits) {
    // A GIF89a frame at 65500 of a 100-wide screen: in 16 bits its right
    // edge would be 64, inside the screen; it is skipped.
    gif_corpus::Recipe s = gif_corpus::recipe(
        true, 100, 100, 2, 11, {gif_corpus::frame(0, 0, 100, 100, 2, 11), gif_corpus::frame(0, 0, 100, 10, 2, 12)});
    Bytes file = gif_corpus::encode(s);
    // The left edge follows the descriptor's marker byte. 65500 + 100 is 65600, which less 65536
    // leaves the 64 named above.
    put16(file, descriptor_at(file, 2, 1) + 1, 65500);
    StageRun run = run_stage(file, nullptr);
    EXPECT_EQ(run.last.step, IME_STEP_ENDED);
    EXPECT_EQ(run.frames.size(), 1u);

    // A GIF87a takes its canvas from its first frame: an edge beyond 65535
    // is corrupt.
    s.gif89 = false;
    s.frames = {gif_corpus::frame(0, 0, 100, 10, 2, 13)};
    file = gif_corpus::encode(s);
    // The same edge of 65600 now fails during create, because the canvas itself would have to be
    // that wide.
    put16(file, descriptor_at(file, 2, 0) + 1, 65500);
    run = run_stage(file, nullptr);
    EXPECT_EQ(run.created, "0:6 ");
}

TEST(GifStage, AFramesUnitsAreSizedWithoutWrapping) {
    // A GIF87a canvas of 65535 x 65535 (its first frame: 1 x 1 at 65534,
    // 65534) and an interlaced frame of 32768 x 32768, whose whole-frame
    // unit of 4 x 32768 x 32768 bytes would be 0 in 32 bits: the link it
    // needs is too large.
    gif_corpus::Frame big = gif_corpus::frame(0, 0, 2, 2, 2, 15);
    big.interlaced = true;
    Bytes file = gif_corpus::encode(gif_corpus::recipe(false, 100, 100, 2, 14, {gif_corpus::frame(0, 0, 1, 1, 2, 14), big}));
    const std::size_t first = descriptor_at(file, 2, 0), second = descriptor_at(file, 2, 1);
    // Offsets 1 and 3 in a descriptor are the left and top edges, 5 and 7 the width and height.
    // With its 1 x 1 size the first frame ends at 65535, the largest edge 16 bits can hold.
    put16(file, first + 1, 65534);
    put16(file, first + 3, 65534);
    put16(file, second + 5, 32768);
    put16(file, second + 7, 32768);
    const engine_run::Run run = engine_run::decode(file, 2048, 1, 1, 9, 0, IME_SRC_GIF);
    // The small first frame still completes, so the failure belongs to the second frame's unit and
    // not to the huge canvas.
    EXPECT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.end.step, IME_STEP_FAILED);
    EXPECT_EQ(run.end.value, IME_REASON_TOO_LARGE);
}

}  // namespace
