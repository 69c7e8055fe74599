// "Zivov Ovuvud UVOD": the media object of pictures (see mo_image.h).
#include "mo_image.h"

#include <algorithm>
#include <cstring>

#include "ScreenSaverDelegate.h"
#include "cm_timer.h"
#include "fs.h"
#include "ime.h"
#include "ime_heap.h"
#include "l_gdi_context.h"
#include "mo_objects.h"
#include "os_mem.h"
#include "text.h"

namespace {

constexpr std::uint32_t kReadSize = 2048;
// Stands in `default_verb` while there is nothing to play: GetVerbs then leaves the default slot
// out of its count and DoVerb does nothing for it.
constexpr std::uint32_t kNoVerb = 0xFFFFFFFFu;
constexpr std::uint16_t kRestartDelay = 50;  // ticks, after an animation played to its end
constexpr std::uint32_t kSizeKnown = IME_STEP_INFO;
constexpr std::uint32_t kEntryRecord = 12;  // the source's attribute: the file's information record

// Error details.
constexpr std::uint32_t kNoResource = 1;   // a buffer or a timer
constexpr std::uint32_t kNoTarget = 3;     // no target area or no locked context
constexpr std::uint32_t kNoRewind = MO_DETAIL_SEEK_FAILED;

ZivovOvuvudUVOD* Z(void* o) { return static_cast<ZivovOvuvudUVOD*>(o); }

void Notify(ZivovOvuvudUVOD* z, OocWord id, OocWord a = 0, OocWord b = 0) {
    if (z->base.client) ooc_send(z->base.client, MO_NOTIFY, id, a, b);
}

LockGDIContext* Lock(ZivovOvuvudUVOD* z) { return z->base.locked_context; }

// The buffer the decoder writes to is kept in the decoding record itself, so it can only be set or
// read while the record exists; without one it reads as null.
GDI_DISPLAY* DecodingBuffer(ZivovOvuvudUVOD* z) {
    return z->record ? static_cast<GDI_DISPLAY*>(z->record->output) : nullptr;
}
void SetDecodingBuffer(ZivovOvuvudUVOD* z, GDI_DISPLAY* b) {
    if (z->record) z->record->output = b;
}

// Needs a locked context: without one the answer is null, which Render and BufferDrawn turn into a
// failure. The buffer has the type in `pixel_type`, worked out when the context or the mask
// property was set.
GDI_DISPLAY* NewBuffer(ZivovOvuvudUVOD* z) {
    LockGDIContext* c = Lock(z);
    return c ? reinterpret_cast<GDI_DISPLAY*>(ooc_send2(c, LGC_NEW_BUFFER, 0, z->pixel_type)) : nullptr;
}
void Select(ZivovOvuvudUVOD* z, GDI_DISPLAY* b) {
    if (LockGDIContext* c = Lock(z)) ooc_send1(c, LGC_SELECT_BUFFER, ooc_ptr(b));
}
void Release(ZivovOvuvudUVOD* z, OocWord which) {
    if (LockGDIContext* c = Lock(z)) ooc_send1(c, LGC_RELEASE_BUFFER, which);
}
// Brings the current buffer to the display where it stands.
void Flush(ZivovOvuvudUVOD* z) {
    if (LockGDIContext* c = Lock(z)) ooc_send(c, LGC_SCROLL, 0, c->scroll_x, c->scroll_y);
}

void SetPlaying(ZivovOvuvudUVOD* z, OocWord on) { ooc_send2(z, MO_SET_ATTRIBUTE, MO_ATTR_RUNNING, on); }

// Clearing the id makes a second call harmless and lets Start create a new timer. `frame_due` is
// left as it is, so a caller that goes on using the object clears it too; otherwise Timer could
// still show a frame for a timer that is gone.
void DeleteFrameTimer(ZivovOvuvudUVOD* z) {
    if (z->frame_timer) CM_Timer_Delete(z->frame_timer);
    z->frame_timer = 0;
}
// The defer state goes with its timer: a state left at "running" would
// ignore every later draw of the lock.
void DeleteDeferTimer(ZivovOvuvudUVOD* z) {
    if (z->defer_timer) CM_Timer_Delete(z->defer_timer);
    z->defer_timer = 0;
    if (z->defer_state == MO_IMAGE_DEFER_RUNNING) z->defer_state = 0;
}

// Derives the default verb and the status text from `play_mode`, so it has to run after the mode
// has changed. Paused and ready offer the play verb with the paused text; the other modes have
// neither.
void UpdateStatus(ZivovOvuvudUVOD* z) {
    const bool held = z->play_mode == MO_IMAGE_PAUSED || z->play_mode == MO_IMAGE_READY;
    z->default_verb = held ? MO_IMAGE_VERB_PLAY : kNoVerb;
    ooc_send2(z, MO_SET_ATTRIBUTE, MO_ATTR_3, held ? ooc_ptr(TEXT_ID(MO_IMAGE_TEXT_PAUSED)) : 0);
}

// Ends decoding for good: Reset, Start and Stop return at once in the failed state. That state is
// set first because the messages sent further down can lead back into this object. The class of
// the error is kept so that AddClient can report it to a client that joins later.
void Fail(ZivovOvuvudUVOD* z, std::uint32_t detail) {
    z->decoding_state = MO_IMAGE_FAILED;
    DeleteFrameTimer(z);
    z->frame_due = 0;
    if (z->base.running) SetPlaying(z, 0);
    DeleteDeferTimer(z);
    z->error_class = static_cast<std::uint8_t>(mo_decode_status_class(detail));
    if (z->record) {
        mo_decode_close(z->record);
        mo_decode_rewind(z->record);
    }
    ooc_send2(z, MO_REPORT_TEXT, z->error_class, 0);
    z->play_mode = MO_IMAGE_STOPPED;
    UpdateStatus(z);
}

// Needs a decoding record, which both callers have. The source is rewound so a later pass can read
// it from the top, and the client is told last, when state and default verb already show the
// finished picture.
void Finish(ZivovOvuvudUVOD* z) {
    mo_decode_rewind(z->record);
    z->decoding_state = MO_IMAGE_FINISHED;
    UpdateStatus(z);
    Notify(z, MO_IMAGE_NOTE_COMPLETE);
}

// Hands the next step to a one-shot timer, so the task can handle other messages between two
// slices of decoding. There is at most one such timer: while it is pending a new action replaces
// the old one and the expiry time stays. If no timer can be had the object fails, so a caller that
// sets a state afterwards must check for that first.
void Defer(ZivovOvuvudUVOD* z, std::uint32_t action) {
    z->deferred_action = action;
    if (z->defer_timer) return;
    z->defer_timer = CM_Timer_Create(CM_TIMER_ONESHOT, MO_IMAGE_DEFER_TIMER, z);
    if (!z->defer_timer) {
        Fail(z, kNoResource);
        return;
    }
    CM_Timer_Start(z->defer_timer, MO_IMAGE_DEFER_TICKS);
    z->defer_state = MO_IMAGE_DEFER_RUNNING;
}

// Takes the picture back to the undecoded state; the next Render then begins again. A failed
// object is left alone.
void Reset(ZivovOvuvudUVOD* z) {
    if (z->decoding_state == MO_IMAGE_FAILED) return;
    // The first reset leaves the source where it is while nothing has been
    // decoded from it. Once decoding has begun the picture starts again from
    // the top: an open decoder draws into the buffers released below, and a
    // source read to its end would give nothing more.
    const bool begun = z->decoding_state != MO_IMAGE_IDLE || (z->record && z->record->status);
    // For a new object the first call only clears the flag; a second call closes the decoder and
    // seeks to 0 even if nothing was decoded in between.
    if (z->first_reset && !begun) {
        z->first_reset = 0;
    } else if (z->record) {
        z->first_reset = 0;
        mo_decode_close(z->record);
        if (!mo_decode_seek(z->record, 0)) Fail(z, kNoRewind);
    }
    // The context gives up its buffers here, so both pointers to them are cleared at once; Render
    // would otherwise take the old decoding buffer for a usable one.
    Release(z, LGC_RELEASE_ALL);
    SetDecodingBuffer(z, nullptr);
    z->display_buffer = nullptr;
    DeleteDeferTimer(z);
    if (z->frame_timer) {
        DeleteFrameTimer(z);
        z->frame_due = 0;
        if (z->base.running) SetPlaying(z, 0);
    }
    // The seek above may have failed, and that state must not be overwritten with idle.
    if (z->decoding_state != MO_IMAGE_FAILED) z->decoding_state = MO_IMAGE_IDLE;
    // A running animation lost its timer above. As "start wanted" it resumes by itself once
    // DecodeFurther has the next frame. Stop switches to paused before it calls this, so a stopped
    // animation does not resume.
    if (z->play_mode == MO_IMAGE_ANIMATING) z->play_mode = MO_IMAGE_START_WANTED;
}

// Finds the size without decoding the picture, on the first query that needs it. Once either
// dimension is known it returns at once; after a failed probe both are still 0 and the next query
// tries again.
void ProbeSize(ZivovOvuvudUVOD* z) {
    if (z->width != 0 || z->height != 0 || !z->base.source) return;
    const CM_SourceId id = z->base.source->id;
    const MO_ImageInfo r = mo_image_info_get(&id);
    if (r.status != kSizeKnown || !r.detail) return;
    // `detail` carries a pointer to an information block that belongs to this function from here
    // on, so it is freed after the size has been copied out.
    auto* info = reinterpret_cast<IME_IMAGE_INFO*>(r.detail);
    if (info->animation != 1) {
        // The file's information record: its content and in-use flags.
        const auto* entry = reinterpret_cast<const fs_entry*>(CM_Source_GetRequest(z->base.source, kEntryRecord));
        if (!entry || (entry->content == 0 && entry->in_use == 0)) z->yes_no = 0;
    }
    z->width = info->width;
    z->height = info->height;
    ime_free(info);
    // The size also goes into the property list, where the inherited property query can find it
    // after GetProperty has called this.
    if (z->base.properties) {
        ime_taglist_set(z->base.properties, MO_IMAGE_TAG_WIDTH, z->width);
        ime_taglist_set(z->base.properties, MO_IMAGE_TAG_HEIGHT, z->height);
    }
}

// A new copy of a text id's text in the current language, the caller's.
ucs2_char* TextCopy(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
    if (!t) return nullptr;
    const std::uint32_t n = ucs2_strlen(t);
    auto* d = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!d) return nullptr;
    // The copy leaves out the terminator, which the next line adds in the extra element allocated
    // for it.
    std::memcpy(d, t, n * sizeof(ucs2_char));
    d[n] = 0;
    return d;
}

// The format names by the image engine's format number; 0 for none.
std::uint16_t FormatText(std::uint32_t format) {
    // Indexed by format number: 2 gives 590, while 5, or the 0xFFFFFFFF that Details passes
    // without a record, gives 0.
    static constexpr std::uint16_t kNames[] = {597, 592, 590, 608, 576};
    return format < std::size(kNames) ? kNames[format] : 0;
}

// ---- Decoding ----

// Decodes on while the lock shows the display buffer (deferred action 3).
void DecodeFurther(ZivovOvuvudUVOD* z) {
    for (;;) {
        const MO_DecodeResult r = mo_decode_run(z->record, kReadSize, nullptr);
        switch (r.status) {
            case IME_STEP_SLICE: Defer(z, MO_IMAGE_DECODE_FURTHER); return;
            case IME_STEP_STOPPED:
                z->frame_delay = mo_image_frame_ticks(r.detail);
                // There is a frame timer only while the animation plays. It is started before
                // decoding goes on, so the time spent on the next frame counts towards the delay.
                if (z->frame_timer) {
                    CM_Timer_Start(z->frame_timer, z->frame_delay);
                    z->frame_due = MO_IMAGE_FRAME_RUNNING;
                }
                continue;
            case IME_STEP_IMAGE:
                // The complete frame stays in the decoding buffer until Timer copies it to the
                // display buffer; no further decoding may write over it before then.
                z->decoding_state = MO_IMAGE_NEXT_WAITING;
                if (z->play_mode == MO_IMAGE_START_WANTED) {
                    // Start only remembers the wish while the mode is "start wanted"; it creates
                    // the timer from ready, so the mode has to change before the message is sent.
                    z->play_mode = MO_IMAGE_READY;
                    ooc_send0(z, MO_START);
                    z->animation_started = 1;
                }
                // A second frame proves that this is an animation. Unless a start was asked for,
                // it becomes ready and offers the play verb. The flag also lets Start replay the
                // picture after it has finished.
                if (!z->animation_started) {
                    z->animation_started = 1;
                    z->play_mode = MO_IMAGE_READY;
                    UpdateStatus(z);
                }
                Defer(z, MO_IMAGE_DECODE_FURTHER);
                return;
            default:
                // No further frame.
                Release(z, ooc_ptr(DecodingBuffer(z)));
                // Only the decoder's buffer is given back; the display buffer keeps the last frame
                // shown. Ready mode then makes Finish offer the play verb again.
                SetDecodingBuffer(z, nullptr);
                z->play_mode = MO_IMAGE_READY;
                if (z->base.running) SetPlaying(z, 0);
                DeleteFrameTimer(z);
                z->frame_due = 0;
                Finish(z);
                return;
        }
    }
}

// ---- Events ----

OocWord Query(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return mo_image_type_probe(reinterpret_cast<CM_Source*>(a1));
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, 2);
    ZivovOvuvudUVOD* z = Z(o);
    // The picture draws itself into its locked context: its clients send it
    // render with the target area, not a display and a context to draw on.
    z->base.self_drawing = 1;
    // This reference is dropped in Finalise.
    if (z->base.properties) ime_taglist_ref(z->base.properties);
    z->saver = nullptr;
    z->width = z->height = 0;
    z->defer_timer = 0;
    z->deferred_action = 0;
    z->default_verb = kNoVerb;
    z->error_class = 0;
    z->animation_started = 0;
    // Lets the first Reset leave an untouched source where it is.
    z->first_reset = 1;
    z->yes_no = 1;
    z->display_buffer = nullptr;
    z->defer_state = z->decoding_state = z->frame_due = z->play_mode = 0;
    z->frame_delay = 0;
    z->frame_timer = 0;
    z->pixel_type = 0;
    // May be null: Render, Start and Stop then do nothing, and Details gives no format name.
    z->record = mo_decode_ctx_new();
    if (z->record) {
        z->record->source = z->base.source;
        const auto type = static_cast<std::uint32_t>(a3);
        // A picture type code holds the format as its distance from the first one: MO_TYPE_PICTURE
        // + 3 gives format 3. A lower code leaves the format to be detected.
        z->record->format = type >= MO_TYPE_PICTURE ? type - MO_TYPE_PICTURE : IME_SRC_DETECT;
    }
    return ooc_ptr(o);
}

// A pending request means the delegate still has this object as its owner, so the object must
// outlive it. The flag set here makes SaverEnded send the deletion again.
OocWord Delete(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ZivovOvuvudUVOD* z = Z(o);
    z->base.deleting = 1;
    if (z->saver) return 0;  // deleted when the screen saver delegate answers
    return ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, a3);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ZivovOvuvudUVOD* z = Z(o);
    mo_decode_ctx_free(z->record);
    z->record = nullptr;
    // Both timers name this object as their receiver, so they have to go before its memory does.
    DeleteFrameTimer(z);
    DeleteDeferTimer(z);
    if (z->saver) os_block_dealloc(z->saver);
    z->saver = nullptr;
    if (z->base.properties) ime_taglist_unref(z->base.properties);
    return ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, a3);
}

// Decodes up to the end of the first frame, drawing through the locked context; in any state but
// idle it does nothing. A still picture ends here as finished. For an animation it stops at "first
// shown", and BufferDrawn goes on from there. It answers its first argument in every case.
OocWord Render(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    if (!z->record || z->decoding_state != MO_IMAGE_IDLE) return a1;
    const auto* target = reinterpret_cast<const MO_AREA*>(a2);
    // A missing target or context is a failure, while an empty area below only postpones decoding
    // to a later draw.
    if (!target || !Lock(z)) {
        Fail(z, kNoTarget);
        return a1;
    }
    if (target->width == 0 || target->height == 0) return a1;
    // After a slice or a wait for data the buffer is still there with a partly drawn picture, so a
    // new one is made only when there is none.
    if (!DecodingBuffer(z)) SetDecodingBuffer(z, NewBuffer(z));
    if (!z->display_buffer) Select(z, nullptr);
    if (!DecodingBuffer(z)) {
        Fail(z, kNoResource);
        return a1;
    }
    for (;;) {
        const MO_DecodeResult r = mo_decode_run(z->record, kReadSize, z->base.properties);
        switch (r.status) {
            case IME_STEP_STOPPED:
                // A delay means that more frames may follow. In still mode the first one is
                // enough; otherwise the delay is kept for Start and the client is told that there
                // is something to show.
                if (z->play_mode == MO_IMAGE_STILL) {
                    Finish(z);
                    mo_decode_close(z->record);
                } else {
                    z->frame_delay = mo_image_frame_ticks(r.detail);
                    Notify(z, MO_IMAGE_NOTE_CHANGED);
                    z->decoding_state = MO_IMAGE_FIRST_SHOWN;
                }
                return a1;
            // The loop goes on after the frame is selected, since only the next step tells a
            // single picture from an animation.
            case IME_STEP_IMAGE: Select(z, DecodingBuffer(z)); continue;
            case IME_STEP_ENDED:
                // Start ignores this mode, so a picture without further frames never gets a frame
                // timer.
                z->play_mode = MO_IMAGE_STILL;
                Finish(z);
                return a1;
            case IME_STEP_SLICE: Defer(z, MO_IMAGE_RENDER_AGAIN); return a1;
            default:
                // A decoder still open (waiting for data) keeps drawing into
                // its buffer: the buffer stays for the next render.
                if (!z->record->status) {
                    Release(z, ooc_ptr(DecodingBuffer(z)));
                    SetDecodingBuffer(z, nullptr);
                }
                if (r.status == IME_STEP_FAILED) Fail(z, r.detail);
                return a1;
        }
    }
}

// Sent by the locked context, which SetState attached with this message id. It drives the decoding
// of further frames: each draw in a suitable state plans one more step.
OocWord BufferDrawn(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    // A step is already planned, and its expiry will carry on.
    if (z->defer_state == MO_IMAGE_DEFER_RUNNING) return 0;
    if (z->decoding_state == MO_IMAGE_DECODING_ON) {
        Defer(z, MO_IMAGE_DECODE_FURTHER);
        return 0;
    }
    if (z->decoding_state == MO_IMAGE_FIRST_SHOWN && !z->display_buffer) {
        // From here on there are two buffers: the context shows a copy of the first frame while
        // the decoder draws the next one in its own, so an unfinished frame is not seen.
        GDI_DISPLAY* b = NewBuffer(z);
        if (!b) {
            Fail(z, kNoResource);
            return 0;
        }
        mo_bitmap_copy(b, DecodingBuffer(z));
        Select(z, b);
        z->display_buffer = b;
        Defer(z, MO_IMAGE_DECODE_FURTHER);
        // Defer may have failed for want of a timer; the failed state then has to stay.
        if (z->decoding_state != MO_IMAGE_FAILED) z->decoding_state = MO_IMAGE_DECODING_ON;
    }
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    const auto user = static_cast<std::uint8_t>(a2);
    if (user == MO_IMAGE_FRAME_TIMER) {
        z->frame_due = MO_IMAGE_FRAME_DUE;
    } else if (user == MO_IMAGE_DEFER_TIMER) {
        if (z->defer_timer) CM_Timer_Delete(z->defer_timer);
        z->defer_timer = 0;
        // Set before the action runs, because the action may defer again and set the state back to
        // running.
        z->defer_state = MO_IMAGE_DEFER_EXPIRED;
        if (z->deferred_action == MO_IMAGE_DECODE_FURTHER) {
            // The step planned when a frame was completed arrives in the "next waiting" state. It
            // must not decode, only let the check at the end of this method run.
            if (z->decoding_state == MO_IMAGE_DECODING_ON) DecodeFurther(z);
        } else {
            // Render uses the area only to see that it is not empty, so one pixel is enough to
            // make decoding go on.
            const MO_AREA pixel{0, 0, 1, 1};
            ooc_send2(o, MO_DRAW, 0, ooc_ptr(&pixel));
            // A timer here means that Render deferred once more and the picture is not complete
            // yet.
            if (!z->defer_timer) Flush(z);
        }
    } else {
        return 0;
    }
    // A frame is shown once its delay has run out, it is completely decoded and no step is
    // pending. Both timers end up here, so whichever expires last shows it. If the frame timer
    // expires first, `frame_due` remembers that until the deferred step arrives.
    if (z->frame_due == MO_IMAGE_FRAME_DUE && !z->defer_timer && z->decoding_state == MO_IMAGE_NEXT_WAITING) {
        mo_bitmap_copy(z->display_buffer, DecodingBuffer(z));
        Flush(z);
        z->frame_due = 0;
        Notify(z, MO_IMAGE_NOTE_CHANGED);
        // The decoding buffer is free again; the context's next draw makes BufferDrawn plan the
        // next step.
        z->decoding_state = MO_IMAGE_DECODING_ON;
    }
    return 0;
}

// Before a second frame has been decoded this only records that a start is wanted, and
// DecodeFurther sends the message again later. From paused or ready it starts the frame timer;
// still and already running pictures are left as they are.
OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    if (!z->record || z->decoding_state == MO_IMAGE_FAILED) return 0;
    if (z->decoding_state == MO_IMAGE_FINISHED && z->animation_started) {
        Reset(z);
        // Set after the reset and used by the timer start below, as the mode is still ready at
        // this point. At 5 ms a tick, 50 ticks are 250 ms.
        z->frame_delay = kRestartDelay;
    }
    switch (z->play_mode) {
        case MO_IMAGE_STOPPED:
        case MO_IMAGE_START_WANTED: z->play_mode = MO_IMAGE_START_WANTED; break;
        case MO_IMAGE_PAUSED:
        case MO_IMAGE_READY:
            if (!z->frame_timer) z->frame_timer = CM_Timer_Create(CM_TIMER_ONESHOT, MO_IMAGE_FRAME_TIMER, z);
            if (!z->frame_timer) {
                Fail(z, kNoResource);
                break;
            }
            // After a pause the whole delay of the frame runs again, not just what was left of it.
            CM_Timer_Start(z->frame_timer, z->frame_delay);
            z->play_mode = MO_IMAGE_ANIMATING;
            z->frame_due = MO_IMAGE_FRAME_RUNNING;
            SetPlaying(z, 1);
            UpdateStatus(z);
            break;
        default: break;
    }
    return 0;
}

// Pauses a running animation or withdraws a start that is still waiting. An argument of 1 also
// takes a paused or running one back to its beginning.
OocWord Stop(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    if (!z->record || z->decoding_state == MO_IMAGE_FAILED) return 0;
    // Kept because the switch changes the mode, while the test after it needs the one from before.
    const std::uint32_t mode = z->play_mode;
    switch (mode) {
        case MO_IMAGE_STOPPED:
        case MO_IMAGE_START_WANTED: z->play_mode = MO_IMAGE_STOPPED; break;
        case MO_IMAGE_ANIMATING:
            SetPlaying(z, 0);
            z->play_mode = MO_IMAGE_PAUSED;
            UpdateStatus(z);
            if (z->frame_timer) CM_Timer_Stop(z->frame_timer);
            DeleteFrameTimer(z);
            z->frame_due = 0;
            break;
        default: break;
    }
    if ((mode == MO_IMAGE_PAUSED || mode == MO_IMAGE_ANIMATING) && static_cast<std::uint8_t>(a1) == 1) Reset(z);
    return 0;
}

OocWord SetState(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ZivovOvuvudUVOD* z = Z(o);
    if (a1 == MO_ATTR_CONTEXT) {
        auto* c = reinterpret_cast<LockGDIContext*>(a2);
        // Without this check, setting the same context again would detach and attach it for
        // nothing.
        if (c == z->base.locked_context) return 0;
        if (z->base.locked_context) ooc_send1(z->base.locked_context, LGC_DETACH, ooc_ptr(o));
        z->base.locked_context = c;
        if (c) {
            // Registers for the context's draws, which arrive in BufferDrawn.
            ooc_send(c, LGC_ATTACH, ooc_ptr(o), MO_IMAGE_BUFFER_DRAWN, 1);
            const auto mask = z->base.properties ? ime_taglist_get(z->base.properties, MO_IMAGE_TAG_MASK) : 0;
            z->pixel_type = mo_context_pixmap_type(c, static_cast<int>(mask));
        }
        return 0;
    }
    // Only the value 1 resets the picture; other values go to the superclass.
    if (a1 == MO_ATTR_SURFACE && a2 == 1) {
        Reset(z);
        return 0;
    }
    return ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, a3);
}

OocWord AddClient(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ZivovOvuvudUVOD* z = Z(o);
    const OocWord r = ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, a3);
    // A client that joins after the failure missed the report, so it is sent again.
    if (z->error_class) ooc_send2(o, MO_REPORT_TEXT, z->error_class, 0);
    return r;
}

OocWord GetVerbs(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    auto** out = reinterpret_cast<MO_VERB**>(a1);
    if (out) *out = nullptr;
    auto kind = static_cast<std::uint8_t>(a2);
    // A failed picture has neither play nor screen saver to offer, so these kinds are answered as
    // kind 2, with inherited verbs only.
    if (z->decoding_state == MO_IMAGE_FAILED && (kind == 0 || kind == 1 || kind == 4)) kind = 2;
    if (kind != 0 && kind != 1 && kind != 2 && kind != 4) return 0;
    MO_VERB* inherited = nullptr;
    const auto n = static_cast<std::uint32_t>(ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, ooc_ptr(&inherited), kind, 0));
    const std::uint32_t own = (kind == 0 || kind == 4) ? 1 : 0;
    const std::uint32_t base_entries = inherited ? n : 0;
    // Slot 0 is kept for the default verb, then comes the screen saver entry for kinds 0 and 4,
    // then the inherited verbs. With 3 inherited verbs, kind 0 takes 5 slots.
    auto* list = static_cast<MO_VERB*>(os_block_alloc((1 + own + base_entries) * sizeof(MO_VERB)));
    if (!list) {
        if (inherited) os_block_dealloc(inherited);
        return 0;
    }
    std::memset(list, 0, (1 + own + base_entries) * sizeof(MO_VERB));
    if (own) list[1] = MO_VERB{MO_IMAGE_VERB_SCREEN_SAVER, MO_IMAGE_TEXT_SCREEN_SAVER};
    std::uint32_t count = own + base_entries;
    if (kind != 2) {
        list[0] = MO_VERB{z->default_verb, z->default_verb == MO_IMAGE_VERB_PLAY ? MO_IMAGE_TEXT_PLAY : 0u};
        // Slot 0 exists in any case but is counted only with a default verb: the example above
        // answers 5 for a paused picture and 4 for a still one.
        if (z->default_verb != kNoVerb) ++count;
    }
    if (inherited) {
        std::memcpy(list + 1 + own, inherited, base_entries * sizeof(MO_VERB));
        os_block_dealloc(inherited);
    }
    if (out)
        *out = list;
    else
        os_block_dealloc(list);
    return count;
}

OocWord DoVerb(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ZivovOvuvudUVOD* z = Z(o);
    // While a screen saver request is pending, verbs are ignored and the remembered requester
    // stays the one SaverEnded has to tell.
    if (z->saver) return 0;
    z->base.verb_requester = reinterpret_cast<void*>(a1);
    std::uint32_t verb = static_cast<std::uint32_t>(a2);
    // Verb 0 stands for the default verb, which may itself be "none"; that case ends further down
    // without reaching the superclass.
    if (verb == 0) verb = z->default_verb;
    if (verb == MO_IMAGE_VERB_PLAY) {
        ooc_send0(o, MO_START);
        if (void* r = z->base.verb_requester) ooc_send(r, MO_NOTIFY, MO_NOTE_DETAILS, 4, 0);
        return 0;
    }
    if (verb == MO_IMAGE_VERB_SCREEN_SAVER) {
        Reset(z);
        auto* request = static_cast<MO_ImageSaverRequest*>(os_block_alloc(sizeof(MO_ImageSaverRequest)));
        if (!request) return 0;
        const CM_SourceId sid = z->base.source ? z->base.source->id : CM_SourceId{0, 0};
        *request = MO_ImageSaverRequest{sid.number, sid.category, 0};
        void* delegate = scrsaver_delegApplication_create(0, o);
        if (!delegate) {
            // Without a delegate no answer comes: the request is not kept
            // pending, or every later verb would be ignored.
            os_block_dealloc(request);
            return 0;
        }
        // Stored before the delegate is started, so that an answer arriving during the call finds
        // it. The object keeps the block until SaverEnded or Finalise frees it.
        z->saver = request;
        ooc_send1(delegate, SCRSAVER_DELEG_START, ooc_ptr(request));
        return 0;
    }
    if (verb == kNoVerb) return 0;
    return ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, a3);
}

OocWord SaverAnswer(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Ends the pending request and tells the requester: 2 when the object is about to go, 4 otherwise.
OocWord SaverEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    if (z->saver) os_block_dealloc(z->saver);
    // Has to be cleared before the deletion below, because Delete holds back as long as a request
    // is set.
    z->saver = nullptr;
    void* requester = z->base.verb_requester;
    if (z->base.deleting) {
        if (requester) ooc_send(requester, MO_NOTIFY, MO_NOTE_DETAILS, 2, 0);
        // Nothing of the object may be touched after this message.
        ooc_send0(o, OOC_DELETE);
        return 0;
    }
    if (requester) ooc_send(requester, MO_NOTIFY, MO_NOTE_DETAILS, 4, 0);
    return 0;
}

OocWord ContentFlag(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    // Comes first because the probe can still change the flag from 1 to 0.
    ProbeSize(z);
    return z->yes_no;
}

// Answers the inherited details followed by three of its own: resolution, format and the yes/no
// flag. The count is the same when no list could be made, so a caller has to look at the list
// pointer before reading entries.
OocWord Details(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    ZivovOvuvudUVOD* z = Z(o);
    ProbeSize(z);
    auto** out = reinterpret_cast<MO_DETAIL**>(a1);
    MO_DETAIL* inherited = nullptr;
    const auto n = static_cast<std::uint32_t>(ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, ooc_ptr(&inherited), 0, 0));
    const std::uint32_t total = n + 3;
    if (out) *out = nullptr;
    auto* list = out ? static_cast<MO_DETAIL*>(os_block_alloc(total * sizeof(MO_DETAIL))) : nullptr;
    if (!list) {
        if (inherited) {
            for (std::uint32_t i = 0; i < n; ++i)
                if (inherited[i].value) os_block_dealloc(inherited[i].value);
            os_block_dealloc(inherited);
        }
        return total;
    }
    std::memset(list, 0, total * sizeof(MO_DETAIL));
    if (inherited) {
        // The entries' texts change owner with this copy, so only the old array is freed, not the
        // values in it.
        std::memcpy(list, inherited, n * sizeof(MO_DETAIL));
        os_block_dealloc(inherited);
    }
    const std::uint16_t format = FormatText(z->record ? z->record->format : 0xFFFFFFFFu);
    list[n] = MO_DETAIL{MO_IMAGE_TEXT_RESOLUTION, mo_resolution_text(z->width, z->height)};
    list[n + 1] = MO_DETAIL{MO_IMAGE_TEXT_FORMAT, format ? TextCopy(format) : nullptr};
    list[n + 2] = MO_DETAIL{MO_IMAGE_TEXT_YES_NO, TextCopy(z->yes_no ? MO_IMAGE_TEXT_YES : MO_IMAGE_TEXT_NO)};
    *out = list;
    return total;
}

// Adjusts tag and value, lets the superclass handle them and then restarts a picture that already
// has buffers.
OocWord SetProperty(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ZivovOvuvudUVOD* z = Z(o);
    auto tag = static_cast<std::uint32_t>(a1);
    OocWord value = a2;
    bool resets = false;
    switch (tag) {
        case MO_IMAGE_TAG_STILL:
            z->play_mode = value == 1 ? MO_IMAGE_STILL : MO_IMAGE_STOPPED;
            resets = true;
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 10: resets = true; break;
        case MO_IMAGE_TAG_MASK:
            // Without a context only the property is passed on; SetState reads the mask when a
            // context arrives.
            if (Lock(z)) {
                z->pixel_type = mo_context_pixmap_type(Lock(z), static_cast<int>(value));
                resets = true;
            }
            break;
        case MO_IMAGE_TAG_WIDTH:
        case MO_IMAGE_TAG_HEIGHT:
        case MO_IMAGE_TAG_MAX_WIDTH:
        case MO_IMAGE_TAG_MAX_HEIGHT: {
            // The plain width and height tags hold the picture's real size, filled in by
            // ProbeSize, so setting them sets the maximum instead. 0xFFFFFFFF passes unchanged;
            // other values are cut to the limit.
            if (tag == MO_IMAGE_TAG_WIDTH) tag = MO_IMAGE_TAG_MAX_WIDTH;
            if (tag == MO_IMAGE_TAG_HEIGHT) tag = MO_IMAGE_TAG_MAX_HEIGHT;
            const std::uint32_t limit = tag == MO_IMAGE_TAG_MAX_WIDTH ? MO_IMAGE_MAX_WIDTH : MO_IMAGE_MAX_HEIGHT;
            const auto v = static_cast<std::uint32_t>(value);
            if (v != 0xFFFFFFFFu && v > limit) value = limit;
            resets = true;
            break;
        }
        default: break;
    }
    const OocWord r = ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, tag, value, a3);
    // After the superclass call, so the next decoding starts with the new value in place. Without
    // a buffer nothing has been drawn with the old value.
    if (resets && (DecodingBuffer(z) || z->display_buffer)) Reset(z);
    return r;
}

OocWord GetProperty(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // These two are known only after a probe, which puts them in the property list that the
    // superclass is then asked about.
    if (a1 == MO_IMAGE_TAG_WIDTH || a1 == MO_IMAGE_TAG_HEIGHT) ProbeSize(Z(o));
    return ooc_send_super(&ZivovOvuvudUVOD_Class, o, id, a1, a2, a3);
}

// The class record below gives the number of entries without the closing one, now 19; adding or
// removing an event means changing it too.
const OocEvent kEvents[] = {
    {MO_ACCEPT_SOURCE, Query},
    {OOC_CONSTRUCT, Construct},
    {OOC_DELETE, Delete},
    {OOC_FINALIZE, Finalise},
    {MO_DRAW, Render},
    {MO_START, Start},
    {MO_STOP, Stop},
    {MO_SET_ATTRIBUTE, SetState},
    {MO_ADD_CLIENT, AddClient},
    {MO_GET_VERBS, GetVerbs},
    {MO_DO_VERB, DoVerb},
    {MO_GET_CONTENT_FLAG, ContentFlag},
    {MO_GET_DETAILS, Details},
    {MO_SET_PROPERTY, SetProperty},
    {MO_GET_PROPERTY, GetProperty},
    {MO_IMAGE_BUFFER_DRAWN, BufferDrawn},
    {CM_TIMER_EXPIRY, Timer},
    {SCRSAVER_DELEG_ANSWER, SaverAnswer},
    {SCRSAVER_DELEG_ENDED, SaverEnded},
    {0, nullptr},
};

}  // namespace

std::uint16_t mo_image_frame_ticks(std::uint32_t hundredths) {
    // 10 hundredths are 100 ms, less 50 leaves 50 ms, which is 10 ticks of 5 ms. Delays of 5
    // hundredths or less give 0, and very long ones stop at 65535 ms, or 13107 ticks. The 64-bit
    // type keeps the product from overflowing and lets the difference go below zero before it is
    // clamped.
    const std::int64_t ms = std::clamp<std::int64_t>(static_cast<std::int64_t>(hundredths) * 10 - 50, 0, 65535);
    return static_cast<std::uint16_t>(ms / 5);
}

const OocClass ZivovOvuvudUVOD_Class = {&ZivovOvuvudUVOD_Class, &MediaObject_Class, kEvents, 19,
                                        sizeof(ZivovOvuvudUVOD), "Zivov Ovuvud UVOD"};
