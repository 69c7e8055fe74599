/*
 * Plays the caller's part for the engine's tests: it builds a tag list, opens a session on a file,
 * answers each step of the engine with the bytes it asks for and collects frames, stops and
 * encoded chunks until a step ends the run. Tag lists live in blocks of the phone memory, so
 * phone_memory_start has to run before a list is built. A list made inside decode is freed there
 * after the session is closed, while a list passed in stays with its caller. The detection loop
 * and the block count abort the process on a leftover, which a fuzz run notices, and the
 * comparison writes both pictures out when they differ.
 */
#include "engine_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ime_heap.h"
#include "ime_stage.h"
#include "os_mem.h"

namespace engine_run {

void phone_memory_start() {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
}

// An extra pair replaces the default with the same tag and is otherwise appended, so no tag
// appears twice and the last of equal extras wins. For example {IME_TAG_NO_SCALING, 0} keeps the
// list at four pairs and turns that 1 into 0.
IME_TAGLIST* list_new(std::initializer_list<IME_TAG_PAIR> extra) {
    std::vector<IME_TAG_PAIR> pairs = {{IME_TAG_OPERATION, IME_OP_DECODE},
                                       {IME_TAG_OUTPUT_KIND, IME_OUTPUT_BITMAP},
                                       {IME_TAG_NO_SCALING, 1},
                                       {IME_TAG_NO_DITHER, 1}};
    for (const IME_TAG_PAIR& p : extra) {
        auto same = std::find_if(pairs.begin(), pairs.end(), [&](const IME_TAG_PAIR& q) { return q.tag == p.tag; });
        if (same != pairs.end())
            same->value = p.value;
        else
            pairs.push_back(p);
    }
    // The added pair leaves space for the {0, 0} written behind the copied ones.
    const std::uint32_t room = ime_taglist_room(static_cast<std::uint32_t>(pairs.size())) + 1;
    auto* block = static_cast<IME_TAG_PAIR*>(os_block_alloc(room * sizeof(IME_TAG_PAIR)));
    std::copy(pairs.begin(), pairs.end(), block);
    block[pairs.size()] = IME_TAG_PAIR{0, 0};
    // The block is handed over by address; neither this function nor list_free frees it
    // separately.
    IME_TAGLIST* list = ime_taglist_new(nullptr, &block, &ime_tag_table);
    ime_taglist_enter(list);
    ime_taglist_ref(list);
    return list;
}

// Undoes list_new: leave answers enter, unref answers ref, and release comes last because the
// other two still use the list.
void list_free(IME_TAGLIST* list) {
    ime_taglist_leave(list);
    ime_taglist_unref(list);
    ime_taglist_release(list);
}

// The bytes are copied out first, then both blocks are freed, the data before the struct that
// holds its pointer. For another step nothing is touched, so decode can use the call as a
// condition whose branch has no work left.
bool take_chunk(IME_RESULT r, std::vector<Bytes>& chunks) {
    if (r.step != IME_STEP_CHUNK) return false;
    auto* chunk = reinterpret_cast<IME_ENCODED_CHUNK*>(r.value);
    chunks.emplace_back(chunk->bytes, chunk->bytes + chunk->length);
    ime_free(chunk->bytes);
    ime_free(chunk);
    return true;
}

Run decode(const Bytes& file, std::size_t chunk, int width, int height, std::uint8_t type, std::uint16_t prefill,
           std::uint32_t source_kind, IME_TAGLIST* list, long max_calls, bool keep_frames) {
    Run run;
    const bool own_list = list == nullptr;
    if (own_list) list = list_new();
    // The engine draws straight into this vector through `desc`, so it must keep its size and
    // outlive the session. The cast makes the product a size_t and not an int.
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height, prefill);
    IME_BITMAP_DESC desc{reinterpret_cast<std::uint8_t*>(pixels.data()), 0, 0, static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), type};
    const std::size_t size = file.size();
    const std::size_t step = chunk ? chunk : size;
    IME_SESSION* session = nullptr;

    // The first bytes, longer while the signature cannot be checked yet.
    std::size_t first = std::min(step, size);
    IME_CHUNK in{static_cast<std::uint32_t>(first), file.data()};
    IME_RESULT r = ime_open(IME_OP_LIST, list, &in, source_kind, &desc, &session);
    // On this step the next call gets the file from its start again with more bytes: with a chunk
    // of 4 it sees 4, then 8, then 12 bytes.
    while (r.step == IME_STEP_AGAIN && first < size) {
        first = std::min(first + step, size);
        in = IME_CHUNK{static_cast<std::uint32_t>(first), file.data()};
        r = ime_open(IME_OP_LIST, list, &in, source_kind, &desc, &session);
    }
    std::size_t pos = first;
    // Here the engine has kept what it was given, so each call passes only the bytes that follow.
    while (r.step == IME_STEP_NEED_INPUT && pos < size) {
        const std::size_t n = std::min(step, size - pos);
        in = IME_CHUNK{static_cast<std::uint32_t>(n), file.data() + pos};
        pos += n;
        r = ime_open(IME_OP_LIST, list, &in, source_kind, &desc, &session);
    }
    run.end = r;
    if (r.step == IME_STEP_DONE) {
        run.opened = true;
        // No chunk goes with the first call, since the bytes read so far were already given to
        // ime_open.
        r = ime_process(nullptr, session);
        for (long calls = 0; calls < max_calls; ++calls) {
            run.most_steps = std::max(run.most_steps, session->call_steps);
            const IME_CHUNK* feed = nullptr;
            if (r.step == IME_STEP_NEED_INPUT) {
                // A file cut short ends here, and run.end then keeps IME_STEP_NEED_INPUT.
                if (pos >= size) break;
                const std::size_t n = std::min(step, size - pos);
                in = IME_CHUNK{static_cast<std::uint32_t>(n), file.data() + pos};
                pos += n;
                feed = &in;
            } else if (r.step == IME_STEP_AGAIN) {
                // The value is an offset in the file, which may lie before the bytes already fed;
                // reading goes on from there.
                pos = r.value;
                const std::size_t n = std::min(step, size - pos);
                in = IME_CHUNK{static_cast<std::uint32_t>(n), file.data() + pos};
                pos += n;
                feed = &in;
            } else if (r.step == IME_STEP_IMAGE || r.step == IME_STEP_FRAME || r.step == IME_STEP_LAST_FRAME) {
                // Later frames are drawn into the same bitmap, so each one is copied as it
                // completes.
                if (keep_frames) run.frames.push_back(pixels);
            } else if (take_chunk(r, run.chunks)) {
            } else if (r.step == IME_STEP_STOPPED) {
                run.stops.push_back(r.value);
            } else if (r.step != IME_STEP_SLICE) {
                break;
            }
            r = ime_process(feed, session);
        }
        run.end = r;
    }
    // Closed even when opening failed, and before the list that the session was opened with is
    // freed.
    ime_close(&session);
    if (own_list) list_free(list);
    return run;
}

void detect_in_pieces(const Bytes& file, std::size_t piece, std::uint32_t source_kind, std::uint32_t first_call,
                      std::uint32_t last_call) {
    // An empty vector may return a null data pointer; a chunk of length 0 points here instead.
    static const std::uint8_t kNothing = 0;
    // At least 1, so that an empty file does not give a step of 0.
    const std::size_t step = piece ? piece : std::max<std::size_t>(file.size(), 1);
    for (std::uint32_t call = first_call; call <= last_call; ++call) {
        std::uint32_t found = source_kind;
        void* state = nullptr;
        IME_RESULT r{IME_STEP_NEED_INPUT, 0};
        std::size_t at = 0;
        // The body runs before the test, so an empty file also gets one call.
        do {
            const std::size_t n = std::min(step, file.size() - at);
            const IME_CHUNK in{static_cast<std::uint32_t>(n), n ? file.data() + at : &kNothing};
            r = ime_detect_format(&in, call, &found, &state);
            at += n;
        } while (r.step == IME_STEP_NEED_INPUT && at < file.size());
        if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &found, &state);
        if (r.step == IME_STEP_INFO) ime_free(reinterpret_cast<void*>(r.value));
        if (state) std::abort();
    }
}

void abort_on_blocks_left(long live) {
    // The count must match exactly: fewer blocks than `live` abort too, with a negative number
    // printed.
    if (ime_heap_live() == live) return;
    std::fprintf(stderr, "engine blocks left: %ld\n", ime_heap_live() - live);
    std::abort();
}

void write_ppm(const std::string& path, const std::vector<std::uint16_t>& pixels, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (std::uint16_t p : pixels) {
        // Multiplying by 17 spreads 4 bits over 8: 0xF becomes 255 and 0x8 becomes 136. Alpha is
        // dropped, so 0x0FFF and 0xFFFF look the same in the file.
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(((p >> 8) & 0xF) * 17),
                                     static_cast<std::uint8_t>(((p >> 4) & 0xF) * 17),
                                     static_cast<std::uint8_t>((p & 0xF) * 17)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

std::string compare(const std::string& folder, const std::string& label, const std::vector<std::uint16_t>& got,
                    const std::vector<std::uint16_t>& want, int width, int height) {
    if (got == want) return "";
    // std::mismatch below reads as many pixels from `want` as `got` has, so the sizes must agree
    // first, and the width is a divisor later.
    if (got.size() != want.size() || width <= 0) return label + ": " + std::to_string(got.size()) + " pixels instead of " + std::to_string(want.size());
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    // The vectors differ and have equal length, so this index is a real pixel. Index 205 at width
    // 100 is x 5, y 2.
    const std::size_t at = static_cast<std::size_t>(diff.first - got.begin());
    const std::string base = folder + label;
    write_ppm(base + "_actual.ppm", got, width, height);
    write_ppm(base + "_expected.ppm", want, width, height);
    char text[160];
    std::snprintf(text, sizeof text, ": first difference at x %zu, y %zu: %04x instead of %04x; images written to ",
                  at % static_cast<std::size_t>(width), at / static_cast<std::size_t>(width), *diff.first, *diff.second);
    return label + text + base + "_*.ppm";
}

}  // namespace engine_run
