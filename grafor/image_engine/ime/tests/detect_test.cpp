// Format detection: the six signature checks, the search over the parsers
// with bytes kept between calls, the GIF header parser against giflib's
// reading of the corpus, and the shared incremental feed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gif_corpus.h"
#include "ime_codecs.h"
#include "ime_detect.h"
#include "ime_heap.h"

namespace detect_test {

namespace {

using gif_corpus::Bytes;

// The length is explicit because the headers hold zero bytes, at which a C string would stop:
// "GIF89a\1\0\1\0" is 10 bytes.
Bytes bytes(const char* text, std::size_t n) { return Bytes(text, text + n); }

// Made once and returned by reference, so the tests can hold references into it.
const std::vector<gif_corpus::Named>& corpus() {
    static const std::vector<gif_corpus::Named> files = gif_corpus::corpus();
    return files;
}

// An empty piece still has a data pointer.
const std::uint8_t kNothing = 0;

IME_RESULT check(std::uint32_t kind, const Bytes& b) {
    // An empty vector may give a null data pointer, and the parsers refuse a piece without data.
    // kNothing lets the empty cases reach the signature check.
    const IME_CHUNK in{static_cast<std::uint32_t>(b.size()), b.empty() ? &kNothing : b.data()};
    void* state = nullptr;
    const IME_RESULT r = ime_detect_table[kind](&in, IME_DETECT_SIGNATURE, &state);
    // A signature check keeps nothing between calls, whatever its answer, so there is no state to
    // free.
    EXPECT_EQ(state, nullptr);
    return r;
}

TEST(Signature, EachParsersCheckOnTheFirstBytes) {
    const Bytes png = bytes("\x89PNG\r\n\x1A\n", 8);
    struct Case {
        const char* what;
        std::uint32_t kind;
        Bytes input;
        std::uint32_t step;
        // As wide as a pointer, since value holds a count, a reason or an address depending on the
        // step.
        std::uintptr_t value;
    };
    // Step 1 is a match, 3 a request for more bytes and 0 a refusal. The value beside step 3 is
    // not the same measure in each parser: GIF gives the bytes missing, 1 after "GI", while PNG
    // gives its full 8 after four bytes and JPEG its full 3 after two. A caller can't treat it as
    // a count of missing bytes.
    const Case cases[] = {
        {"GIF", IME_SRC_GIF, bytes("GIF89a", 6), 1, 0},
        {"GIF short", IME_SRC_GIF, bytes("GI", 2), 3, 1},
        {"GIF empty", IME_SRC_GIF, Bytes{}, 3, 3},
        {"GIF mismatch", IME_SRC_GIF, bytes("GIX", 3), 0, 0},
        {"JPEG", IME_SRC_JPEG, Bytes{0xFF, 0xD8, 0xFF}, 1, 0},
        {"JPEG short, whatever the bytes", IME_SRC_JPEG, Bytes{0x00, 0x00}, 3, 3},
        {"JPEG mismatch", IME_SRC_JPEG, Bytes{0xFF, 0xD8, 0x00}, 0, 0},
        {"PNG", IME_SRC_PNG, png, 1, 0},
        {"PNG short", IME_SRC_PNG, bytes("\x89PNG", 4), 3, 8},
        {"PNG broken after four bytes", IME_SRC_PNG, Bytes{0x89, 0x50, 0x4E, 0x47, 0, 0, 0, 0}, 0, 6},
        {"PNG of a GIF", IME_SRC_PNG, bytes("GIF89a\1\0\1\0", 10), 0, 0},
        {"BMP", IME_SRC_BMP, bytes("BM", 2), 1, 0},
        {"BMP short", IME_SRC_BMP, bytes("B", 1), 3, 1},
        {"BMP mismatch", IME_SRC_BMP, bytes("BA", 2), 0, 0},
        {"WBMP type 0", IME_SRC_WBMP, Bytes{0, 0, 8, 8}, 1, 0},
        {"WBMP other type", IME_SRC_WBMP, Bytes{1, 0}, 0, 0},
        {"WBMP empty", IME_SRC_WBMP, Bytes{}, 3, 0},
        {"OTA anything", IME_SRC_OTA, bytes("xyz", 3), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IME_RESULT r = check(c.kind, c.input);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.value, c.value);
    }
}

TEST(Signature, TheParsersCheckTheirArguments) {
    const Bytes gif = bytes("GIF89a", 6);
    const IME_CHUNK in{6, gif.data()};
    const IME_CHUNK no_data{6, nullptr};
    void* state = nullptr;
    // One set of rules for all the parsers in the table, so a new one is held to them as soon as
    // it is added.
    for (std::uint32_t kind = 0; kind < IME_PARSERS; ++kind) {
        SCOPED_TRACE(kind);
        const IME_HEADER_PARSER parse = ime_detect_table[kind];
        // In turn: nowhere to keep state, no piece at all, and a piece with a length but no data.
        EXPECT_EQ(parse(&in, 0, nullptr).value, IME_REASON_BAD_ARGUMENT);
        EXPECT_EQ(parse(nullptr, 0, &state).value, IME_REASON_BAD_ARGUMENT);
        EXPECT_EQ(parse(&no_data, 1, &state).value, IME_REASON_BAD_ARGUMENT);
        const IME_RESULT above = parse(&in, 4, &state);
        EXPECT_EQ(above.step, 0u);
        // For a call number out of range the PNG parser fails too, but with reason 0.
        EXPECT_EQ(above.value, kind == IME_SRC_PNG ? 0u : IME_REASON_BAD_ARGUMENT);
        EXPECT_EQ(parse(nullptr, IME_DETECT_FREE, &state).step, 1u);  // nothing to free
        EXPECT_EQ(state, nullptr);
    }
}

// kind goes in as the format asked for and comes back as the one found. state carries the search
// from one call to the next and has to be the same variable throughout.
IME_RESULT detect(const Bytes& b, std::uint32_t call, std::uint32_t* kind, void** state) {
    const IME_CHUNK in{static_cast<std::uint32_t>(b.size()), b.data()};
    return ime_detect_format(&in, call, kind, state);
}

TEST(Detect, TheSearchKeepsTheBytesSeenUntilASignatureCanBeChecked) {
    const Bytes png = bytes("\x89PNG\r\n\x1A\nrest", 12);
    std::uint32_t kind = IME_SRC_PNG;
    void* state = nullptr;
    // Four bytes can't settle PNG's signature of eight, so the search stores them in state.
    EXPECT_EQ(detect(Bytes(png.begin(), png.begin() + 4), 0, &kind, &state).step, 3u);
    EXPECT_NE(state, nullptr);
    // Only bytes 4 to 7 are passed here. They match no signature alone, so finding PNG shows that
    // the first four were kept.
    EXPECT_EQ(detect(Bytes(png.begin() + 4, png.begin() + 8), 0, &kind, &state).step, 1u);
    EXPECT_EQ(kind, IME_SRC_PNG);
    // An answer releases the stored bytes, so the caller frees state only when it stops before
    // one.
    EXPECT_EQ(state, nullptr);

    // One byte a call.
    const Bytes gif = corpus().at(0).file;
    kind = IME_SRC_DETECT;
    IME_RESULT r{};
    std::size_t i = 0;
    // kind stays at "any format" while the search is undecided and is set with the answer.
    do {
        r = detect(Bytes{gif[i++]}, 0, &kind, &state);
    } while (r.step == 3);
    EXPECT_EQ(r.step, 1u);
    EXPECT_EQ(kind, IME_SRC_GIF);
    EXPECT_EQ(state, nullptr);
}

// The format asked for sets where the search starts and does not limit it: a GIF asked as PNG is
// still found as GIF. WBMP and OTA accept almost anything, so they are tried only when asked for
// by name, and a valid WBMP given as "any format" is unknown.
TEST(Detect, WhichParsersTheSearchTries) {
    const Bytes gif20(corpus().at(0).file.begin(), corpus().at(0).file.begin() + 20);
    const Bytes wbmp = {0, 0, 0x10, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes noise(64);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The first byte is set to one that begins no signature, so the outcome does not hang on the
    // formula above.
    noise[0] = 'Z';
    struct Case {
        const char* what;
        const Bytes* input;
        std::uint32_t asked;
        std::uint32_t call;
        std::uint32_t step;
        std::uintptr_t value;
        std::uint32_t found;
    };
    const Case cases[] = {
        {"a GIF, any format", &gif20, IME_SRC_DETECT, 0, 1, 0, IME_SRC_GIF},
        {"a GIF asked as PNG: PNG, BMP, then GIF", &gif20, IME_SRC_PNG, 0, 1, 0, IME_SRC_GIF},
        {"a GIF asked as WBMP falls back", &gif20, IME_SRC_WBMP, 0, 1, 0, IME_SRC_GIF},
        {"a WBMP, any format", &wbmp, IME_SRC_DETECT, 0, 0, IME_REASON_UNKNOWN_FORMAT, IME_SRC_DETECT},
        {"a WBMP asked as WBMP", &wbmp, IME_SRC_WBMP, 0, 1, 0, IME_SRC_WBMP},
        {"noise", &noise, IME_SRC_DETECT, 0, 0, IME_REASON_UNKNOWN_FORMAT, IME_SRC_DETECT},
        {"noise asked as OTA bitmap", &noise, IME_SRC_OTA, 0, 1, 0, IME_SRC_OTA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t kind = c.asked;
        void* state = nullptr;
        const IME_RESULT r = detect(*c.input, c.call, &kind, &state);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.value, c.value);
        // When nothing is found, kind keeps the value it came with.
        EXPECT_EQ(kind, c.found);
        EXPECT_EQ(state, nullptr);
    }
}

TEST(Detect, ArgumentsAndGivingUp) {
    const Bytes gif = bytes("GI", 2);
    const IME_CHUNK in{2, gif.data()};
    std::uint32_t kind = IME_SRC_DETECT;
    void* state = nullptr;
    EXPECT_EQ(ime_detect_format(&in, 0, nullptr, &state).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(ime_detect_format(&in, 0, &kind, nullptr).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(ime_detect_format(&in, 4, &kind, &state).value, IME_REASON_BAD_ARGUMENT);
    EXPECT_EQ(ime_detect_format(nullptr, 0, &kind, &state).value, IME_REASON_BAD_ARGUMENT);
    // 7 is outside the kinds the search takes and must be refused before it is used as an index.
    kind = 7;
    EXPECT_EQ(ime_detect_format(&in, 0, &kind, &state).value, IME_REASON_BAD_ARGUMENT);
    kind = IME_SRC_DETECT;
    // Freeing works without a piece and without a state, so a caller can do it unconditionally.
    EXPECT_EQ(ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &state).step, 1u);
    // After "GI" the search holds memory. Giving up has to bring the count of live blocks back to
    // this value.
    const long live = ime_heap_live();
    EXPECT_EQ(ime_detect_format(&in, 0, &kind, &state).step, 3u);
    EXPECT_EQ(ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &state).step, 1u);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(ime_heap_live(), live);
}

// ---- The GIF header parser ----

struct Facts {
    std::uint16_t width, height, frames, loops;
    std::uint32_t animation;
};

// Turns giflib's reading into what the parser should report. For a file that is not GIF89a the
// size is that of the first frame, not of the screen. A negative loop count becomes 0, and
// animation is 1 for more than one frame and 2 otherwise.
Facts expected(const gif_corpus::Slurped& s) {
    int w = s.width, h = s.height;
    if (!s.gif89) {
        w = s.frames.at(0).width;
        h = s.frames.at(0).height;
    }
    const auto frames = static_cast<std::uint16_t>(s.frames.size());
    return Facts{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), frames,
                 static_cast<std::uint16_t>(s.loops < 0 ? 0 : s.loops), frames > 1 ? 1u : 2u};
}

// Detection over the file in pieces of `piece` bytes until it answers.
IME_RESULT detect_in_pieces(const Bytes& file, std::size_t piece, std::uint32_t call, std::uint32_t* kind) {
    void* state = nullptr;
    IME_RESULT r{3, 0};
    // Goes on only while the search asks for input. The last piece is cut to what is left of the
    // file.
    for (std::size_t at = 0; r.step == 3 && at < file.size(); at += piece) {
        const Bytes part(file.begin() + at, file.begin() + std::min(file.size(), at + piece));
        r = detect(part, call, kind, &state);
    }
    // If the file ran out before an answer the search still holds its state, and the callers' leak
    // checks would fail.
    if (state) ime_detect_format(nullptr, IME_DETECT_FREE, kind, &state);
    return r;
}

TEST(GifHeader, DetectionReportsTheSizeFrameCountAndLoopCountGiflibReads) {
    for (const gif_corpus::Named& named : corpus()) {
        const Facts want = expected(gif_corpus::slurp(named.file));
        // The whole file, pieces that cut through blocks, and single bytes must all give the same
        // facts.
        for (std::size_t piece : {named.file.size(), std::size_t{100}, std::size_t{1}}) {
            SCOPED_TRACE(named.name + " in pieces of " + std::to_string(piece));
            std::uint32_t kind = IME_SRC_DETECT;
            const long live = ime_heap_live();
            IME_RESULT r = detect_in_pieces(named.file, piece, IME_DETECT_HEADER, &kind);
            ASSERT_EQ(r.step, IME_STEP_INFO);
            EXPECT_EQ(kind, IME_SRC_GIF);
            // The caller owns this block, and a second one comes from the size call below. Both
            // are freed before the live count is compared.
            auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
            EXPECT_EQ(info->width, want.width);
            EXPECT_EQ(info->height, want.height);
            EXPECT_EQ(info->frame_count, want.frames);
            EXPECT_EQ(info->loop_count, want.loops);
            EXPECT_EQ(info->animation, want.animation);
            EXPECT_EQ(info->reserved, 0u);
            ime_free(info);

            // Call kind 1 stops at the size and leaves bytes 4 to 15 clear.
            r = detect_in_pieces(named.file, piece, IME_DETECT_SIZE, &kind);
            ASSERT_EQ(r.step, IME_STEP_INFO);
            info = reinterpret_cast<IME_IMAGE_INFO*>(r.value);
            EXPECT_EQ(info->width, want.width);
            EXPECT_EQ(info->height, want.height);
            // Cleared bytes matter because a caller that asked for the size alone still gets the
            // full structure and could read its other fields.
            std::uint8_t clear[12] = {};
            EXPECT_EQ(std::memcmp(reinterpret_cast<std::uint8_t*>(info) + 4, clear, 12), 0);
            ime_free(info);
            EXPECT_EQ(ime_heap_live(), live);
        }
    }
}

TEST(GifHeader, TheSizeOfAGif89aNeedsOnlyItsFirst13Bytes) {
    const Bytes& file = corpus().at(0).file;
    void* state = nullptr;
    // Six bytes of signature and version and seven of screen descriptor, ending before any colour
    // table or frame.
    const Bytes head(file.begin(), file.begin() + 13);
    const IME_CHUNK in{13, head.data()};
    const IME_RESULT r = ime_gif_parse_header(&in, IME_DETECT_SIZE, &state);
    ASSERT_EQ(r.step, IME_STEP_INFO);
    EXPECT_EQ(reinterpret_cast<IME_IMAGE_INFO*>(r.value)->width, 40);
    ime_free(reinterpret_cast<void*>(r.value));
    EXPECT_EQ(state, nullptr);
}

TEST(GifHeader, BadHeadersFail) {
    struct Case {
        const char* what;
        Bytes input;
        std::uintptr_t reason;
    };
    // The first header has a valid 16 x 16 screen, so its version alone is at fault. A wrong
    // signature gives reason 0, not corrupt: the data is another format, not a damaged GIF.
    const Case cases[] = {
        {"version 90a", bytes("GIF90a\x10\0\x10\0\0\0\0", 13), IME_REASON_CORRUPT},
        {"a screen of zero width", bytes("GIF89a\0\0\x10\0\0\0\0", 13), IME_REASON_CORRUPT},
        {"not a GIF", bytes("GIX89a", 6), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* state = nullptr;
        const IME_CHUNK in{static_cast<std::uint32_t>(c.input.size()), c.input.data()};
        const IME_RESULT r = ime_gif_parse_header(&in, IME_DETECT_SIZE, &state);
        EXPECT_EQ(r.step, 0u);
        EXPECT_EQ(r.value, c.reason);
        EXPECT_EQ(state, nullptr);
    }
}

TEST(GifHeader, AnUnfinishedParseIsFreedOnRequest) {
    const Bytes& file = corpus().at(4).file;  // an animation: kind 2 reads to its end
    const long live = ime_heap_live();
    void* state = nullptr;
    const IME_CHUNK in{200, file.data()};
    // Counting frames means reading on to the end of the animation, so 200 bytes leave the parse
    // open with its state held.
    EXPECT_EQ(ime_gif_parse_header(&in, IME_DETECT_HEADER, &state).step, 8u);
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(ime_gif_parse_header(nullptr, IME_DETECT_FREE, &state).step, 1u);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(ime_heap_live(), live);
}

// ---- The shared feed ----

// A toy header of fields {length, length bytes}; a field of length 0 ends it.
struct ToyHeader {
    // Lives outside the window, so the count survives between calls while the bytes already parsed
    // are dropped.
    int fields = 0;
};

// The contract a step function keeps with the feed: consume whole fields only, return 3 when the
// window is empty, 8 with the number of missing bytes when a field is cut, and 1 at the end.
IME_RESULT toy_step(IME_STREAM* window, void* state) {
    auto* h = static_cast<ToyHeader*>(state);
    for (;;) {
        const std::uint32_t avail = ime_stream_available(window);
        if (avail == 0) return IME_RESULT{3, 0};
        // A read of 0 bytes looks at the front without consuming it, so a field that is cut stays
        // whole for the next call.
        const std::uint8_t n = *ime_stream_read(window, 0);
        // With {3, 'a'} in the window 2 bytes are there and 4 are needed, so the answer is 8 with
        // 2 missing.
        if (avail < 1u + n) return IME_RESULT{8, 1u + n - avail};
        ime_stream_read(window, 1u + n);
        if (n == 0) return IME_RESULT{1, 0};
        ++h->fields;
    }
}

TEST(HeaderFeed, AnySplitReadsTheSameHeaderAndAFullWindowStops) {
    // The fields take 4, 2 and 6 bytes and the end marker 1, 13 in all. The two 99s lie after the
    // end and must not count as a field.
    const Bytes header = {3, 'a', 'b', 'c', 1, 'd', 5, 1, 2, 3, 4, 5, 0, 99, 99};
    for (std::size_t piece : {header.size(), std::size_t{4}, std::size_t{1}}) {
        SCOPED_TRACE(piece);
        IME_STREAM* window = nullptr;
        // Eight bytes hold the longest field but not the whole header, so the feed has to refill
        // the window within a single call when the piece is large.
        ASSERT_EQ(ime_stream_new(&window, 8, 0, IME_FMT_ENCODED), 1);
        ToyHeader toy;
        IME_RESULT r{3, 0};
        for (std::size_t at = 0; r.step != 1 && at < header.size(); at += piece) {
            const IME_CHUNK in{static_cast<std::uint32_t>(std::min(piece, header.size() - at)), header.data() + at};
            r = ime_header_feed(&in, &toy, toy_step, window);
            ASSERT_NE(r.step, 0u);
        }
        EXPECT_EQ(r.step, 1u);
        EXPECT_EQ(toy.fields, 3);
        ime_stream_free(window);
    }

    // A field longer than the window: once the window is full nothing more is taken.
    IME_STREAM* window = nullptr;
    // The field needs 10 bytes and the window holds 4, so it can never become complete.
    ime_stream_new(&window, 4, 0, IME_FMT_ENCODED);
    ToyHeader toy;
    const Bytes long_field = {9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const IME_CHUNK in{static_cast<std::uint32_t>(long_field.size()), long_field.data()};
    EXPECT_EQ(ime_header_feed(&in, &toy, toy_step, window).step, 8u);
    // The first call filled the window and still asked for more. This one can add nothing, so it
    // must fail and not ask again for ever.
    const IME_RESULT none = ime_header_feed(&in, &toy, toy_step, window);
    EXPECT_EQ(none.step, 0u);
    EXPECT_EQ(none.value, 8u);
    const IME_CHUNK empty{0, long_field.data()};
    // An empty piece meets the same refusal, because it is the full window that decides.
    EXPECT_EQ(ime_header_feed(&empty, &toy, toy_step, window).step, 0u);
    ime_stream_free(window);
}

}  // namespace

}  // namespace detect_test
