// The engine's entry points and the scheduler that runs a session's stages
// in bounded slices, moving data from each stage to the next.
#include <cstring>

#include "host/fatal.h"
#include "ime_core_internal.h"
#include "ime_heap.h"
#include "os_mem.h"

namespace {

constexpr const char* kFile = "ime_core";

constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
// Step 0 is the failure step, with the reason in value, so the helpers here report success with a
// nonzero step that callers test as `if (!r.step)`.
constexpr IME_RESULT kOk{1, 0};

// Stage steps in one slice, and moves over finished stages in one call.
constexpr std::uint32_t kSliceSteps = 300;
constexpr int kMaxFinishedMoves = 30;
// The least value of a stop (step 4).
constexpr std::uintptr_t kLeastStop = 15;
// The pairs of the list built from a description record, and its terminator.
constexpr std::uint32_t kDescriptionPairs = 15;

// The description record as tags.
IME_TAG_PAIR* pairs_from(std::uint32_t operation, const IME_DESCRIPTION* d) {
    // Either branch below adds at most 4 pairs to the 7 common ones, so 11 pairs and the
    // terminator fill 12 of the 16 slots. More than four further pairs need a larger
    // kDescriptionPairs.
    auto* pairs = static_cast<IME_TAG_PAIR*>(os_block_alloc((kDescriptionPairs + 1) * sizeof(IME_TAG_PAIR)));
    if (!pairs) return nullptr;
    int n = 0;
    auto add = [&](std::uint32_t tag, std::uintptr_t value) { pairs[n++] = IME_TAG_PAIR{tag, value}; };
    add(IME_TAG_OPERATION, operation);
    add(IME_TAG_OUTPUT_KIND, d->output_kind);
    add(IME_TAG_SCALING_MODE, d->scaling_mode);
    // The two rectangles go in as addresses within the caller's record, not as copies, so the
    // record has to stay valid for as long as these tags are read.
    add(IME_TAG_FIRST_RECT, reinterpret_cast<std::uintptr_t>(&d->first));
    add(IME_TAG_SECOND_RECT, reinterpret_cast<std::uintptr_t>(&d->second));
    add(IME_TAG_CALLER_BYTE_1, d->caller_byte_1);
    add(IME_TAG_CALLER_BYTE_2, d->caller_byte_2);
    if (operation == IME_OP_DECODE) {
        add(IME_TAG_REPLAY_LIMIT, d->decode.replay_limit);
        add(IME_TAG_KEEP_ALPHA, d->decode.png_alpha);
        add(IME_TAG_CALLER_BYTE_3, d->decode.caller_byte_3);
        add(IME_TAG_CALLER_BYTE_4, d->decode.caller_byte_4);
    } else {
        add(IME_TAG_CHUNK_SIZE, d->convert.chunk_size);
        add(IME_TAG_RAW_PIXMAP, reinterpret_cast<std::uintptr_t>(d->convert.raw));
        add(IME_TAG_TARGET_KIND, d->convert.target_kind);
        // One field of the record serves two tags: kind 1 passes target_option as the JPEG
        // quality, kind 0 as the target option, and for other kinds it is left out.
        if (d->convert.target_kind == 1) add(IME_TAG_JPEG_QUALITY, d->convert.target_option);
        if (d->convert.target_kind == 0) add(IME_TAG_TARGET_OPTION, d->convert.target_option);
    }
    pairs[n] = IME_TAG_PAIR{0, 0};
    return pairs;
}

// Checks the list and the source against each other, then creates the session. The operation comes
// from the list itself, so a caller's ready-made list and one built from a description take the
// same path.
IME_RESULT open_with(IME_TAGLIST* list, const IME_CHUNK* input, std::uint32_t source_kind, const void* output,
                     IME_SESSION** slot) {
    const std::uintptr_t operation = ime_taglist_get(list, IME_TAG_OPERATION);
    // The values read here are dropped. The reads come before the flag test below, and ime_open
    // clears the flags just before this call, so the test concerns this opening only.
    ime_taglist_get(list, IME_TAG_OUTPUT_KIND);
    if (operation == IME_OP_CONVERT || operation == IME_OP_CONVERT_RAW) {
        if (operation == IME_OP_CONVERT_RAW) ime_taglist_get(list, IME_TAG_SECOND_RECT);
        ime_taglist_get(list, IME_TAG_TARGET_KIND);
        ime_taglist_get(list, IME_TAG_CHUNK_SIZE);
    }
    if (ime_taglist_flags(list)) return result(0, IME_REASON_BAD_ARGUMENT);
    const bool has_data = input && input->data;
    if (operation == IME_OP_DECODE) {
        if (!output || source_kind > IME_SRC_DETECT || !has_data) return result(0, IME_REASON_BAD_ARGUMENT);
        // A replay limit of zero is replaced by 11 in the list itself, so with IME_OP_LIST the
        // caller's own list is changed.
        if (ime_taglist_get(list, IME_TAG_REPLAY_LIMIT) == 0) ime_taglist_set(list, IME_TAG_REPLAY_LIMIT, 11);
        return ime_session_create(IME_OP_DECODE, list, input, source_kind, output, slot);
    }
    if (operation != IME_OP_CONVERT && operation != IME_OP_CONVERT_RAW) return result(0, IME_REASON_BAD_ARGUMENT);
    std::uint32_t op = static_cast<std::uint32_t>(operation);
    if (source_kind <= IME_SRC_OTA) {
        if (!has_data) return result(0, IME_REASON_BAD_ARGUMENT);
    } else if (source_kind == IME_SRC_RAW) {
        const bool raw = ime_taglist_get(list, IME_TAG_RAW_PIXMAP) != 0;
        const bool gdi = ime_taglist_get(list, IME_TAG_GDI_PIXMAP) != 0;
        // A raw source needs exactly one of the two pixmap tags; both or neither is refused.
        if (raw == gdi) return result(0, IME_REASON_BAD_ARGUMENT);
        // From here the session is a raw conversion even if the list asked for a plain one.
        op = IME_OP_CONVERT_RAW;
    } else if (source_kind != IME_SRC_DETECT) {
        return result(0, IME_REASON_BAD_ARGUMENT);
    }
    if (ime_taglist_get(list, IME_TAG_TARGET_KIND) == 8) return result(0, IME_REASON_BAD_ARGUMENT);
    return ime_session_create(op, list, input, source_kind, output, slot);
}

// Closes whatever session the slot holds when opening fails, even if only an argument was refused.
// The slot must therefore contain null or a live session before ime_open is called.
IME_RESULT close_on_failure(IME_RESULT r, IME_SESSION** slot) {
    if (r.step == 0 && slot && *slot) ime_close(slot);
    return r;
}

// Needs a non-empty frame list; frame_complete keeps that true by never removing the last record.
IME_GLOBAL* first_frame(IME_SESSION* s) { return static_cast<IME_GLOBAL*>(s->frames->data); }

// I: a stage completed a frame.
IME_RESULT frame_complete(IME_SESSION* s, IME_NODE* node) {
    // Each frame has its own IME_GLOBAL, and stages move along the list of them at their own pace.
    // With stages A and B on G0, A completes and moves to a copy, G1; when B completes it takes G1
    // from A, and G0, which no stage uses any longer, is unlinked and freed.
    if (s->frames_done) return kOk;
    IME_STAGE* st = ime_stage_of(node);
    if (node->prev) {
        IME_STAGE* before = ime_stage_of(node->prev);
        IME_GLOBAL* done = st->global;
        st->global = before->global;
        // The end of the input travels down the chain one stage at a time: a stage whose
        // predecessor has finished is itself finished once it completes its frame.
        if (before->finished) st->finished = 1;
        // Only the last stage may release a record, since stages before it have already moved on.
        // If its predecessor still uses the same record, there is nothing to release.
        if (node->next || done == st->global) return kOk;
        IME_NODE* record = s->frames;
        while (record && record->data != done) record = record->next;
        if (!record) return kOk;
        // The last remaining record stays for ime_session_free to release, and frames_done turns
        // further completions into no-ops.
        if (!record->next) {
            s->frames_done = 1;
            return kOk;
        }
        if (record == s->frames) s->frames = record->next;
        ime_list_unlink(record);
        ime_free(done);
        return kOk;
    }
    auto* copy = static_cast<IME_GLOBAL*>(ime_malloc(sizeof(IME_GLOBAL)));
    if (!copy) return result(0, IME_REASON_NO_MEMORY);
    *copy = *st->global;
    IME_NODE* tail = s->frames;
    while (tail->next) tail = tail->next;
    if (!ime_list_insert_after(&tail, copy)) {
        ime_free(copy);
        return result(0, IME_REASON_NO_MEMORY);
    }
    // Only now, with the copy safely in the list, does the first stage switch to it; on either
    // failure above it keeps its old record.
    st->global = copy;
    return kOk;
}

// J: a stage's units changed while running; the stages after it follow.
IME_RESULT units_propagate(IME_NODE* node, IME_RESULT reported) {
    // The step's value is an owned IME_UNITS block: it replaces the stage's old one or is freed on
    // the fault path.
    auto* units = reinterpret_cast<IME_UNITS*>(reported.value);
    IME_STAGE* st = ime_stage_of(node);
    if (!units || units->out == 0 || !st->units) {
        ime_free(units);
        return ime_fault(kFile, __LINE__);
    }
    // `changed` tells whether the stage before the one being visited now has a different output
    // unit, which means the link between them must be resized.
    bool changed = st->units->out != units->out;
    ime_free(st->units);
    st->units = units;
    IME_RESULT r = kOk;
    for (IME_NODE* n = node->next; n; n = n->next) {
        IME_STAGE* next = ime_stage_of(n);
        // Each following stage is run until it answers something other than "nothing", so that it
        // reacts to the new units before data flows again.
        do {
            r = next->ops->process(next->global, next->io);
        } while (r.step == IME_STEP_NOTHING);
        if (r.step == IME_STEP_UNITS) {
            auto* own = reinterpret_cast<IME_UNITS*>(r.value);
            if (!own || !next->units) {
                ime_free(own);
                return ime_fault(kFile, __LINE__);
            }
            const bool own_changed = next->units->out != own->out;
            ime_free(next->units);
            next->units = own;
            if (own_changed || changed) {
                r = ime_link_resize(n);
                if (!r.step) return r;
            }
            // A resize takes place if either side of the link changed, but only a change in this
            // stage's own output concerns the stage after it.
            changed = own_changed;
        } else if (r.step == IME_STEP_NEED_INPUT) {
            // Asking for input means this stage kept its units. Its input link still follows the
            // change before it, but the change stops here.
            if (changed) {
                r = ime_link_resize(n);
                if (!r.step) return r;
            }
            changed = false;
        } else if (r.step == 0 || r.step >= 128) {
            return r;
        } else {
            return ime_fault(kFile, __LINE__);
        }
        if (next->units->out == 0) break;
    }
    return kOk;
}

// The scheduler's loop (H.2), from the session's current node.
IME_RESULT run(IME_SESSION* s) {
    IME_NODE* node = s->current ? s->current : s->first;
    int moves = 0;
    for (;;) {
        IME_STAGE* st = ime_stage_of(node);
        if (st->finished) {
            if (!node->next) return result(IME_STEP_ENDED, 0);
            node = node->next;
            ime_stage_of(node)->global->input_ended = 1;
            // The count covers the whole call and is not reset: 30 moves are allowed and the 31st
            // is answered as corrupt.
            if (++moves > kMaxFinishedMoves) return result(0, IME_REASON_CORRUPT);
            continue;
        }
        s->current = node;
        // With a count starting at 0, 300 steps run and the 301st attempt returns a slice.
        // s->current was stored just above, so the next call resumes at this stage. The count
        // lives in the session and also restarts whenever a stage completes a frame.
        if (++s->step_count > kSliceSteps) {
            s->step_count = 0;
            return result(IME_STEP_SLICE, 0);
        }
        ++s->call_steps;
        IME_RESULT r = st->ops->process(st->global, st->io);
        switch (r.step) {
        case IME_STEP_NEED_INPUT:
            if (node->prev) {
                IME_STREAM* link = st->io->in;
                if (ime_stream_is_full(link)) ime_stream_compact(link);
                // Records how much input was waiting when this stage asked for more; the
                // output-full case of the stage before compares against it.
                st->seen = ime_stream_available(link);
                node = node->prev;
            } else if (s->held_length) {
                const std::uint32_t before = s->held_length;
                ime_held_append(s);
                // If not one held byte could be moved into the stream, trying again would loop
                // forever, so the request goes to the caller.
                if (s->held_length == before) return r;
            } else if (s->whole_input && node->next) {
                // The caller has already given everything, so instead of asking for more, the
                // input is marked as ended and the next stage gets its turn.
                first_frame(s)->input_ended = 1;
                node = node->next;
            } else {
                return r;
            }
            break;
        case IME_STEP_OUTPUT_FULL: {
            if (!node->next) return ime_fault(kFile, __LINE__);
            IME_STREAM* out = st->io->out;
            // If the reader last asked for input at 100 bytes and 160 are waiting now, it can be
            // run again. If there are still 100, running it would only bounce back here, so room
            // is made by compacting; when that is impossible too, neither side can proceed and the
            // session fails.
            if (ime_stream_available(out) != ime_stage_of(node->next)->seen)
                node = node->next;
            else if (ime_stream_can_compact(out) && ime_stream_read_pos(out) > 0)
                ime_stream_compact(out);
            else
                return result(0, IME_REASON_CORRUPT);
            break;
        }
        case IME_STEP_ENDED:
            st->finished = 1;
            st->global->input_ended = 1;
            if (!st->io->out) return r;
            // A stage with an output still has data for the stages after it, so its end is handled
            // as a completed image.
            r.step = IME_STEP_IMAGE;
            [[fallthrough]];
        case IME_STEP_IMAGE:
        case IME_STEP_FRAME:
        case IME_STEP_LAST_FRAME: {
            const IME_RESULT done = frame_complete(s, node);
            if (!done.step) return done;
            s->step_count = 0;
            if (node->next) {
                node = node->next;
                break;
            }
            // The last stage has completed, so the next call starts again from the first stage.
            s->current = s->first;
            // The caller learns of the end through the step: a finished last stage turns a frame
            // into the last frame and an image into the end.
            if (ime_stage_of(node)->finished) {
                if (r.step == IME_STEP_FRAME) r.step = IME_STEP_LAST_FRAME;
                if (r.step == IME_STEP_IMAGE) r.step = IME_STEP_ENDED;
            }
            return r;
        }
        case IME_STEP_AGAIN:
            // Bytes buffered in front of this stage and the stages before it belong to the old
            // file position, so these input streams are emptied. Links further on keep their data.
            for (IME_NODE* n = node; n; n = n->prev) {
                IME_STREAM* in = ime_stage_of(n)->io->in;
                if (in) in->read_pos = in->write_pos = 0;
            }
            // What the caller sent with this call belongs before the new
            // file position: it is dropped with the rest.
            s->held_length = 0;
            return r;
        case IME_STEP_NOTHING:
            break;
        case IME_STEP_RESTART:
            node = s->first;
            if (s->whole_input) first_frame(s)->input_ended = 1;
            break;
        case IME_STEP_UNITS:
            r = units_propagate(node, r);
            // The answer may come from a later stage that ran during the propagation: a failure or
            // a chunk ends the call, while a frame operation is posted as in the case below.
            if (r.step == 0 || r.step == IME_STEP_CHUNK) return r;
            if (r.step == IME_STEP_FRAME_OP &&
                !ime_msgq_post(st->global->messages, IME_MSG_FRAME_OP, IME_MSG_KIND_OWNED, r.value)) {
                ime_result_free(r);
                return result(0, IME_REASON_NO_MEMORY);
            }
            break;
        case IME_STEP_FRAME_OP:
            if (!ime_msgq_post(st->global->messages, IME_MSG_FRAME_OP, IME_MSG_KIND_OWNED, r.value)) {
                // The queue did not accept the block, so it is still owned here and must be freed.
                ime_result_free(r);
                return result(0, IME_REASON_NO_MEMORY);
            }
            break;
        case IME_STEP_STOPPED:
            // Smaller values are raised: 3 is returned as 15, while 20 stays 20.
            return result(IME_STEP_STOPPED, r.value < kLeastStop ? kLeastStop : r.value);
        case IME_STEP_FAILED:
        case IME_STEP_CHUNK:
            return r;
        default:
            ime_result_free(r);
            return ime_fault(kFile, __LINE__);
        }
    }
}

}  // namespace

// The step decides whether value is a pointer to owned memory or a plain number, such as the byte
// count of a request for input; only the listed steps are freed. A chunk consists of two blocks,
// and its bytes go first because their pointer lies in the other.
void ime_result_free(IME_RESULT r) {
    if (!r.value) return;
    switch (r.step) {
    case IME_STEP_CHUNK:
        ime_free(reinterpret_cast<IME_ENCODED_CHUNK*>(r.value)->bytes);
        ime_free(reinterpret_cast<void*>(r.value));
        break;
    case IME_STEP_INFO:
    case IME_STEP_UNITS:
    case IME_STEP_CAPS:
    case IME_STEP_FRAME_OP:
        ime_free(reinterpret_cast<void*>(r.value));
        break;
    default:
        break;
    }
}

IME_RESULT ime_open(std::uint32_t operation, const void* list_arg, const IME_CHUNK* input, std::uint32_t source_kind,
                    const void* output, IME_SESSION** slot) {
    if (!slot) return result(0, IME_REASON_BAD_ARGUMENT);
    if (!list_arg || (operation != IME_OP_DECODE && operation != IME_OP_CONVERT &&
                      operation != IME_OP_CONVERT_RAW && operation != IME_OP_LIST))
        return close_on_failure(result(0, IME_REASON_BAD_ARGUMENT), slot);

    IME_TAGLIST* list;
    if (operation == IME_OP_LIST) {
        list = static_cast<IME_TAGLIST*>(const_cast<void*>(list_arg));
    } else {
        IME_TAG_PAIR* pairs = pairs_from(operation, static_cast<const IME_DESCRIPTION*>(list_arg));
        list = pairs ? ime_taglist_new(nullptr, &pairs, &ime_tag_table) : nullptr;
        if (!list) {
            os_block_dealloc(pairs);
            return close_on_failure(result(0, IME_REASON_NO_MEMORY), slot);
        }
        ime_taglist_enter(list);
        ime_taglist_leave(list);
    }
    ime_taglist_ref(list);
    // Flags left from earlier use of the list would otherwise make open_with refuse it.
    ime_taglist_clear_flags(list);
    const IME_RESULT r = open_with(list, input, source_kind, output, slot);
    ime_taglist_unref(list);
    // This applies to a list passed in with IME_OP_LIST as well as to one built here.
    ime_taglist_release(list);
    return close_on_failure(r, slot);
}

IME_RESULT ime_process(const IME_CHUNK* input, IME_SESSION* s) {
    if (!s || !s->first) return result(0, IME_REASON_BAD_ARGUMENT);
    s->held = nullptr;
    s->held_length = 0;
    s->call_steps = 0;
    if (input && input->data && input->length && s->operation != IME_OP_CONVERT_RAW) {
        const std::uint32_t n = ime_stream_append(ime_stage_of(s->first)->io->in, input->data, input->length);
        // If 1000 bytes arrive and the stream takes 600, held points at byte 600 and held_length
        // is 400. The scheduler feeds this rest in as the first stage asks for it.
        s->held = input->data + n;
        s->held_length = input->length - n;
    }
    IME_RESULT r = kOk;
    // Stages that ime_open left to be created (it ran out of room for the
    // caller's chunk before their headers were complete).
    while (!s->built) {
        r = ime_header_loop(s);
        if (r.step == IME_STEP_DONE) break;
        if (r.step == IME_STEP_NEED_INPUT && s->held_length) {
            const std::uint32_t before = s->held_length;
            ime_held_append(s);
            // Retrying makes sense only if the stream took some bytes; otherwise the headers could
            // never be completed.
            if (s->held_length != before) continue;
            r = result(0, IME_REASON_UNSPECIFIED);
        }
        s->held_length = 0;
        return r;
    }
    r = run(s);
    // The caller's buffer is not kept beyond this call, so what run left over must fit into the
    // stream now. If it does not, the result is replaced by a failure and freed here, as the
    // caller will never see it.
    if (r.step != 0 && !ime_held_append(s)) {
        ime_result_free(r);
        r = result(0, IME_REASON_UNSPECIFIED);
    }
    s->held = nullptr;
    s->held_length = 0;
    return r;
}

void ime_session_free(IME_SESSION* s) {
    if (!s) return;
    for (IME_NODE* n = s->frames; n;) {
        // The successor is read before the node is unlinked, here and in the stage loop below.
        IME_NODE* next = n->next;
        ime_free(n->data);
        ime_list_unlink(n);
        n = next;
    }
    ime_msgq_free(&s->messages);
    for (IME_NODE* n = s->first; n;) {
        IME_NODE* next = n->next;
        IME_STAGE* st = ime_stage_of(n);
        if (st->io) {
            st->ops->destroy(st->io);
            ime_stream_free(st->io->in);
            // Neighbouring stages share one stream, the output of one being the input of the next.
            // It is freed as the next stage's input, and here only when it is not shared, which
            // avoids freeing it twice.
            if (st->io->out && (!next || ime_stage_of(next)->io->in != st->io->out)) ime_stream_free(st->io->out);
        }
        ime_stage_release(st);
        ime_list_unlink(n);
        n = next;
    }
    ime_free(s);
}

IME_RESULT ime_close(IME_SESSION** slot) {
    if (!slot) return result(0, IME_REASON_BAD_ARGUMENT);
    // An empty slot is accepted, and the slot is cleared afterwards, so closing twice does no harm
    // and answers 1 both times.
    ime_session_free(*slot);
    *slot = nullptr;
    return result(1, 0);
}
