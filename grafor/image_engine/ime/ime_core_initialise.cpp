// Opening a session: format check, the stage plan, the streams between the
// stages, format negotiation, link sizing and the header loop that creates
// the stages while the image's headers arrive.
#include <cstring>

#include "host/fatal.h"
#include "ime_codecs.h"
#include "ime_core_internal.h"
#include "ime_heap.h"
#include "ime_output.h"

namespace {

// Handed to ime_fault together with __LINE__, so that a report names the place in this file where
// the pipeline broke one of its own rules.
constexpr const char* kFile = "ime_core_initialise";

// Step 0 is a failure and the value is then the reason; with other steps the value belongs to the
// step, for example a heap record passed as an integer.
constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr IME_RESULT kOk{1, 0};

// Gives null when the allocation fails, which the callers have to check. The copy is released with
// plain ime_free and no destructor runs, so T has to be a simple record.
template <typename T>
T* heap_copy(const T& value) {
    auto* p = static_cast<T*>(ime_calloc(sizeof(T)));
    if (p) *p = value;
    return p;
}

// The parameter record of a stage type, built from the tags.
IME_RESULT params_build(std::uint32_t type, IME_SESSION* s, IME_TAGLIST* list, void** out) {
    *out = nullptr;
    const bool convert = s->operation == IME_OP_CONVERT;
    const bool encodes = s->operation != IME_OP_DECODE;
    switch (type) {
    // A conversion puts 1 in the first field and leaves the replay limit tag unread; other
    // operations take the tag, cut to 16 bits.
    case IME_STAGE_GIF:
        *out = heap_copy(IME_GIF_PARAMS{
            static_cast<std::uint16_t>(convert ? 1 : ime_taglist_get(list, IME_TAG_REPLAY_LIMIT)),
            static_cast<std::uint8_t>(convert && ime_taglist_get(list, IME_TAG_TARGET_KIND) == 0 ? 1 : 0)});
        break;
    case IME_STAGE_JPEG:
        *out = heap_copy(IME_JPEG_PARAMS{1, 0, 0, 0});
        break;
    case IME_STAGE_PNG:
        *out = heap_copy(IME_PNG_PARAMS{1, static_cast<std::uint8_t>((ime_taglist_get(list, IME_TAG_KEEP_ALPHA) & 0xFF) == 1), 1});
        break;
    case IME_STAGE_BMP:
        *out = heap_copy(IME_BMP_PARAMS{1});
        break;
    // These two stages take no parameters. They return at once because the null left in *out would
    // be reported as out of memory by the check at the end.
    case IME_STAGE_WBMP:
    case IME_STAGE_OTA:
        return kOk;
    // The pointers to the caller's output stay null here; session_build fills in the one that
    // matches the output kind once the plan stands. The chunk size is read only for operations
    // that encode.
    case IME_STAGE_OUTPUT:
        *out = heap_copy(IME_OUTPUT_PARAMS{nullptr, nullptr, ime_taglist_get(list, IME_TAG_OUTPUT_KIND), 0,
                                           encodes ? ime_taglist_get(list, IME_TAG_CHUNK_SIZE) : 0,
                                           ime_taglist_get(list, IME_TAG_PLACEMENT)});
        break;
    case IME_STAGE_SCALER:
        *out = heap_copy(IME_SCALE_PARAMS{1, static_cast<std::uint32_t>(ime_taglist_get(list, IME_TAG_SCALING_MODE)),
                                          static_cast<std::uint8_t>(ime_taglist_get(list, IME_TAG_SCALER_OPTION))});
        break;
    case IME_STAGE_JPEG_ENCODER:
        *out = heap_copy(IME_JPEG_ENCODER_PARAMS{
            0, 0, static_cast<std::uint8_t>(ime_taglist_get(list, IME_TAG_JPEG_QUALITY)), 0});
        break;
    // A colour conversion stage lands here as well: its record depends on the formats on both
    // sides and is made in negotiate instead.
    default:
        return result(0, IME_REASON_BAD_ARGUMENT);
    }
    return *out ? kOk : result(0, IME_REASON_NO_MEMORY);
}

// The stage hands out its capabilities as a heap record, which is copied into the stage and freed
// here. A step 0 answer passes through with its reason; another unexpected step, or a null record,
// becomes a failure with the unspecified reason.
IME_RESULT caps_of(IME_STAGE* st) {
    const IME_RESULT r = st->ops->capabilities();
    if (r.step != IME_STEP_CAPS || !r.value) return r.step == 0 ? r : result(0, IME_REASON_UNSPECIFIED);
    auto* caps = reinterpret_cast<IME_CAPS*>(r.value);
    st->caps = *caps;
    ime_free(caps);
    return kOk;
}

// The zeroed record matters: null units mark the stage as not created yet for ime_header_loop, and
// negotiated starts at 0. The type indexes the stage table unchecked, so callers must pass a valid
// one. Until the stage is in the list the caller owns it and gives it up with ime_stage_release.
IME_STAGE* stage_new(std::uint32_t type, IME_GLOBAL* global) {
    auto* st = static_cast<IME_STAGE*>(ime_calloc(sizeof(IME_STAGE)));
    if (!st) return nullptr;
    st->type = type;
    st->ops = ime_stage_table[type];
    st->global = global;
    st->seen = 0xFFFFFFFFu;
    st->io = static_cast<IME_STAGE_IO*>(ime_calloc(sizeof(IME_STAGE_IO)));
    if (!st->io) {
        ime_free(st);
        return nullptr;
    }
    return st;
}

// B: the stage types in order, each with its parameter record.
IME_RESULT plan(IME_SESSION* s, IME_TAGLIST* list, std::uint32_t source_kind) {
    // Four is the longest plan: a conversion to target 1 with scaling gives decoder, scaler, JPEG
    // encoder and output. With target 6 it is decoder, scaler and output.
    std::uint32_t types[4];
    int n = 0;
    const std::uintptr_t target = ime_taglist_get(list, IME_TAG_TARGET_KIND);
    if (s->operation != IME_OP_CONVERT_RAW) {
        // The source kind doubles as the decoder's stage type, so this range check also guards the
        // index into the stage table. A raw conversion has no decoder and skips it.
        if (source_kind > IME_SRC_OTA) return result(0, IME_REASON_BAD_ARGUMENT);
        types[n++] = source_kind;
        // Pixels at the target size come from a scaler already: a second
        // one would scale the scaled image again.
        const bool target_scales = s->operation == IME_OP_CONVERT && target == 6;
        if (!s->no_scaling && !target_scales) types[n++] = IME_STAGE_SCALER;
    }
    if (s->operation != IME_OP_DECODE) {
        if (target == 1)
            types[n++] = IME_STAGE_JPEG_ENCODER;
        else if (target == 6)
            types[n++] = IME_STAGE_SCALER;
        else
            return result(0, IME_REASON_BAD_ARGUMENT);
    }
    types[n++] = IME_STAGE_OUTPUT;

    IME_NODE* tail = nullptr;
    // The planned stages share the first frame record, so session_build has to put it in the list
    // before it calls this.
    IME_GLOBAL* first_frame = static_cast<IME_GLOBAL*>(s->frames->data);
    for (int i = 0; i < n; ++i) {
        IME_STAGE* st = stage_new(types[i], first_frame);
        if (!st) return result(0, IME_REASON_NO_MEMORY);
        const IME_RESULT r = params_build(types[i], s, list, &st->params);
        // A failed parameter record and a failed insertion meet in the one cleanup branch: the
        // stage is not in the list yet and must be released here. Stages linked earlier stay on
        // s->first and go when ime_session_create frees the session.
        IME_NODE* node = r.step ? ime_list_insert_after(&tail, st) : nullptr;
        if (!node) {
            ime_stage_release(st);
            return r.step ? result(0, IME_REASON_NO_MEMORY) : r;
        }
        tail = node;
        if (!s->first) s->first = node;
    }
    return kOk;
}

// The raw pixmap of operation 5 as the first stage's input, in place.
IME_RESULT raw_input(IME_STAGE* st, const IME_RAW_PIXMAP* raw) {
    if (!raw || !raw->pixels) return result(0, IME_REASON_BAD_ARGUMENT);
    // The product is formed in 64 bits: frame_target lets edges up to 65535 through, and four
    // bytes for each such pixel no longer fit in 32 bits.
    const std::uint64_t w = raw->width, h = raw->height;
    std::uint64_t bytes;
    std::uint32_t format;
    switch (raw->format) {
    case 1: bytes = 3 * w * h; format = 0x2; break;
    case 2: bytes = 4 * w * h; format = 0x100202; break;
    case 4: bytes = 2 * w * h; format = 0x100008; break;
    case 5: bytes = 2 * w * h; format = 0x100208; break;
    case 7: bytes = 3 * w * h; format = 0x20; break;
    case 8: bytes = 2 * w * h; format = 0x40; if (w % 2) return result(0, IME_REASON_BAD_ARGUMENT); break;
    case 9: bytes = 3 * w * h / 2; format = 0x80; if (w % 2 || h % 2) return result(0, IME_REASON_BAD_ARGUMENT); break;
    case 10: bytes = w * h; format = 0x100; break;
    case 11: bytes = 2 * w * h; format = 0x4000; if (w % 2) return result(0, IME_REASON_BAD_ARGUMENT); break;
    case 12: bytes = 3 * w * h / 2; format = 0x8000; if (w % 2) return result(0, IME_REASON_BAD_ARGUMENT); break;
    case 15: bytes = (h + 7) / 8 * w; format = 0x2000; break;
    default: return result(0, IME_REASON_BAD_ARGUMENT);
    }
    // Catches a width or height of 0, which would otherwise make an empty stream.
    if (bytes == 0) return result(0, IME_REASON_BAD_ARGUMENT);
    if (bytes > 0xFFFFFFFFu) return result(0, IME_REASON_TOO_LARGE);
    const auto size = static_cast<std::uint32_t>(bytes);
    if (!ime_stream_new_over(&st->io->in, size, size, format, raw->pixels)) return result(0, IME_REASON_NO_MEMORY);
    // The pixels belong to the caller, hence the borrowed mark. The write position goes to the end
    // because the data is already there and nothing will be appended.
    ime_stream_set_borrowed(st->io->in, 1);
    ime_stream_set_write_pos(st->io->in, size);
    return kOk;
}

// C: each stage's streams and capabilities.
IME_RESULT attach(IME_SESSION* s, IME_TAGLIST* list) {
    for (IME_NODE* node = s->first; node; node = node->next) {
        IME_STAGE* st = ime_stage_of(node);
        const IME_RESULT caps = caps_of(st);
        if (!caps.step) return caps;
        if (node->prev) {
            st->io->in = ime_stage_of(node->prev)->io->out;
        } else if (s->operation != IME_OP_CONVERT_RAW) {
            if (!ime_stream_new(&st->io->in, IME_INPUT_CAPACITY, IME_INPUT_FULL_MARK, st->caps.accept))
                return result(0, IME_REASON_NO_MEMORY);
        } else {
            if (!ime_taglist_get(list, IME_TAG_RAW_PIXMAP)) return result(0, IME_REASON_BAD_ARGUMENT);
            const IME_RESULT r = raw_input(
                st, reinterpret_cast<const IME_RAW_PIXMAP*>(ime_taglist_get(list, IME_TAG_RAW_PIXMAP)));
            if (!r.step) return r;
        }
        // The link starts with no room and with the producer's whole format mask. Its real size
        // needs the units of both neighbours, so ime_link_resize replaces it after the consumer's
        // create.
        if (node->next && !ime_stream_new(&st->io->out, 0, 0, st->caps.produce)) return result(0, IME_REASON_NO_MEMORY);
    }
    return kOk;
}

// The first frame record's sizes from the request.
IME_RESULT frame_target(IME_SESSION* s, IME_TAGLIST* list, const void* output, IME_GLOBAL* g) {
    if (s->operation == IME_OP_DECODE) {
        if (s->output_kind == IME_OUTPUT_BITMAP) {
            const auto* desc = static_cast<const IME_BITMAP_DESC*>(output);
            g->dest_x = desc->width;
            g->dest_y = desc->height;
        } else {
            const auto* view = static_cast<const IME_PIXMAP_VIEW*>(output);
            g->dest_x = view->width;
            g->dest_y = view->height;
        }
        return kOk;
    }
    if (s->operation == IME_OP_CONVERT) {
        const auto* rect = reinterpret_cast<const IME_RECT16*>(ime_taglist_get(list, IME_TAG_SECOND_RECT));
        // An empty target rectangle is refused here, before stages are planned for it.
        if (!rect || !rect->width || !rect->height) return result(0, IME_REASON_BAD_ARGUMENT);
        g->dest_x = rect->width;
        g->dest_y = rect->height;
        return kOk;
    }
    const auto* raw = reinterpret_cast<const IME_RAW_PIXMAP*>(ime_taglist_get(list, IME_TAG_RAW_PIXMAP));
    if (!raw) return result(0, IME_REASON_BAD_ARGUMENT);
    if (raw->width > 0xFFFF || raw->height > 0xFFFF) return result(0, IME_REASON_TOO_LARGE);
    // Raw pixels have no header to read a size from, so the image size, the target size and the
    // size reaching the output are all settled now.
    g->width = g->dest_x = static_cast<std::uint16_t>(raw->width);
    g->height = g->dest_y = static_cast<std::uint16_t>(raw->height);
    g->out_width = static_cast<std::int16_t>(raw->width);
    g->out_height = static_cast<std::int16_t>(raw->height);
    return kOk;
}

// The order is fixed by what each step reads: the frame record points to the message queue, plan
// gives that record to the stages, the output pointer goes into a parameter record made by plan,
// and attach walks the finished list. On failure the half-built session is left to the caller,
// which frees it.
IME_RESULT session_build(IME_SESSION* s, IME_TAGLIST* list, std::uint32_t source_kind, const void* output) {
    if (!ime_msgq_new(&s->messages)) return result(0, IME_REASON_NO_MEMORY);
    // Queued this early, the message keeps ime_decoder_units from posting the real source depth,
    // because that posts only when no such message is waiting.
    if (ime_taglist_get(list, IME_TAG_NO_DITHER) && !ime_msgq_post(&s->messages, IME_MSG_SOURCE_DEPTH, 3, 0))
        return result(0, IME_REASON_NO_MEMORY);
    if (s->operation == IME_OP_DECODE && source_kind == IME_SRC_JPEG &&
        !ime_msgq_post(&s->messages, IME_MSG_AUTO_LEVELS, 5, 0))
        return result(0, IME_REASON_NO_MEMORY);
    auto* g = static_cast<IME_GLOBAL*>(ime_calloc(sizeof(IME_GLOBAL)));
    if (!g) return result(0, IME_REASON_NO_MEMORY);
    g->messages = &s->messages;
    // Until the insertion succeeds, no list owns the frame record, so it has to be freed here on
    // failure.
    if (!ime_list_insert_after(&s->frames, g)) {
        ime_free(g);
        return result(0, IME_REASON_NO_MEMORY);
    }
    IME_RESULT r = frame_target(s, list, output, g);
    if (r.step) r = plan(s, list, source_kind);
    if (!r.step) return r;
    // Only the pointer is stored, not a copy, so the caller's output record must stay valid for as
    // long as the output stage uses it.
    for (IME_NODE* node = s->first; node; node = node->next) {
        IME_STAGE* st = ime_stage_of(node);
        if (st->type != IME_STAGE_OUTPUT) continue;
        auto* p = static_cast<IME_OUTPUT_PARAMS*>(st->params);
        if (s->output_kind == IME_OUTPUT_BITMAP)
            p->bitmap_desc = static_cast<const IME_BITMAP_DESC*>(output);
        else
            p->view = static_cast<const IME_PIXMAP_VIEW*>(output);
    }
    return attach(s, list);
}

// D: a colour conversion goes before the stage when it needs one.
IME_RESULT negotiate(IME_SESSION* s, IME_NODE* node, IME_NODE** to_create) {
    *to_create = node;
    IME_STAGE* st = ime_stage_of(node);
    // ime_header_loop comes back to the same stage when its create needed more input. The mark
    // stops a second conversion from being put in front of it then, and also when the loop moves
    // on from a new conversion to the stage it serves.
    if (st->negotiated) return kOk;
    st->negotiated = 1;
    const std::uint32_t have = ime_stream_format(st->io->in);
    std::uint32_t accept = st->caps.accept;
    if (st->type == IME_STAGE_OUTPUT) accept &= ime_output_accept_mask(s->output_kind);
    bool convert = false;
    IME_RESULT r = ime_formats_negotiate(have, accept, &convert);
    if (!r.step || !convert) return r;

    IME_STAGE* conv = stage_new(IME_STAGE_CONVERT, static_cast<IME_GLOBAL*>(s->frames->data));
    if (!conv) return result(0, IME_REASON_NO_MEMORY);
    // A conversion is not negotiated itself; without the mark, re-entering the header loop at it
    // could place another one before it.
    conv->negotiated = 1;
    r = caps_of(conv);
    std::uint32_t fout = accept & conv->caps.produce;
    if (st->type == IME_STAGE_OUTPUT) fout &= ime_output_accept_mask(s->output_kind);
    IME_CONVERT_PARAMS params{};
    // Each step runs only if those before it succeeded, so the first failure's reason is kept and
    // a single cleanup branch serves them all.
    if (r.step) r = ime_convert_params_choose(have, fout, &params);
    if (r.step && !(conv->params = heap_copy(params))) r = result(0, IME_REASON_NO_MEMORY);
    if (r.step && !ime_stream_new(&conv->io->out, 0, 0, fout)) r = result(0, IME_REASON_NO_MEMORY);
    IME_NODE* anchor = node;
    IME_NODE* inserted = r.step ? ime_list_insert_before(&anchor, conv) : nullptr;
    if (!inserted) {
        // ime_stage_release leaves streams alone, so the new output has to be freed by hand. The
        // old link has not been touched yet and the chain stays as it was.
        ime_stream_free(conv->io->out);
        conv->io->out = nullptr;
        ime_stage_release(conv);
        return r.step ? result(0, IME_REASON_NO_MEMORY) : r;
    }
    // The conversion takes over the existing stream with whatever it holds, and the stage reads
    // from the new one. The predecessor still writes to the same object, so nothing changes on its
    // side.
    conv->io->in = st->io->in;
    st->io->in = conv->io->out;
    // The header loop sets the current stage from s->first right after the first negotiation, so a
    // conversion placed at the head must become the first stage here.
    if (s->first == node) s->first = inserted;
    *to_create = inserted;
    return kOk;
}

// F, units with input unit 0: the stage has nothing to do and leaves the
// chain (with a colour conversion made for it). Returns its successor.
IME_RESULT remove_stage(IME_SESSION* s, IME_NODE* node, IME_NODE** successor) {
    IME_NODE* next = node->next;
    IME_NODE* prev = node->prev;
    IME_STAGE* st = ime_stage_of(node);
    IME_STAGE* nst = ime_stage_of(next);
    nst->io->in = st->io->in;
    ime_stream_free(st->io->out);
    // Cleared before the release because destroy is given this io record: one stream is already
    // freed and the other now belongs to the successor.
    st->io->in = st->io->out = nullptr;
    ime_stage_release(st);
    if (s->first == node) s->first = next;
    if (s->current == node) s->current = next;
    ime_list_unlink(node);
    *successor = next;
    // With the stage gone, the conversion before it serves nobody. The successor has not been
    // negotiated yet, so the loop then works out from the restored format whether it needs one of
    // its own.
    if (!prev || ime_stage_of(prev)->type != IME_STAGE_CONVERT) return kOk;

    IME_STAGE* conv = ime_stage_of(prev);
    // With a stage ahead of the conversion, a new unsized link of the same format joins that stage
    // to the successor. Both ends have to be set, as they must share one stream object;
    // ime_link_resize sizes it later.
    if (prev->prev) {
        IME_STREAM* fresh = nullptr;
        if (!ime_stream_new(&fresh, 0, 0, ime_stream_format(conv->io->in))) return result(0, IME_REASON_NO_MEMORY);
        ime_stream_free(conv->io->in);
        ime_stage_of(prev->prev)->io->out = fresh;
        nst->io->in = fresh;
    } else {
        // At the head of the chain the conversion's input is the session's own input, so that
        // stream is passed on as it is and the successor becomes the first stage.
        nst->io->in = conv->io->in;
        s->first = next;
    }
    if (s->current == prev) s->current = next;
    ime_stream_free(conv->io->out);
    conv->io->in = conv->io->out = nullptr;
    ime_stage_release(conv);
    ime_list_unlink(prev);
    return kOk;
}

// Limits each edge and also the area; the product is taken in 64 bits so that it cannot wrap round
// and slip under the limit.
IME_RESULT image_size_check(const IME_GLOBAL* g) {
    if (g->width > IME_MAX_EDGE || g->height > IME_MAX_EDGE ||
        std::uint64_t{g->width} * g->height > IME_MAX_PIXELS)
        return result(0, IME_REASON_TOO_LARGE);
    return kOk;
}

}  // namespace

IME_RESULT ime_fault(const char* file, int line) {
    host::assert_report("0", file, line);
    return result(0, IME_REASON_UNSPECIFIED);
}

// destroy runs first because it works on the io record, which is freed further down. Streams are
// left out since neighbouring stages share them, and whoever releases a stage must deal with them.
void ime_stage_release(IME_STAGE* st) {
    if (!st) return;
    if (st->io && st->ops) st->ops->destroy(st->io);
    ime_free(st->params);
    ime_free(st->units);
    ime_free(st->io);
    ime_free(st);
}

// Finds a buffer size that holds whole units of both sides, so that neither meets a unit split at
// the end. Units of 6 and 4 meet at 12; with a capacity of 100, say, the size would be 100 - 100 %
// 12 = 96 and the full mark 96 - 4 = 92, one consumer unit below the size.
IME_RESULT ime_link_size(std::uint32_t producer_unit, std::uint32_t consumer_unit, std::uint32_t* size,
                         std::uint32_t* full_mark) {
    const std::uint64_t b = producer_unit, a = consumer_unit;
    if (a == 0 || b == 0) return result(0, IME_REASON_UNSPECIFIED);
    std::uint64_t p = b, c = a;
    // Steps the smaller of two running multiples until they are equal, which gives the least
    // common multiple, or until p passes the capacity. A zero unit would never advance, hence the
    // check above.
    while (p <= IME_INPUT_CAPACITY && p != c) {
        if (p < c)
            p += b;
        else
            c += a;
    }
    std::uint64_t s;
    if (p <= IME_INPUT_CAPACITY) {
        // The common multiple is too large for the normal capacity. If one unit divides the other,
        // the larger is enough: producer 3000 and consumer 1000 give size 3000 and full mark 2000.
        // Otherwise there is room for one unit of each, rounded up to the largest multiple of that
        // sum within the capacity if the sum is smaller.
        s = IME_INPUT_CAPACITY - IME_INPUT_CAPACITY % p;
    } else if (b % a == 0) {
        s = b;
    } else if (a % b == 0) {
        s = a;
    } else {
        s = a + b;
        if (s < IME_INPUT_CAPACITY) s = IME_INPUT_CAPACITY - IME_INPUT_CAPACITY % s;
    }
    if (s > IME_MAX_LINK) return result(0, IME_REASON_TOO_LARGE);
    *size = static_cast<std::uint32_t>(s);
    *full_mark = static_cast<std::uint32_t>(s - (a < s ? a : s));
    return kOk;
}

// The consumer must have a predecessor, and both stages must have reported their units. The link
// is replaced rather than grown, so a pointer to the old stream held elsewhere is dead after this
// call.
IME_RESULT ime_link_resize(IME_NODE* consumer) {
    IME_STAGE* prod = ime_stage_of(consumer->prev);
    IME_STAGE* cons = ime_stage_of(consumer);
    if (!prod->units || !cons->units) return ime_fault(kFile, __LINE__);
    std::uint32_t size, full;
    IME_RESULT r = ime_link_size(prod->units->out, cons->units->in, &size, &full);
    if (!r.step) return r.value == IME_REASON_UNSPECIFIED ? ime_fault(kFile, __LINE__) : r;
    IME_STREAM* old = cons->io->in;
    const std::uint32_t unread = ime_stream_available(old);
    // Bytes already waiting in the link cannot be dropped, so a new size that is too small for
    // them fails the call.
    if (unread > size) return result(0, IME_REASON_TOO_LARGE);
    IME_STREAM* fresh = nullptr;
    if (!ime_stream_new(&fresh, size, full, ime_stream_format(old))) return result(0, IME_REASON_NO_MEMORY);
    // The unread bytes live in the old stream, so they are copied before it is freed. Then both
    // neighbours are pointed at the new one, or they would no longer share a link.
    ime_stream_write(fresh, ime_stream_read(old, 0), unread);
    ime_stream_free(old);
    prod->io->out = fresh;
    cons->io->in = fresh;
    return kOk;
}

// A conversion is asked for in three cases: no pixel format in common, alpha that the consumer
// does not take, or input flagged as a caller's pixmap, even if its format would match.
IME_RESULT ime_formats_negotiate(std::uint32_t have, std::uint32_t accept, bool* convert) {
    *convert = false;
    const bool alpha_lost = (have & IME_FMT_ALPHA) && !(accept & IME_FMT_ALPHA);
    const std::uint32_t have_bare = have & ~IME_FMT_ALPHA;
    // Alpha and the two flags are not pixel formats, so they must not make an otherwise empty mask
    // look usable.
    std::uint32_t acc = accept & ~(IME_FMT_ALPHA | IME_FMT_CAP_SPARE | IME_FMT_SAME_AS_INPUT);
    if (acc == 0) return result(0, IME_REASON_NO_COMMON_FORMAT);
    // A consumer that insists on a row order gets a refusal when the input runs the other way;
    // this is not answered with a conversion.
    if ((acc & IME_FMT_NEEDS_ORDER) && (acc & IME_FMT_BOTTOM_UP) != (have & IME_FMT_BOTTOM_UP))
        return result(0, IME_REASON_IMPOSSIBLE);
    // The row order bits go before the comparison, since sharing only them is not a common pixel
    // format.
    acc &= ~(IME_FMT_NEEDS_ORDER | IME_FMT_BOTTOM_UP);
    acc |= accept & IME_FMT_ALPHA;
    *convert = !(acc & have_bare) || alpha_lost || (have & IME_FMT_CALLER_PIXMAP);
    return kOk;
}

// Prefers to stay in the input's own family and falls back to RGB: YUV422_B input gives target 2
// if YUV422 is offered, otherwise 5. Other input takes the first offered of RGB, YUV420, YUV422
// and YUV444. A target of 0 means nothing suits and is refused.
IME_RESULT ime_convert_params_choose(std::uint32_t fin, std::uint32_t fout, IME_CONVERT_PARAMS* params) {
    std::uint32_t target = 0;
    if (fin & IME_FMT_YUV422_B)
        target = fout & IME_FMT_YUV422 ? 2 : fout & IME_FMT_RGB ? 5 : 0;
    else if (fin & IME_FMT_YUV420_B)
        target = fout & IME_FMT_YUV420 ? 3 : fout & IME_FMT_RGB ? 5 : 0;
    else if (fin & IME_FMT_MONO_VER)
        target = fout & IME_FMT_GREY ? 4 : fout & IME_FMT_RGB ? 5 : 0;
    else
        target = fout & IME_FMT_RGB       ? 5
                 : fout & IME_FMT_YUV420 ? 3
                 : fout & IME_FMT_YUV422 ? 2
                 : fout & IME_FMT_YUV444 ? 1
                                         : 0;
    if (!target) return result(0, IME_REASON_IMPOSSIBLE);
    params->target = target;
    const bool in_alpha = fin & IME_FMT_ALPHA, out_alpha = fout & IME_FMT_ALPHA;
    // 0 when the input has no alpha, 1 when it has alpha that the output lacks, 2 when both have
    // it.
    params->alpha_mode = !in_alpha ? 0 : out_alpha ? 2 : 1;
    return kOk;
}

// Halves the size, rounded down to even, for as long as the result still covers the target in both
// directions, so that the scaler only has to shrink. 1000 x 800 for a target of 240 x 180 goes to
// 500 x 400 and 250 x 200; the next would be 124 x 100, so it stops with two halvings and
// reduction 4.
IME_RESULT ime_jpeg_prescale(IME_STAGE* jpeg, IME_GLOBAL* g) {
    // With both target edges at 0 the loop below would never end, since 0 >= 0 stays true.
    if (!g->dest_x || !g->dest_y) return result(0, IME_REASON_BAD_ARGUMENT);
    std::uint32_t w = g->width, h = g->height, count = 0;
    while (((w / 2) & ~1u) >= g->dest_x && ((h / 2) & ~1u) >= g->dest_y) {
        w = (w / 2) & ~1u;
        h = (h / 2) & ~1u;
        ++count;
    }
    g->out_width = static_cast<std::int16_t>(w);
    g->out_height = static_cast<std::int16_t>(h);
    static const std::uint32_t kReduction[4] = {0, 2, 4, 8};
    if (auto* p = static_cast<IME_JPEG_PARAMS*>(jpeg->params)) p->reduction = kReduction[count < 3 ? count : 3];
    return kOk;
}

IME_RESULT ime_header_loop(IME_SESSION* s) {
    // Stages with a units record are already created, so a call after more input resumes at the
    // first one without. If there is none, the session is built.
    IME_NODE* node = s->first;
    while (node && ime_stage_of(node)->units) node = node->next;
    if (!node) {
        s->built = 1;
        return kOk;
    }
    IME_RESULT r = negotiate(s, node, &node);
    if (!r.step) return r;
    // Set after the negotiation, which may have put a new stage at the head of the chain.
    s->current = s->first;
    for (;;) {
        IME_STAGE* st = ime_stage_of(node);
        r = st->ops->create(st->global, st->params, st->io);
        switch (r.step) {
        // Units are still unset on these returns, so after more input the next call comes back to
        // this same stage.
        case IME_STEP_NEED_INPUT:
        case IME_STEP_ENDED:
        case IME_STEP_FAILED:
            return r;
        case IME_STEP_NOTHING:
            if (st->type == IME_STAGE_JPEG && !s->no_scaling) {
                r = ime_jpeg_prescale(st, st->global);
                if (!r.step) return r;
            }
            // Runs create on the same stage again. For JPEG the reduction has just been written to
            // its parameters, so the next create finds it there.
            continue;
        case IME_STEP_UNITS: {
            auto* units = reinterpret_cast<IME_UNITS*>(r.value);
            if (!units) return ime_fault(kFile, __LINE__);
            ime_free(st->units);
            st->units = units;
            // Read before the branches because remove_stage frees the stage.
            const bool bottom_up = st->global->flags & IME_GLOBAL_BOTTOM_UP;
            if (units->in == 0) {
                // (A first stage with nothing to do hands its input on.)
                if (!node->next) return ime_fault(kFile, __LINE__);
                r = remove_stage(s, node, &node);
                if (!r.step) return r;
            } else {
                // Only now are the units on both sides of the link known. The first stage has no
                // link to size; instead its create has just set the image size, which is checked
                // before further stages are made.
                r = node->prev ? ime_link_resize(node) : image_size_check(st->global);
                if (!r.step) return r;
                if (!node->next) {
                    s->built = 1;
                    return kOk;
                }
                node = node->next;
            }
            // Has to precede negotiate, which reads the row order from this format word. At this
            // point node is already the next stage to create, in both branches.
            if (bottom_up)
                ime_stream_set_format(ime_stage_of(node)->io->in,
                                      ime_stream_format(ime_stage_of(node)->io->in) | IME_FMT_BOTTOM_UP);
            r = negotiate(s, node, &node);
            if (!r.step) return r;
            continue;
        }
        default:
            // An unexpected step may carry a heap record in its value, so the result is freed
            // before the fault is reported.
            ime_result_free(r);
            return ime_fault(kFile, __LINE__);
        }
    }
}

// The held bytes are a window into the caller's chunk, not a copy; it moves past what the stream
// took, and what did not fit stays held.
bool ime_held_append(IME_SESSION* s) {
    if (!s->held_length) return true;
    IME_STAGE* first = ime_stage_of(s->first);
    const std::uint32_t n = ime_stream_append(first->io->in, s->held, s->held_length);
    s->held += n;
    s->held_length -= n;
    return s->held_length == 0;
}

// An empty slot opens a new session; a filled one feeds further input to a session whose headers
// are still incomplete. A failure past the opening frees the session and clears the slot, so the
// next call starts anew.
IME_RESULT ime_session_create(std::uint32_t operation, IME_TAGLIST* list, const IME_CHUNK* input,
                              std::uint32_t source_kind, const void* output, IME_SESSION** slot) {
    IME_SESSION* s = *slot;
    if (!s) {
        if (source_kind != IME_SRC_RAW) {
            void* detect = nullptr;
            std::uint32_t kind = source_kind;
            const IME_RESULT found = ime_detect_format(input, IME_DETECT_SIGNATURE, &kind, &detect);
            // The detection state is dropped and no session is made, so nothing of this chunk is
            // kept: the caller has to pass the same bytes again together with more.
            if (found.step == IME_STEP_NEED_INPUT) {
                ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &detect);
                return result(IME_STEP_AGAIN, 0);
            }
            if (found.step != IME_STEP_DONE)
                return result(0, found.value == IME_REASON_NO_MEMORY ? IME_REASON_NO_MEMORY
                                                                    : IME_REASON_UNKNOWN_FORMAT);
            // The detected kind replaces the request to detect, because plan uses it as the
            // decoder's stage type.
            source_kind = kind;
        }
        s = static_cast<IME_SESSION*>(ime_calloc(sizeof(IME_SESSION)));
        if (!s) return result(0, IME_REASON_NO_MEMORY);
        // These fields come before session_build, whose helpers read them to choose stages, sizes
        // and parameters.
        s->operation = operation;
        s->whole_input = operation == IME_OP_CONVERT_RAW;
        s->output_kind = ime_taglist_get(list, IME_TAG_OUTPUT_KIND);
        s->no_scaling = (ime_taglist_get(list, IME_TAG_NO_SCALING) & 0xFF) == 1;
        const IME_RESULT built = session_build(s, list, source_kind, output);
        if (!built.step) {
            ime_session_free(s);
            return built;
        }
        *slot = s;
    }

    IME_STAGE* first = ime_stage_of(s->first);
    s->held = nullptr;
    s->held_length = 0;
    if (input && input->length && s->operation != IME_OP_CONVERT_RAW) {
        const std::uint32_t n = ime_stream_append(first->io->in, input->data, input->length);
        s->held = input->data + n;
        s->held_length = input->length - n;
    }
    IME_RESULT r = ime_header_loop(s);
    // The whole chunk went in and a header is still incomplete, so the caller hears that more is
    // needed and the session stays in its slot.
    if (r.step == IME_STEP_NEED_INPUT && s->held_length == 0) return r;
    if (r.step == IME_STEP_NEED_INPUT || r.step == IME_STEP_DONE) {
        // The rest of the chunk goes in; the stages not yet created are
        // created by the next ime_process call.
        if (!ime_held_append(s)) r = result(0, IME_REASON_UNSPECIFIED);
        else r = result(IME_STEP_DONE, 0);
    }
    // The held bytes lie in the caller's chunk, which is only lent for this call, so no pointer to
    // it may stay in the session.
    s->held = nullptr;
    s->held_length = 0;
    if (r.step == 0) {
        ime_session_free(s);
        *slot = nullptr;
    }
    return r;
}
