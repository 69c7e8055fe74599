// "Sound Media Object": note sequences and standard MIDI files played
// through the tone server's tune requests.
#include "mo_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "fs.h"
#include "kmf_msg.h"
#include "l_gdi_context.h"
#include "mo_objects.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_server.h"
#include "ram_source.h"
#include "srvtone.h"
#include "srvtone_tuneplayer.h"
#include "text.h"

namespace {

SoundMediaObject* S(void* o) { return static_cast<SoundMediaObject*>(o); }

// ---- The confirmation note, shared by every sound object ----

constexpr std::size_t kNoteUnits = 128;
// g_note_param is built over this buffer, so rewriting the buffer changes what the note shows
// without sending a new parameter. It has to stay a global because SendNote passes addresses, not
// a copy of the text.
ucs2_char g_note_text[kNoteUnits];
const text_param g_note_param = text_param_make(g_note_text);
const void* g_note_definition = nullptr;

// Resolves the text for the current language and copies it into the shared buffer. At most 127
// units are kept, so the terminator always fits, and a null result leaves an empty string.
void NoteTextSet(const ucs2_char* text) {
    const ucs2_char* t = text_get(text, text_current_language);
    std::size_t n = 0;
    for (; t && t[n] && n + 1 < kNoteUnits; ++n) g_note_text[n] = t[n];
    g_note_text[n] = 0;
}

// ---- Messages ----

constexpr std::uint8_t kToneResource = SRVTONE_RESOURCE;
constexpr std::uint8_t kProfileResource = 0x39;
constexpr std::uint8_t kPanelResource = PANEL_SERVER_RESOURCE;
// Puts the resource in the high byte and the message id in the low byte, so resource 0x39 with id
// 0x02 gives 0x3902. MessageIn switches on this value, which keeps equal ids of different servers
// apart.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint16_t kPlayResp = Key(kToneResource, TUNE_PLAY_RESP);
constexpr std::uint16_t kPlayFailResp = Key(kToneResource, TUNE_PLAY_FAIL_RESP);
constexpr std::uint16_t kStopResp = Key(kToneResource, TUNE_STOP_RESP);
constexpr std::uint16_t kVolumeResp = Key(kToneResource, TONE_VOLUME_RESP);
constexpr std::uint16_t kEventNtf = Key(kToneResource, TUNE_EVENT_NTF);
constexpr std::uint16_t kPauseResp = Key(kToneResource, TUNE_PAUSE_RESP);
constexpr std::uint16_t kResumeResp = Key(kToneResource, TUNE_RESUME_RESP);
// The profile server's settings read and write and their answers.
constexpr std::uint8_t kProfileRead = 0x01, kProfileWrite = 0x03;
constexpr std::uint16_t kProfileReadResp = Key(kProfileResource, 0x02);
constexpr std::uint16_t kProfileWriteResp = Key(kProfileResource, 0x04);
constexpr std::uint8_t kProfileActive = 0xFF, kSettingRingingTone = 3, kSettingName = 12, kProfileDone = 1;
constexpr std::uint8_t kNoteRequest = 0x52;

constexpr std::uint8_t kErrorMemory = 2, kErrorFailed = 3;

// Sends over a proxy and counts the answer; frees the message without a
// proxy.
bool Send(SoundMediaObject* s, void* proxy, std::uint8_t resource, std::uint8_t* message, bool counted = true) {
    // A null message counts as a failed send, so callers can pass the result of a pack function or
    // of Bytes without checking it first.
    if (!message) return false;
    if (!proxy) {
        CM_KMFMes_Free(message);
        return false;
    }
    ConnLayer_SendWithResource(proxy, s, resource, message);
    // outstanding is the number of answers still owed to this object, and Delete holds the object
    // back until it is zero. It stops at 255 instead of wrapping to 0, which would let a deletion
    // through too early.
    if (counted && s->outstanding < 0xFF) ++s->outstanding;
    return true;
}

// Gives null when the message cannot be allocated. Send accepts that, but a caller that patches
// bytes afterwards, as SendProfileWrite does, must test it.
std::uint8_t* Bytes(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (m) std::copy(bytes.begin(), bytes.end(), m);
    return m;
}

// Pass counted as false only when Stop has already raised outstanding for this request. Counting
// it twice would leave a deletion waiting for an answer that never comes.
void SendStop(SoundMediaObject* s, bool counted = true) {
    Send(s, s->tone_server, kToneResource, srvtone_kmf_tune_stop_req_pack(0, s->handle, s->tone_type), counted);
}

void SendPause(SoundMediaObject* s) {
    const TunePauseReq r{0, s->handle, s->tone_type};
    Send(s, s->tone_server, kToneResource, srvtone_kmf_tune_pause_req_pack(&r));
}

// The answer returns as kProfileReadResp, and ProfileRead builds the confirmation text from it.
void SendProfileRead(SoundMediaObject* s) {
    Send(s, s->profile_server, kProfileResource,
         Bytes({0, kProfileRead, 1, 1, 1, 4, kProfileActive, kSettingName}));
}

// Writes the most significant byte first whatever the host's byte order: 0x01020304 becomes 01 02
// 03 04.
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Names this object's source as the ringing tone. The template is 20 bytes long and its last eight
// are filled in below, the source number at 12 to 15 and the category at 16 to 19. Without a
// source both stay zero.
void SendProfileWrite(SoundMediaObject* s) {
    std::uint8_t* m = Bytes({0, kProfileWrite, 1, 1, 3, 16, kSettingRingingTone, kProfileActive, 0, 0, 0, 8,
                             0, 0, 0, 0, 0, 0, 0, 0});
    if (!m) return;
    const CM_SourceId id = s->base.source ? s->base.source->id : CM_SourceId{0, 0};
    Put32(m + 12, id.number);
    Put32(m + 16, id.category);
    Send(s, s->profile_server, kProfileResource, m);
}

// The note request: the note's definition and text in the pointer-sized
// words of the panel server's service message.
void SendNote(SoundMediaObject* s) {
    if (!g_note_definition) {
        SimTraceWrite("Sound Media Object: no note definition, the confirmation is not shown\n");
        return;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(PANEL_MSG_SERVICE));
    if (!m) return;
    // Clears the fields that are not set below, so no old memory contents go out with the message.
    std::memset(m, 0, sizeof(PANEL_MSG_SERVICE));
    auto* service = reinterpret_cast<PANEL_MSG_SERVICE*>(m);
    service->id = kNoteRequest;
    ps_put16(service->code, 1);
    service->a1 = ooc_ptr(g_note_definition);
    // Only the address of the parameter travels. The note therefore shows whatever g_note_text
    // holds when the parameter is read, not a snapshot taken here.
    service->a2 = ooc_ptr(&g_note_param);
    service->a3 = 0;
    Send(s, s->panel_server, kPanelResource, m);
}

// Does nothing without a client. Delete relies on this: it clears the client, and answers that
// arrive afterwards notify nobody.
void Notify(SoundMediaObject* s, OocWord id, OocWord a = 0, OocWord b = 0) {
    if (s->base.client) ooc_send(s->base.client, MO_NOTIFY, id, a, b);
}

void Error(SoundMediaObject* s, std::uint8_t error_class) { ooc_send2(s, MO_REPORT_TEXT, error_class, 0); }

// Sets the running attribute and either shows the status text or clears it. Without a client
// neither attribute is touched.
void SetPlaying(SoundMediaObject* s, bool playing, bool status_text) {
    if (!s->base.client) return;
    ooc_send2(s, MO_SET_ATTRIBUTE, MO_ATTR_RUNNING, playing ? 1 : 0);
    ooc_send2(s, MO_SET_ATTRIBUTE, MO_ATTR_3, status_text ? ooc_ptr(TEXT_ID(MO_SOUND_TEXT_STATUS)) : 0);
}

std::uint8_t FormatOf(std::uint8_t kind) {
    switch (kind) {
        case MO_SOUND_SEQUENCE: return SRVTONE_FORMAT_SEQUENCE;
        case MO_SOUND_MIDI0: return SRVTONE_FORMAT_MIDI0;
        case MO_SOUND_MIDI1: return SRVTONE_FORMAT_MIDI1;
        default: return SRVTONE_FORMAT_UNKNOWN;
    }
}

// The repeat count for a play length of `length` over passes of `pass` ms:
// passes rounded up, at most 254; 0 (the tone type's own) without a pass
// time.
std::uint8_t RepeatOf(std::uint32_t length, std::uint32_t pass) {
    if (pass == 0) return 0;
    // The comparison is done in 64 bits because 253 passes can exceed 32 bits. A length of exactly
    // 253 passes still goes through the division and gives 253; one millisecond more gives the
    // maximum.
    if (static_cast<std::uint64_t>(length) > 253ull * pass) return MO_SOUND_REPEAT_MAX;
    // Rounds up, so the tune lasts at least the asked length: 10000 ms over passes of 3000 ms
    // gives (10000 + 2999) / 3000 = 4. A length of 0 gives 0.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(length) + pass - 1) / pass);
}

// A play's copy that the tone server never took is given back: a source
// opened on its id and deleted releases the descriptor when no other source
// holds it (an id already released opens a failed source and frees nothing).
void ReleaseTuneCopy(SoundMediaObject* s) {
    // Only an id in the RAM category can be a copy made by Play; any other value means there is
    // nothing to give back.
    if (s->tune_source.category != RAM_SOURCE_CATEGORY) return;
    if (CM_Source* source = CM_Source_Create(&s->tune_source)) ooc_send0(source, OOC_DELETE);
    // Forgets the id so that a later release does not open the same copy again.
    s->tune_source = CM_SourceId{0, 0};
}

// ---- Play, resume, stop ----

void Play(SoundMediaObject* s) {
    // Without the tone server the call has no effect, and the state stays as it was.
    if (!s->tone_server) return;
    CM_Source* source = s->base.source;
    const std::uint32_t length = source ? CM_Source_GetLength(source) : CM_SOURCE_UNKNOWN;
    // The tune is played from a private copy of the source. An unknown or zero length takes no
    // block and ends in the same memory error as a failed allocation. The no-wait allocation
    // returns at once when memory is short.
    auto* copy = length != CM_SOURCE_UNKNOWN && length ? static_cast<std::uint8_t*>(os_block_alloc_no_wait(length))
                                                       : nullptr;
    if (!copy) {
        Error(s, kErrorMemory);
        return;
    }
    const std::uint32_t copied = CM_Source_Peek(source, copy, length);
    // The descriptor covers the bytes that Peek delivered, not the length asked for. It is given
    // RAM_Source_free_buffer to free the block with; until it exists the block still belongs to
    // this function, hence the explicit free on failure.
    RAM_SOURCE_DESC* desc = RAM_Source_describe_buffer(copy, copied, RAM_Source_free_buffer);
    if (!desc) {
        os_block_dealloc(copy);
        Error(s, kErrorMemory);
        return;
    }
    // Kept before the request is sent, so that both a failed send here and a later play failure
    // answer can find the copy and release it.
    s->tune_source = desc->id;
    TunePlayReq r{};
    r.tid = 0;
    r.source_category = static_cast<std::uint16_t>(desc->id.category);
    r.source_number = desc->id.number;
    r.format = FormatOf(s->kind);
    r.keep_format = 1;
    r.tone_type = s->tone_type;
    // Only note sequences get a count worked out from the play length in widget_word. With a play
    // length of 20000 ms and a sequence of 8000 ms the count is 3. MIDI files send 0.
    r.repeat = s->kind == MO_SOUND_SEQUENCE
                   ? RepeatOf(static_cast<std::uint32_t>(s->base.widget_word), srvtone_seq_source_duration(source, 1))
                   : 0;
    r.flags = MO_SOUND_TUNE_FLAGS;
    r.volume = s->volume;
    r.priority = 0;
    r.transposition = 0;
    // The object stays in the starting state until the started event arrives; the play answer only
    // supplies the handle. Stop and pause requests made in between are remembered in the state and
    // sent by TuneEvent.
    s->state = MO_SOUND_STARTING;
    s->stop_pending = 0;
    s->started = 0;
    // The handle kept from an earlier play no longer applies. Until the play answer brings the new
    // one, TuneEvent does not filter events by handle.
    s->handle_known = 0;
    if (!Send(s, s->tone_server, kToneResource, srvtone_kmf_tune_play_req_pack(&r))) {
        // No answer will come for a request that was not sent, so the state and the copy are put
        // back here.
        s->state = MO_SOUND_IDLE;
        ReleaseTuneCopy(s);
    }
}

void Resume(SoundMediaObject* s) {
    if (!s->tone_server) return;
    // The tune counts as playing again only when the resume answer or the resumed event arrives.
    // pause_id comes from the last successful pause answer.
    s->state = MO_SOUND_RESUMING;
    Send(s, s->tone_server, kToneResource, srvtone_kmf_tune_resume_req_pack(0, s->pause_id));
}

// The stop request that a stop during starting counted, now that the tune
// runs.
void SendCountedStop(SoundMediaObject* s) {
    // With stop_pending set, Stop has already counted the answer, so the request goes out
    // uncounted. Otherwise it is counted now.
    SendStop(s, !s->stop_pending);
    s->stop_pending = 0;
}

// A stop counted during starting whose request can no longer go: the tune
// never started.
void DropPendingStop(SoundMediaObject* s) {
    // Takes back the count that Stop added in advance. With a play and a pending stop outstanding
    // is 2; a play failure lowers it to 1 here, and the common end of MessageIn brings it to 0.
    if (!s->stop_pending) return;
    s->stop_pending = 0;
    if (s->outstanding) --s->outstanding;
}

// ---- Events ----

OocWord Query(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Decides whether a source can be played here and as what type. It tries the note sequence
    // first, then looks for a standard MIDI header in the first fragment only.
    auto* source = reinterpret_cast<CM_Source*>(a1);
    if (!source) return MO_TYPE_NONE;
    if (srvtone_seq_source_duration(source, 1) != 0) return MO_TYPE_TONE_SEQUENCE;
    if (CM_Source_IsEOF(source)) return MO_TYPE_NONE;
    const CM_Fragment* f = CM_Source_PeekFragment(source);
    if (!f || !f->data) return MO_TYPE_NONE;
    const std::uint8_t* p = f->data + f->offset;
    const std::uint32_t n = f->length;
    if (n < 4 || std::memcmp(p, "MThd", 4) != 0) return MO_TYPE_NONE;
    // The chunk name fits but the format field is not complete yet, so the verdict is put off
    // instead of being a refusal. A fragment shorter than four bytes is refused outright.
    if (n < 10) return MO_TYPE_NOT_YET;
    // The header chunk's length of 6 as a big-endian 32-bit number, followed by the high byte of
    // the 16-bit format, which is 0 for the formats accepted here.
    static constexpr std::uint8_t kHeaderLength[] = {0, 0, 0, 6, 0};
    if (std::memcmp(p + 4, kHeaderLength, sizeof kHeaderLength) != 0) return MO_TYPE_NONE;
    // Byte 9 is the low byte of the format. Formats 0 and 1 map to two consecutive type values
    // starting at MO_TYPE_MIDI_FORMAT0; format 2 is refused.
    if (p[9] == 0 || p[9] == 1) return p[9] + MO_TYPE_MIDI_FORMAT0;
    return MO_TYPE_NONE;
}

// The player indicator's picture: the one file of that name in the gallery.
void FindIndicator(SoundMediaObject* s) {
    ucs2_char name[32] = {};
    // Widens the name to 16-bit units, at most 31 of them. The array starts zeroed, so the copy is
    // terminated without a further step.
    for (std::size_t i = 0; MO_SOUND_INDICATOR_NAME[i] && i + 1 < 32; ++i)
        name[i] = static_cast<unsigned char>(MO_SOUND_INDICATOR_NAME[i]);
    const fs_criterion by_name{FS_CRIT_AND, FS_TEST_NAME, FS_CMP_EQUAL, name};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    // Anything but exactly one match leaves the object without an indicator; Start then sees a
    // zero subclass word and creates no picture.
    if (fs_folder_list(FS_GALLERY, 0, 1, &by_name, FS_SORT_NAME_UP, nullptr, &count, &ids) == FS_OK && count == 1 &&
        ids) {
        // The two words hold the number and the category of a source id, in the order in which
        // Start reads them back.
        s->base.subclass_word[0] = static_cast<std::intptr_t>(ids[0]);
        s->base.subclass_word[1] = 1;
    }
    // Freed whenever the call returned a list, also when the number of matches made it unusable.
    if (ids) fs_free(ids);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base construction runs first, so the icon, the attribute and the other values set below
    // are not undone by it.
    ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
    SoundMediaObject* s = S(o);
    if (CM_ComMgr_Register(o, 0, 0)) CM_ComMgr_SetReady(o);
    s->base.attr3 = static_cast<std::intptr_t>(ooc_ptr(TEXT_ID(MO_SOUND_TEXT_STATUS)));
    s->base.icon_id = MO_SOUND_ICON_SMALL;
    s->base.self_drawing = 1;
    // The kind is one less than the construction argument: an argument of 1 gives kind 0.
    s->kind = static_cast<std::uint8_t>(a3 - 1);
    // A server that is not found leaves a null proxy. Send, Play, Resume and Stop test for that,
    // so the object still works without the missing service.
    s->tone_server = CM_ComMgr_FindServer(kToneResource);
    s->profile_server = CM_ComMgr_FindServer(kProfileResource);
    s->panel_server = CM_ComMgr_FindServer(kPanelResource);
    s->profile_name = nullptr;
    s->tune_source = CM_SourceId{0, 0};
    s->handle = 0;
    s->state = MO_SOUND_IDLE;
    s->tone_type = MO_SOUND_TONE_TYPE;
    s->outstanding = 0;
    s->volume = MO_SOUND_VOLUME;
    s->pause_id = 0;
    s->stop_pending = 0;
    s->started = 0;
    s->handle_known = 0;
    // Must come after the fields above are set: it raises outstanding, and a later reset to 0
    // would lose the count. An object deleted right after construction therefore waits for this
    // answer if the request went out.
    SendProfileRead(s);
    FindIndicator(s);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    if (s->profile_name) os_block_dealloc(s->profile_name);
    s->profile_name = nullptr;
    // Releases each proxy once and clears it, before the base finishes the object.
    for (void** proxy : {&s->tone_server, &s->profile_server, &s->panel_server}) {
        if (*proxy) ooc_send0(*proxy, CL_RELEASE);
        *proxy = nullptr;
    }
    return ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
}

OocWord Stop(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SoundMediaObject* s = S(o);
    // A non-zero argument ends the tune, zero pauses it. What happens next depends on the state,
    // because a request can only go out at certain points; otherwise the wish is recorded in the
    // state and a later event or answer acts on it.
    const bool stop = a1 != 0;
    switch (s->state) {
        case MO_SOUND_STARTING:
            if (stop) {
                s->state = MO_SOUND_STOPPING;
                // The stop cannot go until the tune has started, yet its answer is counted now.
                // Without that the play answer could bring outstanding to 0 and let a deletion
                // finish while the tune is still starting.
                if (s->outstanding < 0xFF) ++s->outstanding;
                s->stop_pending = 1;
            } else {
                // Nothing is sent or counted here; the started event finds this state and sends
                // the pause.
                s->state = MO_SOUND_PAUSING;
            }
            break;
        case MO_SOUND_PLAYING:
            if (!s->tone_server) break;
            if (stop) {
                s->state = MO_SOUND_STOPPING;
                SendStop(s);
            } else {
                s->state = MO_SOUND_PAUSING;
                SendPause(s);
            }
            break;
        case MO_SOUND_PAUSING:
            if (!stop) break;
            s->state = MO_SOUND_STOPPING;
            // A pause asked for while starting sent nothing yet: the stop
            // is counted as in starting, or the play's answer would end a
            // deletion before the stop could go.
            if (!s->started && !s->stop_pending) {
                if (s->outstanding < 0xFF) ++s->outstanding;
                s->stop_pending = 1;
            }
            break;
        case MO_SOUND_PAUSED:
            if (stop && s->tone_server) {
                s->state = MO_SOUND_STOPPING;
                SendStop(s);
            }
            break;
        // The resume request is still unanswered, so only the wish changes. The resume answer then
        // sends the stop or the pause.
        case MO_SOUND_RESUMING: s->state = stop ? MO_SOUND_STOPPING : MO_SOUND_PAUSING; break;
        default: break;
    }
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SoundMediaObject* s = S(o);
    // Creates the indicator picture on first use. After CloseIndicator has cleared inner, the next
    // start creates it again.
    if (s->base.subclass_word[0] != 0 && !s->base.inner) {
        const CM_SourceId indicator{static_cast<std::uint32_t>(s->base.subclass_word[0]),
                                    static_cast<std::uint32_t>(s->base.subclass_word[1])};
        ooc_send1(o, MO_CREATE_INNER, ooc_ptr(&indicator));
    }
    // A paused or pausing tune continues where it was, while an idle or stopping one is copied and
    // played anew. A start in any other state is ignored, so repeated starts do not stack up
    // requests.
    switch (s->state) {
        case MO_SOUND_PAUSING:
        case MO_SOUND_PAUSED: Resume(s); break;
        case MO_SOUND_IDLE:
        case MO_SOUND_STOPPING: Play(s); break;
        default: break;
    }
    return 0;
}

// The indicator picture closed when the tune has finished: its buffer
// cleared, a fresh buffer taken and flushed.
void CloseIndicator(SoundMediaObject* s) {
    MediaObject& m = s->base;
    if (!m.inner) return;
    ooc_send1(m.inner, MO_STOP, 1);
    LockGDIContext* lock = m.locked_context;
    if (m.surface && lock) {
        // Uses the lock's own context when it has one and falls back to the object's otherwise.
        const GDI_CONTEXT* fill = lock->context ? lock->context : &m.gc;
        gdi_fillrect(m.surface, fill, 0, 0, static_cast<std::int16_t>(m.surface->width),
                     static_cast<std::int16_t>(m.surface->height));
    }
    ooc_send0(m.inner, OOC_DELETE);
    // Cleared so that the deleted picture is not used again and Start can create a new one.
    m.inner = nullptr;
    if (lock) {
        // The surface must be replaced by the lock's new buffer before the flush, so that later
        // drawing goes to the current one.
        m.surface = reinterpret_cast<GDI_DISPLAY*>(ooc_send2(lock, LGC_NEW_BUFFER, 0, 255));
        ooc_send2(lock, LGC_FLUSH, ooc_ptr(&lock->area), ooc_ptr(&lock->area));
    }
}

void TuneEvent(SoundMediaObject* s, const std::uint8_t* p, std::uint32_t length) {
    // Moves the state along as the tone server reports what the tune does. These events are not
    // answers, so MessageIn does not lower outstanding for them.
    TuneEventNtf n{};
    if (length < 7 || !srvtone_kmf_tune_event_ntf_unpack(p, &n)) {
        SimTraceWrite("Sound Media Object: a tune event too short, dropped\n");
        return;
    }
    // The events of an earlier tune (one stopped before this play, or of an
    // object that had this object's number before) are not this tune's.
    if (s->handle_known && n.handle != s->handle) {
        SimTraceWrite("Sound Media Object: an event of another tune dropped\n");
        return;
    }
    switch (n.event) {
        case SRVTONE_EVENT_STARTED:
            s->started = 1;
            // The stop was asked for before the tune ran and can go out now. The state stays as it
            // is, so a deletion continues to wait for the answer.
            if (s->state == MO_SOUND_STOPPING || s->state == MO_SOUND_DELETING) {
                SendCountedStop(s);
            } else if (s->state == MO_SOUND_PAUSING) {
                SendPause(s);
            } else {
                s->state = MO_SOUND_PLAYING;
                // Set directly and not through SetPlaying, which would skip both attributes for an
                // object without a client.
                ooc_send2(s, MO_SET_ATTRIBUTE, MO_ATTR_RUNNING, 1);
                ooc_send2(s, MO_SET_ATTRIBUTE, MO_ATTR_3, 0);
                if (s->base.inner) ooc_send0(s->base.inner, MO_START);
            }
            break;
        case SRVTONE_EVENT_FINISHED:
            // The tune ended before a remembered stop was sent, so its count must be taken back or
            // a deletion would never complete.
            DropPendingStop(s);
            // An object being deleted keeps its state, so that the end of MessageIn can finish the
            // deletion.
            if (s->state == MO_SOUND_DELETING) break;
            // A tune that could not start is reported as an error, but the client still gets the
            // completion note below.
            if (length >= 7 && n.reason == SRVTONE_REASON_NOT_STARTED) Error(s, kErrorMemory);
            s->state = MO_SOUND_IDLE;
            if (s->base.client) {
                SetPlaying(s, false, true);
                Notify(s, MO_NOTE_COMPLETE);
            }
            CloseIndicator(s);
            break;
        case SRVTONE_EVENT_PAUSED:
            s->state = MO_SOUND_PAUSED;
            SetPlaying(s, false, false);
            break;
        case SRVTONE_EVENT_RESUMED:
            s->state = MO_SOUND_PLAYING;
            SetPlaying(s, true, false);
            break;
        default: break;
    }
}

void ProfileRead(SoundMediaObject* s, const std::uint8_t* p, std::uint32_t length) {
    // The fixed part must be present up to byte 11, because the name's length is read from there.
    if (length < 12 || p[7] != kProfileDone) return;
    // This answer needs no name: the note gets the fixed text and any name kept so far stays.
    if (p[8] == 1) {
        NoteTextSet(TEXT_ID(MO_SOUND_TEXT_SET_NORMAL));
        return;
    }
    const std::uint32_t bytes = p[11];
    // The length byte comes from the message and is checked before the copy. A name of 20 bytes
    // needs an answer of at least 32.
    if (12 + bytes > length) {
        SimTraceWrite("Sound Media Object: a profile name past its answer, dropped\n");
        return;
    }
    // Whole 16-bit units only; an odd last byte is dropped, so 9 bytes give 4 units.
    const std::uint32_t units = bytes / 2;
    auto* name = static_cast<ucs2_char*>(os_block_alloc((units + 1) * sizeof(ucs2_char)));
    if (!name) return;
    std::memcpy(name, p + 12, units * sizeof(ucs2_char));
    name[units] = 0;
    // The old name is given up only once the new one is complete, so a failed allocation leaves it
    // in place.
    if (s->profile_name) os_block_dealloc(s->profile_name);
    s->profile_name = name;
    NoteTextSet(text_format(TEXT_ID(MO_SOUND_TEXT_SET_NAMED), static_cast<const ucs2_char*>(name)));
}

// Receives the messages of all three servers. Each branch updates the state and may send a
// follow-up request, then all of them meet at the end, where the answer is counted off, the
// message freed and a waiting deletion completed. A branch must therefore leave with break, not
// return.
OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    if (!p) return 0;
    const std::uint32_t length = kmf_payload_available(p);
    const auto key = static_cast<std::uint16_t>(a3);
    bool reply = true;
    switch (key) {
        case kPlayResp: {
            ToneResp r{};
            if (srvtone_kmf_resp_unpack(p, &r)) {
                s->handle = r.value;
                // From here on events carrying another handle are dropped. If the answer cannot be
                // unpacked, the filter stays off.
                s->handle_known = 1;
            }
            break;
        }
        case kPlayFailResp: {
            ToneStatusOnlyResp r{};
            const bool known = srvtone_kmf_status_resp_unpack(p, &r);
            // The tune never started: a stop counted meanwhile has nothing
            // to stop, and the copy goes back.
            DropPendingStop(s);
            ReleaseTuneCopy(s);
            // A deleting object is left out here because its state must survive until the end of
            // this method.
            if (s->state == MO_SOUND_STARTING || s->state == MO_SOUND_STOPPING || s->state == MO_SOUND_PAUSING)
                s->state = MO_SOUND_IDLE;
            if (s->state == MO_SOUND_DELETING) break;
            // A refusal because of a call is passed to the client as a note of its own; other
            // failures, and answers that cannot be read, become an error text.
            if (known && r.status == SRVTONE_ERR_CALL) Notify(s, MO_NOTE_CALL_ACTIVE);
            else Error(s, kErrorFailed);
            break;
        }
        case kStopResp: Notify(s, MO_NOTE_COMPLETE); break;
        case kVolumeResp: break;
        case kEventNtf:
            reply = false;
            TuneEvent(s, p, length);
            break;
        case kPauseResp: {
            TunePauseResp r{};
            if (!srvtone_kmf_tune_pause_resp_unpack(p, &r)) break;
            if (r.status == SRVTONE_OK) {
                // A stop or a deletion was asked for while the pause was under way. It is sent now
                // and counted before this answer is counted off, so outstanding cannot touch 0 in
                // between.
                if (s->state == MO_SOUND_STOPPING || s->state == MO_SOUND_DELETING) {
                    SendStop(s);
                } else {
                    s->state = MO_SOUND_PAUSED;
                    s->pause_id = r.pause_id;
                    SetPlaying(s, false, true);
                }
            } else if (s->state == MO_SOUND_PAUSING) {
                // The pause was refused, so the tune is still running.
                s->state = MO_SOUND_PLAYING;
            }
            break;
        }
        case kResumeResp: {
            ToneStatusOnlyResp r{};
            if (!srvtone_kmf_status_resp_unpack(p, &r)) break;
            if (r.status == SRVTONE_OK) {
                // The wish recorded by Stop during resuming is carried out here: a stop or a
                // deletion first, then a pause, and only otherwise does the tune count as playing.
                if (s->state == MO_SOUND_STOPPING || s->state == MO_SOUND_DELETING) {
                    SendStop(s);
                } else if (s->state == MO_SOUND_PAUSING) {
                    SendPause(s);
                } else {
                    s->state = MO_SOUND_PLAYING;
                    SetPlaying(s, true, false);
                }
            } else if (s->state == MO_SOUND_RESUMING) {
                // The resume was refused, so the tune remains paused and can be resumed again.
                s->state = MO_SOUND_PAUSED;
            }
            break;
        }
        case kProfileReadResp: ProfileRead(s, p, length); break;
        case kProfileWriteResp:
            // The confirmation is shown only after the profile server has reported the write as
            // done.
            if (length >= 9 && p[8] == kProfileDone) SendNote(s);
            else Error(s, kErrorFailed);
            break;
        default: break;
    }
    // Counted off after the switch, so requests sent in the branches are already included. The
    // test keeps an answer without a count from wrapping below zero.
    if (reply && s->outstanding) --s->outstanding;
    // Frees the message for every key, so a branch must copy whatever it wants to keep, as
    // ProfileRead does with the name.
    CM_KMFMes_Free(p);
    // Must be the last use of the object. The second delete finds nothing outstanding and goes on
    // to the base.
    if (s->state == MO_SOUND_DELETING && s->outstanding == 0) ooc_send0(o, OOC_DELETE);
    return 0;
}

// Deletion takes two passes when answers are owed. For a playing tune with nothing outstanding,
// the stop raises the count to 1 and this call returns; the stop's answer lowers it to 0, and
// MessageIn sends the delete again.
OocWord Delete(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    switch (s->state) {
        case MO_SOUND_STARTING:
        case MO_SOUND_PLAYING:
        case MO_SOUND_PAUSING:
        case MO_SOUND_PAUSED:
        // Must run before the state is overwritten, because Stop chooses its action from the
        // state.
        case MO_SOUND_RESUMING: ooc_send1(o, MO_STOP, 1); break;
        default: break;
    }
    s->state = MO_SOUND_DELETING;
    // From here on no notification reaches the former client, although answers keep arriving.
    s->base.client = nullptr;
    if (s->outstanding) return 0;
    return ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
}

OocWord Draw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    MO_ICON icon{nullptr, nullptr};
    const auto* target = reinterpret_cast<const MO_AREA*>(a2);
    bool large = false;
    if (target && ooc_send2(o, MO_GET_ICON, MO_SOUND_ICON_LARGE, ooc_ptr(&icon)) && icon.picture) {
        std::int16_t w = 0, h = 0;
        // The picture data begins with its width and height as 16-bit values. They are copied out
        // bytewise because the data need not be aligned.
        std::memcpy(&w, icon.picture, 2);
        std::memcpy(&h, icon.picture + 2, 2);
        // Both sides must fit: a 40 by 40 icon in an area of 60 by 30 falls back to the small one,
        // as does a missing target or picture.
        large = target->width >= w && target->height >= h;
    }
    s->base.icon_id = large ? MO_SOUND_ICON_LARGE : MO_SOUND_ICON_SMALL;
    return ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
}

// Takes the event without passing it to the base.
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Attach(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base handles the client first, since Notify sends to the client stored there.
    ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
    Notify(S(o), MO_NOTE_SOUND_ATTACHED);
    return 0;
}

// Category 1 is also the one FindIndicator stores with a gallery file's id. Only such sources are
// offered as a ringing tone.
bool IsFile(const SoundMediaObject* s) { return s->base.source && s->base.source->id.category == 1; }

// Builds one list with this object's verbs in front of the base's. The first entry is either play
// or an empty verb, and an empty verb takes up a place in the list but is left out of the returned
// count.
OocWord Verbs(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    auto** out = reinterpret_cast<MO_VERB**>(a1);
    MO_VERB* base = nullptr;
    const auto n = static_cast<std::uint32_t>(ooc_send_super(&SoundMediaObject_Class, o, id, ooc_ptr(&base), a2, a3));
    const std::uint32_t base_count = base ? n : 0;
    const auto list_kind = static_cast<std::uint8_t>(a2);
    MO_VERB own[2];
    std::uint32_t own_count = 0;
    std::uint32_t count = 0;
    if (s->state == MO_SOUND_STARTING || s->state == MO_SOUND_PLAYING || s->state == MO_SOUND_RESUMING) {
        own[own_count++] = MO_VERB{MO_SOUND_VERB_NONE, 0};
        own[own_count++] = MO_VERB{MO_SOUND_VERB_STOP, MO_SOUND_TEXT_STOP};
        // Two own entries are stored but only the stop verb is counted: with three base verbs the
        // list has 5 entries and the count is 4.
        count = base_count + 1;
    } else {
        const bool play = ooc_send1(o, MO_GET_PROPERTY, 1) == 0 && (list_kind == 0 || list_kind == 1);
        own[own_count++] = play ? MO_VERB{MO_SOUND_VERB_PLAY, MO_SOUND_TEXT_PLAY} : MO_VERB{MO_SOUND_VERB_NONE, 0};
        if (IsFile(s) && (list_kind == 0 || list_kind == 4))
            own[own_count++] = MO_VERB{MO_SOUND_VERB_RINGING_TONE, MO_SOUND_TEXT_RINGING_TONE};
        // For a file with list kind 4 and two base verbs, the list holds the empty verb, the
        // ringing tone and both base verbs, while the count is 3.
        count = own_count + base_count - (play ? 0 : 1);
    }
    // The caller sees null when the list cannot be allocated, though the count is still returned.
    // It must test the pointer before reading entries.
    if (out) *out = nullptr;
    const std::uint32_t entries = own_count + base_count;
    auto* list = out ? static_cast<MO_VERB*>(os_block_alloc(entries * sizeof(MO_VERB))) : nullptr;
    if (list) {
        std::copy(own, own + own_count, list);
        if (base_count) std::copy(base, base + base_count, list + own_count);
        *out = list;
    }
    // The entries have been copied by value, so the base's array is no longer needed.
    if (base) os_block_dealloc(base);
    s->base.verb_count = static_cast<std::uint8_t>(count);
    return count;
}

OocWord DoVerb(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    void* requester = reinterpret_cast<void*>(a1);
    const auto done = [requester] {
        if (requester) ooc_send(requester, MO_NOTIFY, MO_NOTE_VERB_DONE, 4, 0);
    };
    switch (static_cast<std::uint32_t>(a2)) {
        case MO_SOUND_VERB_DEFAULT: {
            // The state is saved because the start or stop below changes it, and the test that
            // follows must use the state at the time of the request. In the states between, such
            // as starting or stopping, the default verb does nothing.
            const std::uint8_t was = s->state;
            if (was == MO_SOUND_PLAYING) ooc_send1(o, MO_STOP, 0);
            else if (was == MO_SOUND_IDLE || was == MO_SOUND_PAUSED) ooc_send0(o, MO_START);
            if (was == MO_SOUND_IDLE || was == MO_SOUND_PLAYING || was == MO_SOUND_PAUSED) {
                ooc_send2(o, MO_SET_ATTRIBUTE, MO_ATTR_3, 0);
                Notify(s, MO_NOTE_VERB_DONE, 4);
            }
            return 0;
        }
        case MO_SOUND_VERB_PLAY: ooc_send0(o, MO_START); break;
        case MO_SOUND_VERB_STOP: ooc_send1(o, MO_STOP, 1); break;
        case MO_SOUND_VERB_RINGING_TONE:
            SendProfileWrite(s);
            // A paused tune is ended when it is chosen as the ringing tone; a playing one goes on.
            if (s->state == MO_SOUND_PAUSED) ooc_send1(o, MO_STOP, 1);
            break;
        case MO_SOUND_VERB_PAUSE: ooc_send1(o, MO_STOP, 0); break;
        case MO_SOUND_VERB_TOGGLE_4: ooc_send2(o, MO_SET_ATTRIBUTE, MO_ATTR_4, s->base.attr4 ? 0 : 1); break;
        // Verbs unknown here go to the base with the requester, so the done note below is not sent
        // for them.
        default: return ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
    }
    done();
    return 0;
}

ucs2_char* Ucs2Copy(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* t = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    // Runs to n inclusive to take the terminator along. The cast keeps bytes above 127 from being
    // sign-extended. The caller owns the block.
    for (std::size_t i = 0; i <= n; ++i) t[i] = static_cast<unsigned char>(text[i]);
    return t;
}

// Appends duration and format to the base's details. The list and the value strings in it pass to
// the caller.
OocWord Details(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SoundMediaObject* s = S(o);
    auto** out = reinterpret_cast<MO_DETAIL**>(a1);
    MO_DETAIL* base = nullptr;
    const auto n = static_cast<std::uint32_t>(ooc_send_super(&SoundMediaObject_Class, o, id, ooc_ptr(&base), a2, a3));
    const std::uint32_t count = n + 2;
    if (out) *out = nullptr;
    auto* list = out ? static_cast<MO_DETAIL*>(os_block_alloc(count * sizeof(MO_DETAIL))) : nullptr;
    if (!list) {
        if (base) {
            // Without a list the base's value strings have no new owner, so they are freed along
            // with the array. In the normal case below only the array is freed, because the copied
            // entries still point to the strings.
            for (std::uint32_t i = 0; i < n; ++i)
                if (base[i].value) os_block_dealloc(base[i].value);
            os_block_dealloc(base);
        }
        return count;
    }
    // Leaves values that are not set as null, such as the duration of a MIDI file.
    std::memset(list, 0, count * sizeof(MO_DETAIL));
    if (base) std::copy(base, base + n, list);
    if (base) os_block_dealloc(base);
    MO_DETAIL* duration = list + n;
    MO_DETAIL* format = list + n + 1;
    duration->label = MO_SOUND_TEXT_DURATION;
    format->label = MO_SOUND_TEXT_FORMAT;
    if (s->kind == MO_SOUND_SEQUENCE) {
        const std::uint32_t ms = s->base.source ? srvtone_seq_source_duration(s->base.source, 1) : 0;
        // Rounds up to whole seconds, so 61001 ms becomes 62 and is shown as 01:02. The 64-bit sum
        // keeps the added 999 from overflowing.
        const std::uint32_t seconds = static_cast<std::uint32_t>((static_cast<std::uint64_t>(ms) + 999) / 1000);
        char text[24];
        std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
        duration->value = Ucs2Copy(text);
        format->value = Ucs2Copy("Velto Ringing Tune");
    } else {
        format->value = Ucs2Copy("MIDI");
    }
    *out = list;
    s->base.detail_count = static_cast<std::uint8_t>(count);
    return count;
}

OocWord ToBase(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&SoundMediaObject_Class, o, id, a1, a2, a3);
}

// Connects each event to its handler. Both draw events share Draw, so the preview picks its icon
// size in the same way, and the pair with the null handler closes the table.
const OocEvent kSoundEvents[] = {
    {MO_ACCEPT_SOURCE, Query},
    {OOC_CONSTRUCT, Construct},
    {OOC_DELETE, Delete},
    {OOC_FINALIZE, Finalise},
    {CL_MESSAGE_IN, MessageIn},
    {MO_DRAW, Draw},
    {MO_DRAW_PREVIEW, Draw},
    {MO_START, Start},
    {MO_STOP, Stop},
    {MO_SET_ATTRIBUTE, ToBase},
    {MO_SET_PROPERTY, ToBase},
    {MO_INPUT, Zero},
    {MO_ADD_CLIENT, Attach},
    {MO_GET_VERBS, Verbs},
    {MO_DO_VERB, DoVerb},
    {MO_GET_DETAILS, Details},
    {0, nullptr},
};

}  // namespace

const OocClass SoundMediaObject_Class = {&SoundMediaObject_Class, &MediaObject_Class, kSoundEvents, 16,
                                         sizeof(SoundMediaObject), "Sound Media Object"};

// Keeps only the pointer, so the definition must remain valid while notes can be shown. Until it
// is set, SendNote writes a trace line and sends nothing.
void mo_sound_note_set(const void* definition) { g_note_definition = definition; }

// Returns the shared buffer itself. Its contents change with the next profile answer, so a caller
// that needs the text for longer must copy it.
const ucs2_char* mo_sound_note_text() { return g_note_text; }
