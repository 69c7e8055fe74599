// The tone server's object: its queue, the resolution of a request against
// the tone type settings, the tone objects' requests and notifications, the
// guard timers, the silence conditions and the common message handling.
#include "srvtone_tunecontrol.h"

#include <cstring>
#include <mutex>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "os_mem.h"
#include "srvtone.h"
#include "srvtone_toneobject.h"
#include "srvtone_tuneplayer.h"

namespace {

using S = SRVTONE_TuneControl;
using Entry = SrvtoneQueueEntry;

constexpr std::uint16_t kToneSourceCategory = 7;
// Stands for no tone chosen; Resolve then takes the main or alternative tone of the type's
// settings.
constexpr std::uint16_t kDefaultCategory = 0xFFFF;
constexpr std::uint32_t kMessageSourceCategory = 5;  // a memory buffer

// ---- Test view: the messages of resource 0x1F that arrived ----

std::mutex g_seen_lock;
// Guarded by g_seen_lock together with the two lists below. They hold copies, because the message
// itself is freed or becomes a source's data, and they grow until
// srvtone_tunecontrol_requests_reset.
std::vector<std::vector<std::uint8_t>> g_seen;
std::vector<std::vector<std::uint8_t>> g_indicated;
std::vector<std::uint32_t> g_seen_ms;

// Bytes and time are added under one lock, so entry i of g_seen and entry i of g_seen_ms belong to
// the same message.
void Seen(std::uint16_t key, const std::uint8_t* m, std::uint32_t n) {
    if ((key >> 8) != SRVTONE_RESOURCE) return;
    const std::uint32_t now = os_hw_time_ms_get();
    std::lock_guard<std::mutex> lock(g_seen_lock);
    g_seen.emplace_back(m, m + n);
    g_seen_ms.push_back(now);
}

// ---- Ports ----

void DefaultReply(S* s, void* to, std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
    if (!to) return;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, b, n);
    if (resource == SRVTONE_RESOURCE) ConnLayer_SendResponse(to, s, m);
    else ConnLayer_SendWithResource(to, s, resource, m);
}
void DefaultIndicate(S* s, const std::uint8_t* b, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, b, n);
    CM_ComMgr_SendInd(s, m);
}
void DefaultToResource(S* s, std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, b, n);
    CM_ComMgr_SendToResource(resource, s, m);
}
std::uint32_t DefaultTimerCreate(S* s, std::uint8_t user) { return CM_Timer_Create(CM_TIMER_ONESHOT, user, s); }
void DefaultTimerStart(std::uint32_t h, std::uint16_t ticks) { CM_Timer_Start(h, ticks); }
void DefaultTimerStop(std::uint32_t h) { CM_Timer_Stop(h); }
void DefaultTimerDelete(std::uint32_t h) { CM_Timer_Delete(h); }
// A reference of our own to the requester, so that a tune can still be reported after its request
// has been handled; DefaultRelease gives it back.
void* DefaultKeep(void* r) { return r ? ooc_as<void>(ooc_send0(r, CL_DUPLICATE)) : nullptr; }
void DefaultRelease(void* r) {
    if (r) ooc_send0(r, CL_RELEASE);
}
std::uint8_t DefaultConstruct(S*) {
    srvtone_catalogue_sequence_check_set(srvtone_seq_duration);
    const std::uint8_t found = srvtone_tonetable_load(false);
    toneserver_tune_source_register();
    return found;
}
void DefaultStart(S* s) {
    const std::uint8_t energy[] = {0, 0x00, 1};
    DefaultToResource(s, SRVTONE_ENERGY_RESOURCE, energy, sizeof energy);
    srvtone_profile_request_send(s);
}
bool DefaultCatalogue(S* s, void* sender, std::uint8_t* payload) {
    return srvtone_catalogue_handle(s, &s->catalogue, sender, payload);
}
void DefaultProfile(std::uint16_t key, const std::uint8_t* payload, std::uint32_t) {
    if (key == 0x3902) srvtone_profile_answer(payload);
    else srvtone_profile_changed(payload);
}
void DefaultFactoryReset(std::uint8_t all) {
    srvtone_tonetable_load(true);
    if (all) srvtone_stored_delete_all();
}

// Filled by position: the order must be that of SrvtoneTuneControlPorts, and two timer functions
// of one type could change places without a compile error.
const SrvtoneTuneControlPorts kDefaultPorts = {
    DefaultReply,      DefaultIndicate,      DefaultToResource,  DefaultTimerCreate, DefaultTimerStart,
    DefaultTimerStop,  DefaultTimerDelete,   DefaultKeep,        DefaultRelease,     srvtone_settings_read,
    srvtone_tone_type, srvtone_seq_source_duration, DefaultConstruct, DefaultStart,  DefaultCatalogue,
    DefaultProfile,    DefaultFactoryReset};
// Never null. construct, start, catalogue, profile, factory_reset and sequence_check are tested
// before use and may be left out; the other ports are called untested, so a replacement table has
// to fill them.
const SrvtoneTuneControlPorts* g_ports = &kDefaultPorts;

const SrvtoneToneObjectMakers kDefaultMakers = {srvtone_toneobject_vrt_create, srvtone_toneobject_midi_create,
                                                srvtone_toneobject_vibra_create};
// A null maker counts as an object that could not be made: Accept then answers with
// SRVTONE_ERR_FORMAT, or plays without the vibra companion.
const SrvtoneToneObjectMakers* g_makers = &kDefaultMakers;

S* g_instance = nullptr;

// ---- Small helpers ----

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
// Requests pass through this before their type is compared or stored, so the queue holds 1 and a
// stop for either type finds the entry.
std::uint8_t TypeAsOne(std::uint8_t t) { return t == SRVTONE_TYPE_AS_ONE ? 1 : t; }
// TunePlay hands out 0x8000 to 0xFFFF, so the handle alone tells a tune from a tone.
bool IsTune(std::uint16_t handle) { return (handle & SRVTONE_TUNE_HANDLE_BIT) != 0; }

void Reply(S* s, void* to, std::initializer_list<std::uint8_t> bytes) {
    g_ports->reply(s, to, SRVTONE_RESOURCE, bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
void Indicate(S* s, std::initializer_list<std::uint8_t> bytes) {
    {
        // Only the copy is made under the lock; the port runs after it, so it may read the
        // indications itself without blocking.
        std::lock_guard<std::mutex> lock(g_seen_lock);
        g_indicated.emplace_back(bytes.begin(), bytes.end());
    }
    g_ports->indicate(s, bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
void VibraAlert(S* s, std::uint8_t on) {
    const std::uint8_t b[] = {0, SRVTONE_ACC_VIBRA_ALERT_REQ, on};
    g_ports->to_resource(s, SRVTONE_ACC_RESOURCE, b, sizeof b);
}
void CallListAsk(S* s) {
    const std::uint8_t b[] = {0, SRVTONE_CALL_STATUS_LIST_REQ};
    g_ports->to_resource(s, SRVTONE_CALL_RESOURCE, b, sizeof b);
}

// The object may notify back before this call returns, and Finish may then have freed the entry.
// Callers that go on with an entry therefore ask PositionOf first. Without an object the answer is
// 0, the same as not taken.
OocWord ToRequest(S* s, void* object, std::uint8_t code, const void* pointer) {
    if (!object) return 0;
    return ooc_send(object, SRVTONE_TO_REQUEST, ooc_ptr(s), code, ooc_ptr(pointer));
}
void ObjectDelete(void* object) {
    if (object) ooc_send0(object, OOC_DELETE);
}
void SourceDelete(CM_Source* source) {
    if (source) ooc_send0(source, OOC_DELETE);
}
// with_source is false once a tone object has taken the source over; otherwise the source goes
// with its block.
void BlockFree(SrvtonePlayBlock* block, bool with_source) {
    if (!block) return;
    if (with_source) SourceDelete(block->source);
    os_block_dealloc(block);
}

// Compares pointers only and reads nothing through e, so it can be asked about an entry already
// freed; -1 means it has left the queue.
int PositionOf(const S* s, const Entry* e) {
    for (unsigned i = 0; i < SRVTONE_QUEUE_PLACES; ++i)
        if (s->queue[i] == e && e) return static_cast<int>(i);
    return -1;
}
// Matches the main object only. What a vibra companion sends finds no entry, and Notify drops it.
Entry* EntryOfObject(const S* s, const void* object) {
    for (Entry* e : s->queue)
        if (e && e->tone_object == object) return e;
    return nullptr;
}

// ---- Events of an entry ----

void ToneEvent(S* s, const Entry* e, std::uint8_t event, std::uint8_t reason) {
    // A tone has no requester on record, so its events go out as indications, while TuneEvent
    // writes to the requester.
    Indicate(s, {0, TONE_EVENT_IND, event, e->tone_type, Hi(e->handle), Lo(e->handle), reason, 0});
}
void TuneEvent(S* s, const Entry* e, std::uint8_t event, std::uint8_t reason, bool with_reason) {
    const std::uint8_t b[] = {e->tid, TUNE_EVENT_NTF, event, e->tone_type, Hi(e->handle), Lo(e->handle), reason, 0};
    g_ports->reply(s, e->requester, SRVTONE_RESOURCE, b, with_reason ? 8 : 7);
}

// ---- Starting, stopping, finishing ----

void StartNext(S* s);

// Gives the guard place back at once; an entry without a guard carries SRVTONE_GUARD_NONE, which
// the range test lets out.
void GuardFree(S* s, Entry* e) {
    if (e->guard >= SRVTONE_QUEUE_PLACES) return;
    g_ports->timer_stop(s->guard_timers[e->guard]);
    s->guard_busy[e->guard] = 0;
    e->guard = SRVTONE_GUARD_NONE;
}

// Removes a finished entry; true when the next waiting entry is to start.
bool Finish(S* s, Entry* e) {
    GuardFree(s, e);
    if (IsTune(e->handle)) {
        TuneEvent(s, e, SRVTONE_EVENT_FINISHED, e->reason, true);
        g_ports->release(e->requester);
        e->requester = nullptr;
        Indicate(s, {0, TUNE_FINISHED_IND, Hi(e->handle), Lo(e->handle), e->tone_type});
    } else {
        ToneEvent(s, e, SRVTONE_EVENT_FINISHED, e->reason);
    }
    // Taken before the entry is freed. A waiting or cancelled entry was not the one sounding, so
    // its end starts nothing.
    const bool next = e->state == SRVTONE_STATE_PLAYING || e->state == SRVTONE_STATE_STOPPING ||
                      e->state == SRVTONE_STATE_PAUSED;
    // Out of the queue first: what the objects do while being stopped and
    // deleted finds the entry gone.
    const int at = PositionOf(s, e);
    if (at >= 0) {
        // Later entries close up, since the queue has no gaps and StartNext stops at the first
        // empty place.
        for (unsigned i = static_cast<unsigned>(at); i + 1 < SRVTONE_QUEUE_PLACES; ++i) s->queue[i] = s->queue[i + 1];
        s->queue[SRVTONE_QUEUE_PLACES - 1] = nullptr;
    }
    s->removed = 1;
    // The companion gets a stop before the delete, so the vibra is switched off; it may outlive
    // the entry until its answers are in.
    if (void* v = e->vibra) {
        e->vibra = nullptr;
        ToRequest(s, v, TO_STOP_REQ, nullptr);
        ObjectDelete(v);
    }
    if (e->acc_vibra) VibraAlert(s, 0);
    void* object = e->tone_object;
    e->tone_object = nullptr;
    ObjectDelete(object);
    // Still there only when the entry was never started; StartEntry hands the block on and clears
    // it.
    BlockFree(e->block, true);
    os_block_dealloc(e);
    return next;
}

// Stop (TO_STOP_REQ) or pause (TO_PAUSE_REQ) one entry.
void StopOrPause(S* s, Entry* e, std::uint8_t code) {
    // Only a sounding entry can be paused; a waiting one simply keeps waiting.
    if (code == TO_PAUSE_REQ && e->state != SRVTONE_STATE_PLAYING) return;
    // Both codes mark a playing entry as stopping. After a pause the paused notification sets it
    // back to waiting, so StartNext resumes it later; after a stop the finish removes it. A
    // waiting entry becomes cancelled, which StartNext passes over.
    if (e->state == SRVTONE_STATE_WAITING) e->state = SRVTONE_STATE_CANCELLED;
    else if (e->state == SRVTONE_STATE_PLAYING) e->state = SRVTONE_STATE_STOPPING;
    if (e->acc_vibra) VibraAlert(s, 0);
    ToRequest(s, e->vibra, code, nullptr);
    if (PositionOf(s, e) < 0) return;
    ToRequest(s, e->tone_object, code, nullptr);
    // An object that reported at once has left the queue. A stop sent again
    // takes another guard; the one before runs out and is freed.
    if (code != TO_STOP_REQ || PositionOf(s, e) < 0) return;
    // The guard ends the entry if the object does not report its finish within
    // SRVTONE_GUARD_TICKS; Timer does that. With every guard busy the stop goes without one.
    for (unsigned g = 0; g < SRVTONE_QUEUE_PLACES; ++g) {
        if (s->guard_busy[g]) continue;
        s->guard_busy[g] = 1;
        e->guard = static_cast<std::uint8_t>(g);
        g_ports->timer_start(s->guard_timers[g], SRVTONE_GUARD_TICKS);
        return;
    }
}

void StopWithReason(S* s, Entry* e, std::uint8_t reason) {
    // Set first: an object that reports at once has Finish send this reason from inside the call.
    e->reason = reason;
    StopOrPause(s, e, TO_STOP_REQ);
}

void StartEntry(S* s, Entry* e) {
    if (e->acc_vibra) VibraAlert(s, 1);
    // No block means the entry was started before and paused since, so its objects are resumed.
    if (!e->block) {
        e->state = SRVTONE_STATE_PLAYING;
        ToRequest(s, e->vibra, TO_RESUME_REQ, nullptr);
        if (PositionOf(s, e) >= 0) ToRequest(s, e->tone_object, TO_RESUME_REQ, nullptr);
        return;
    }
    SrvtonePlayBlock* block = e->block;
    // Cleared to mark the entry as started: SilenceApply then updates it, and a later StartEntry
    // resumes it.
    e->block = nullptr;
    // The silence conditions in force are built into the block here; SilenceApply leaves out
    // entries that have not started. During a call the volume becomes 1, except with routing 1,
    // and any condition turns the vibra off.
    if ((s->silence & SRVTONE_SILENCE_CALL) && e->routing != 1) block->volume = 1;
    if (s->silence) block->vibra = 0;
    // Before the requests, as a finish reported from inside them starts the next entry only for an
    // active state.
    e->state = SRVTONE_STATE_PLAYING;
    // The note sequence and MIDI objects take the source over; a vibra
    // object (and a vibra companion) only reads the block.
    bool taken = e->kind != SRVTONE_KIND_VIBRA;
    ToRequest(s, e->vibra, TO_PLAY_REQ, block);
    if (PositionOf(s, e) >= 0) ToRequest(s, e->tone_object, TO_PLAY_REQ, block);
    else taken = false;
    // With the entry gone before its object was asked, taken is false and the source is freed
    // here.
    BlockFree(block, !taken);
}

// Starts the first waiting entry in queue order, and just that one; entries in other states are
// passed over.
void StartNext(S* s) {
    for (Entry* e : s->queue) {
        if (!e) return;
        if (e->state == SRVTONE_STATE_WAITING) {
            StartEntry(s, e);
            return;
        }
    }
}

Entry* FirstOfType(const S* s, std::uint8_t type) {
    for (Entry* e : s->queue)
        if (e && e->tone_type == type) return e;
    return nullptr;
}

void* MakeVibra() { return g_makers->vibra ? g_makers->vibra() : nullptr; }

// ---- Notifications of the tone objects ----

void Notify(S* s, void* object, std::uint8_t code, std::uint8_t flag, Entry* guard_entry) {
    Entry* e = guard_entry ? guard_entry : EntryOfObject(s, object);
    if (!e) return;
    bool next = false;
    switch (code) {
    case TO_STARTED_NTF:
        if (flag == 1) {
            if (IsTune(e->handle)) TuneEvent(s, e, SRVTONE_EVENT_STARTED, 0, true);
            else ToneEvent(s, e, SRVTONE_EVENT_STARTED, 0);
            break;
        }
        e->reason = SRVTONE_REASON_NOT_STARTED;
        next = Finish(s, e);
        break;
    case TO_FINISHED_NTF: next = Finish(s, e); break;
    case TO_PAUSED_NTF:
        // A pause made by Pause has set the paused state already and gets its own response, so it
        // is not announced here and does not start another entry.
        if (IsTune(e->handle) && e->state != SRVTONE_STATE_PAUSED) TuneEvent(s, e, SRVTONE_EVENT_PAUSED, 0, false);
        if (e->state == SRVTONE_STATE_PLAYING || e->state == SRVTONE_STATE_STOPPING) next = true;
        if (e->state != SRVTONE_STATE_PAUSED) e->state = SRVTONE_STATE_WAITING;
        break;
    case TO_RESUMED_NTF:
        if (!IsTune(e->handle)) break;
        // A pause id means the requester asked for the resume and gets its answer from Resume;
        // only a resume by StartNext is announced.
        if (e->pause_id) e->pause_id = 0;
        else TuneEvent(s, e, SRVTONE_EVENT_RESUMED, 0, false);
        break;
    case TO_VIBRA_NTF: {
        if (flag == 0) {
            // The data switches the vibra itself; SilenceApply will then not add a companion.
            e->vibra_by_data = 1;
            break;
        }
        if (e->tone_type == 12 && s->override_vibra != 1) break;
        // No second companion is added here while an entry in the queue has one.
        for (const Entry* q : s->queue)
            if (q && q->vibra) return;
        e->vibra = MakeVibra();
        if (!e->vibra) break;
        // A block on the stack will do, since the vibra object only reads it during the call.
        SrvtonePlayBlock block{};
        block.vibra = 1;
        ToRequest(s, e->vibra, TO_PLAY_REQ, &block);
        break;
    }
    default: break;
    }
    if (next) StartNext(s);
}

// ---- Silence conditions ----

void SilenceApply(S* s, std::uint8_t o, std::uint8_t n) {
    if (o == n) return;
    // Requests below can remove entries, so the loop runs over a copy, and PositionOf checks each
    // pointer before it is read.
    Entry* snapshot[SRVTONE_QUEUE_PLACES];
    std::memcpy(snapshot, s->queue, sizeof snapshot);
    for (Entry* e : snapshot) {
        if (!e || PositionOf(s, e) < 0 || e->block) continue;
        // 0xFF leaves a value alone. When a call starts with no condition before it, ceiling
        // becomes 1 and vibra 0; when the call was the only condition and ends, volume goes back
        // to the entry's own, 7 say, and vibra to 1.
        SrvtoneToUpdate u{0xFF, 0xFF, 0xFF};
        if (e->routing != 1) {
            if ((n & SRVTONE_SILENCE_CALL) && o == 0) u.ceiling = 1;
            if (n == 0 && (o & SRVTONE_SILENCE_CALL)) u.volume = e->volume;
        }
        if (e->flags & SRVTONE_FLAG_VIBRA) {
            if (n != 0 && o == 0) u.vibra = 0;
            if (n == 0 && o != 0) u.vibra = 1;
        }
        if (u.volume == 0xFF && u.ceiling == 0xFF && u.vibra == 0xFF) continue;
        // When the vibra returns to a MIDI entry without a companion, one is made; the update
        // below, with vibra 1, starts its pattern without a play request.
        if (u.vibra == 1 && e->kind == SRVTONE_KIND_MIDI && !e->vibra && !e->vibra_by_data &&
            (e->tone_type != 12 || s->override_vibra == 1))
            e->vibra = MakeVibra();
        ToRequest(s, e->vibra, TO_UPDATE_REQ, &u);
        if (PositionOf(s, e) < 0) continue;
        if (!(e->kind == SRVTONE_KIND_MIDI && u.volume == 0xFF)) ToRequest(s, e->tone_object, TO_UPDATE_REQ, &u);
    }
}

void SilenceSet(S* s, std::uint8_t bit, bool on) {
    const std::uint8_t o = s->silence;
    // Stored before it is applied, so an entry started from inside SilenceApply already reads the
    // new conditions.
    s->silence = static_cast<std::uint8_t>(on ? o | bit : o & ~bit);
    SilenceApply(s, o, s->silence);
}

// ---- Accepting a play request ----

struct Play {
    void* sender;
    bool tune;
    std::uint8_t tid;
    std::uint16_t handle;
    CM_SourceId id;
    CM_Source* source;  // made while resolving, or the message's own
    std::uint8_t type, repeat, volume, priority, note, format, keep;
    std::uint16_t flags;
    std::int8_t transposition;
    std::uint8_t option, routing;
};

void PlayFail(S* s, const Play& p, std::uint8_t status) {
    Reply(s, p.sender, {p.tid, p.tune ? TUNE_PLAY_FAIL_RESP : TONE_PLAY_FAIL_RESP, status});
}

bool SourceHasData(CM_Source* source) {
    std::uint8_t b;
    return source && CM_Source_Peek(source, &b, 1) == 1;
}

CM_Source* SourceMake(const CM_SourceId& id) {
    if (id.category >= CM_SOURCE_LAST) {
        SimTraceWritef("tone server: no source of category %u", static_cast<unsigned>(id.category));
        return nullptr;
    }
    return CM_Source_Create(&id);
}

// The first fragment's bytes (not consumed).
const std::uint8_t* FirstFragment(CM_Source* source, std::uint32_t* length) {
    *length = 0;
    CM_Fragment* f = CM_Source_PeekFragment(source);
    if (!f || f->read >= f->length) return nullptr;
    *length = f->length - f->read;
    return f->data + f->offset + f->read;
}

std::uint8_t FormatDetect(CM_Source* source, std::uint8_t keep) {
    // The sequence check goes first; only data it turns down is compared with the RMF and MIDI
    // headers.
    if (g_ports->sequence_check && g_ports->sequence_check(source, keep == 0 ? 1 : 0) != 0)
        return SRVTONE_FORMAT_SEQUENCE;
    std::uint32_t n = 0;
    const std::uint8_t* d = FirstFragment(source, &n);
    if (!d) return SRVTONE_FORMAT_UNKNOWN;
    if (n >= 4 && std::memcmp(d, "IREZ", 4) == 0) return SRVTONE_FORMAT_RMF;
    static const std::uint8_t kMthd[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0};
    // A MIDI header has MThd, a length of 6 and then the format in two bytes. kMthd covers the
    // high byte of the format, so d[9] is its low byte: 0 and 1 are known here, and format 2 ends
    // as unknown. Ten bytes are needed to read it.
    if (n >= 10 && std::memcmp(d, kMthd, sizeof kMthd) == 0) {
        if (d[9] == 0) return SRVTONE_FORMAT_MIDI0;
        if (d[9] == 1) return SRVTONE_FORMAT_MIDI1;
    }
    return SRVTONE_FORMAT_UNKNOWN;
}

// Resolution against the tone type settings; 0 or the failure status.
std::uint8_t Resolve(S* s, Play& p) {
    if (p.type == SRVTONE_TYPE_OWN) {
        // The type is looked up from the tone number, so this works only for a numbered tone.
        if (p.id.category != kToneSourceCategory) return SRVTONE_ERR_NO_TONE;
        p.type = g_ports->tone_type(static_cast<std::uint16_t>(p.id.number));
        if (p.type == 0) return SRVTONE_ERR_NO_TONE;
    }
    p.type = TypeAsOne(p.type);
    // During a call types 9, 10 and 11 are not played as asked, nor is type 3 when the two call
    // counts differ: type 8 with tone 16, played once, takes their place.
    if (s->active_calls != 0) {
        const bool replaced = p.type == 10 || p.type == 9 || p.type == 11 ||
                              (p.type == 3 && s->voice_calls != s->active_calls);
        if (replaced) {
            p.type = 8;
            SourceDelete(p.source);
            p.source = nullptr;
            p.id = {16, kToneSourceCategory};
            p.repeat = 1;
        }
    }
    SrvtoneTypeSettings t{}, g{};
    if (!g_ports->settings_read(p.type, &t) || !g_ports->settings_read(SRVTONE_GLOBAL_TYPE, &g))
        return SRVTONE_ERR_PARAMETER;
    // The main tone is tried by opening it. If it has no data, only the id of the alternative is
    // set and Accept opens it.
    if (p.id.category == kDefaultCategory) {
        p.source = SourceMake({t.main_number, t.main_category});
        if (!SourceHasData(p.source)) {
            SourceDelete(p.source);
            p.source = nullptr;
            p.id = {t.alt_number, t.alt_category};
        } else {
            // The later tests on the tone number need the number actually chosen.
            p.id = p.source->id;
        }
    }
    // The high nibble of each flag byte says which bits of its low nibble count. Type flags 0x0001
    // with global 0x0010 give mask 0x0001 and clear the bit; request flags 0x0011 then set it
    // again, and the result is 0xF0F1. So the request wins over the global settings, and these
    // over the type.
    const std::uint16_t m = static_cast<std::uint16_t>((g.flags & 0xF0F0) >> 4);
    std::uint16_t f = static_cast<std::uint16_t>((t.flags & ~m) | (g.flags & m));
    const std::uint16_t mr = static_cast<std::uint16_t>((p.flags & 0xF0F0) >> 4);
    f = static_cast<std::uint16_t>((f & ~mr) | (p.flags & mr) | 0xF0F0);
    if ((p.id.category == kToneSourceCategory && p.id.number == 42) || p.id.number == 39) f |= SRVTONE_FLAG_RISING;
    p.flags = f;
    if (f & SRVTONE_FLAG_BEEP) p.repeat = 1;
    else if (p.repeat == 0) p.repeat = t.repeat;
    if (f & SRVTONE_FLAG_SILENT) p.volume = 0;
    else if (p.volume == SRVTONE_VOLUME_DEFAULT) p.volume = t.volume;
    else if (p.volume > SRVTONE_VOLUME_MAX) p.volume = SRVTONE_VOLUME_MAX;
    // After the silent flag and the limit, so for type 12 the override decides alone; 0xFF means
    // none is set.
    if (p.type == 12 && s->override_volume != 0xFF) p.volume = s->override_volume;
    // A smaller number ranks higher; with neither request nor type giving one, 0xFF ranks lowest.
    if (p.priority == 0) p.priority = t.priority == 0 ? 0xFF : t.priority;
    // Added as int and then limited, so 100 and 50 give 127 and do not wrap to a negative value.
    int tr = p.transposition + t.transposition;
    p.transposition = static_cast<std::int8_t>(tr < -128 ? -128 : tr > 127 ? 127 : tr);
    p.option = t.option;
    p.routing = t.routing;
    // A beep replaces whatever tone was chosen, so a source already opened is dropped; Accept
    // opens tone 72 or 73. Type 28 with tone 65 keeps its own.
    if ((f & SRVTONE_FLAG_BEEP) && !(p.type == 28 && p.id.category == kToneSourceCategory && p.id.number == 65)) {
        SourceDelete(p.source);
        p.source = nullptr;
        p.id = {p.type == 1 ? 72u : 73u, kToneSourceCategory};
    }
    // Last, so that these values replace the flags and settings merged above.
    if (p.type == 8 && p.id.number == 63) {
        p.flags = 0xF4F0;
        p.option = 0xFF;
        p.routing = 0x80;
    }
    return 0;
}

// The common steps after the resolution. Every failure releases what was
// made and answers with its status.
void Accept(S* s, Play& p) {
    // block and object stay null until made, and p.source, block and object are cleared when the
    // entry takes them, so fail frees just what this function still owns.
    SrvtonePlayBlock* block = nullptr;
    void* object = nullptr;
    auto fail = [&](std::uint8_t status) {
        SourceDelete(p.source);
        p.source = nullptr;
        if (block) os_block_dealloc(block);
        ObjectDelete(object);
        PlayFail(s, p, status);
    };
    if (const std::uint8_t status = Resolve(s, p)) return fail(status);
    const std::uint8_t prio = p.priority;
    unsigned k = 0;
    // A front entry of higher rank, priority 2 against 5 say, refuses the request. Types 24 and 25
    // at the front let it in at place 1 unless the entry there ranks higher too. An equal rank
    // goes to place 0.
    if (s->queue[0] && s->queue[0]->priority < prio) {
        if ((s->queue[0]->tone_type == 24 || s->queue[0]->tone_type == 25) &&
            (!s->queue[1] || s->queue[1]->priority >= prio))
            k = 1;
        else
            return fail(SRVTONE_ERR_REFUSED);
    }
    if (!p.source) p.source = SourceMake(p.id);
    std::uint8_t first = 0;
    if (!p.source || CM_Source_Peek(p.source, &first, 1) != 1) return fail(SRVTONE_ERR_NO_TONE);
    // Nothing to hear or feel: volume 0 and no vibra flag. A sequence starting with 12 is still
    // let through while the call counts differ.
    if (!(p.volume > 0 || (p.flags & SRVTONE_FLAG_VIBRA) || (first == 12 && s->voice_calls != s->active_calls))) {
        if (p.type == 24)
            if (Entry* e = FirstOfType(s, 24)) StopWithReason(s, e, SRVTONE_REASON_DISPLACED);
        return fail(SRVTONE_ERR_NOTHING);
    }
    block = static_cast<SrvtonePlayBlock*>(os_block_alloc(sizeof(SrvtonePlayBlock)));
    if (!block) return fail(SRVTONE_ERR_MEMORY);
    *block = SrvtonePlayBlock{};
    block->source = p.source;
    block->repeat = p.repeat;
    block->volume = p.volume;
    block->rising = (p.flags & SRVTONE_FLAG_RISING) ? 1 : 0;
    block->transposition = p.transposition;
    block->tone_type = p.type;
    block->format = p.format;
    block->option = p.option;
    block->routing = p.routing;
    block->note_value = p.note;
    block->vibra = (p.flags & SRVTONE_FLAG_VIBRA) ? 1 : 0;
    // Refusals by pairs of types, then an offer to each entry of the same priority to take the
    // data itself. When an entry leaves during the offer, i steps back; at 0 the unsigned value
    // wraps and ++i brings it to 0 again.
    for (unsigned i = 0; i < SRVTONE_QUEUE_PLACES; ++i) {
        Entry* e = s->queue[i];
        if (!e) break;
        // Read now, since e may be freed by the request below.
        const std::uint8_t type = e->tone_type;
        if ((e->tone_type == 12 || e->tone_type == 1) && (p.type == 25 || (p.type == 11 && p.volume == 0)))
            return fail(SRVTONE_ERR_REFUSED);
        if ((e->tone_type == 25 || e->tone_type == 8) && p.type == 25) return fail(SRVTONE_ERR_REFUSED);
        if (e->tone_type == 28 && e->tone_id == 65 && p.type == 8) return fail(SRVTONE_ERR_REFUSED);
        if (e->priority != prio) continue;
        if (ToRequest(s, e->tone_object, TO_ADD_BUFFER_REQ, block) == 1) {
            // The playing object took the request: it copied what it plays.
            BlockFree(block, true);
            p.source = nullptr;
            Reply(s, p.sender, {p.tid, p.tune ? TUNE_PLAY_RESP : TONE_PLAY_RESP, Hi(p.handle), Lo(p.handle), p.type});
            return;
        }
        // The counts are equal without any call as well, 0 and 0.
        if (s->voice_calls == s->active_calls && ((p.type == 25 && type == 25) || (p.type == 24 && type == 24)))
            return fail(SRVTONE_ERR_REFUSED);
        // An object that finished while it was asked has left the queue:
        // the entry after it now stands at this position.
        if (s->queue[i] != e) --i;
    }
    if (first == 12 && p.note == SRVTONE_NOTE_CONTINUE) {
        if (Entry* e = FirstOfType(s, 24)) StopWithReason(s, e, SRVTONE_REASON_DISPLACED);
        return fail(SRVTONE_ERR_NOT_CONTINUED);
    }
    // keep 0 has the format found from the data; otherwise the request's own format is used unless
    // it is unknown.
    if (p.keep == 0 || p.format == SRVTONE_FORMAT_UNKNOWN) p.format = FormatDetect(p.source, p.keep);
    block->format = p.format;
    const bool midi = p.format == SRVTONE_FORMAT_MIDI0 || p.format == SRVTONE_FORMAT_MIDI1 ||
                      p.format == SRVTONE_FORMAT_RMF;
    if ((midi || p.format == SRVTONE_FORMAT_UNKNOWN) && (s->active_calls > 0 || s->voice_calls > 0))
        return fail(SRVTONE_ERR_CALL);
    if (p.type == 12 && s->active_calls > 0 && p.format != 9) return fail(SRVTONE_ERR_CALL);
    if (p.type == 7 && s->call_setup == 1) {
        // Two steps lower while a call is set up, not below 0: 5 becomes 3 and 1 becomes 0. Block
        // and entry both need the new value.
        p.volume = p.volume >= 2 ? static_cast<std::uint8_t>(p.volume - 2) : 0;
        block->volume = p.volume;
    }
    // The format picks the object: sequence data the note object, MIDI or RMF the MIDI object, or
    // only the vibra object when the volume is 0. Other formats leave object null and are refused
    // below.
    std::uint8_t kind = 0;
    if (p.format == SRVTONE_FORMAT_SEQUENCE) {
        kind = SRVTONE_KIND_SEQUENCE;
        object = g_makers->vrt ? g_makers->vrt() : nullptr;
    } else if (midi && p.volume > 0) {
        kind = SRVTONE_KIND_MIDI;
        object = g_makers->midi ? g_makers->midi() : nullptr;
    } else if (midi) {
        kind = SRVTONE_KIND_VIBRA;
        object = MakeVibra();
    }
    if (midi && p.volume == 0) {
        // The vibra is the main object here, so it has to do the reporting itself. Type 1 repeats
        // without end, other types stop after the six pulses.
        block->repeat = p.type == 1 ? SRVTONE_REPEAT_ENDLESS : SRVTONE_REPEAT_SMS_SILENT;
        block->report_vibra = 1;
    }
    if (!object) return fail(SRVTONE_ERR_FORMAT);
    if (s->queue[k]) {
        // The last place must be free before the shift, which would otherwise lose its entry.
        if (s->queue[SRVTONE_QUEUE_PLACES - 1]) return fail(SRVTONE_ERR_QUEUE_FULL);
        for (unsigned i = SRVTONE_QUEUE_PLACES - 1; i > k; --i) s->queue[i] = s->queue[i - 1];
    } else {
        // Positions are filled from 0 without gaps.
        while (k > 0 && !s->queue[k - 1]) --k;
    }
    auto* e = static_cast<Entry*>(os_block_alloc(sizeof(Entry)));
    if (!e) {
        // Undoes the shift: place k still holds the entry that was also copied to k + 1.
        for (unsigned i = k; i + 1 < SRVTONE_QUEUE_PLACES; ++i) s->queue[i] = s->queue[i + 1];
        s->queue[SRVTONE_QUEUE_PLACES - 1] = nullptr;
        return fail(SRVTONE_ERR_MEMORY);
    }
    *e = Entry{};
    e->tone_object = object;
    e->kind = kind;
    e->requester_device = s->requester_device;
    e->requester_object = s->requester_object;
    if (p.tune) {
        e->requester = g_ports->keep(p.sender);
        e->tid = p.tid;
    }
    e->handle = p.handle;
    e->priority = prio;
    e->tone_type = p.type;
    e->volume = p.volume;
    e->routing = p.routing;
    e->flags = p.flags;
    e->guard = SRVTONE_GUARD_NONE;
    e->tone_id = p.id.number;
    e->block = block;
    e->reason = SRVTONE_REASON_ENDED;
    e->state = SRVTONE_STATE_WAITING;
    // In the queue before the object is asked, since its notifications are matched to an entry
    // there.
    s->queue[k] = e;
    // From here on the entry owns the block, the source and the object.
    block = nullptr;
    object = nullptr;
    p.source = nullptr;
    if (e->flags & SRVTONE_FLAG_VIBRA) {
        e->acc_vibra = 1;
        // A companion is added only if the object answers that its data does not drive the vibra.
        // The answer may come with a notification, so the entry must still be queued and still
        // have no companion.
        if (!(e->tone_type == 12 && s->override_vibra != 1) &&
            ToRequest(s, e->tone_object, TO_DATA_VIBRA_REQ, e->block->source) == 0 && PositionOf(s, e) >= 0 &&
            !e->vibra)
            e->vibra = MakeVibra();
    }
    bool start = k == 0;
    // From the back, so that an entry leaving at once only moves places already handled. A
    // sounding or stopping entry holds the start back: its finish or pause notification calls
    // StartNext, which then finds the new entry in front.
    for (unsigned i = SRVTONE_QUEUE_PLACES - 1; i > k; --i) {
        Entry* d = s->queue[i];
        if (!d) continue;
        if (d->state == SRVTONE_STATE_STOPPING) {
            start = false;
            continue;
        }
        if (d->state == SRVTONE_STATE_CANCELLED) continue;
        // Set before the stop below, whose notification may already start the new entry; a second
        // StartNext could start the one after it.
        if (d->state == SRVTONE_STATE_PLAYING) start = false;
        // With SRVTONE_FLAG_PAUSE_DISPLACED on the entry at place 1, places 1 and 2 are paused
        // instead of stopped and can go on later.
        if ((i == 1 || i == 2) && s->queue[1] && (s->queue[1]->flags & SRVTONE_FLAG_PAUSE_DISPLACED))
            StopOrPause(s, d, TO_PAUSE_REQ);
        else
            StopWithReason(s, d, SRVTONE_REASON_DISPLACED);
    }
    if (start) StartNext(s);
    // Built from p, as the entry may be gone by now.
    Reply(s, p.sender, {p.tid, p.tune ? TUNE_PLAY_RESP : TONE_PLAY_RESP, Hi(p.handle), Lo(p.handle), p.type});
}

void RequesterTake(S* s, std::uint8_t* msg) {
    const std::uint8_t* h = reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(msg));
    s->requester_device = zn_sdev(h);
    s->requester_object = h[offsetof(KMF_HEADER, sender_obj)];
}

// TonePlayReq; true when the message became the data of the request's source.
bool TonePlay(S* s, void* sender, std::uint8_t* m, std::uint32_t n) {
    Play p{};
    p.sender = sender;
    p.tid = n > 0 ? m[0] : 0;
    if (n < 16) {
        PlayFail(s, p, SRVTONE_ERR_PARAMETER);
        return false;
    }
    RequesterTake(s, m);
    const std::uint16_t tone = Get16(m + 2);
    bool kept = false;
    if (tone == SRVTONE_TONE_DATA_A || tone == SRVTONE_TONE_DATA_B) {
        if (m[4] == 0 || m[4] == SRVTONE_GLOBAL_TYPE) {
            PlayFail(s, p, SRVTONE_ERR_SEQUENCE_TYPE);
            return false;
        }
        TonePlayReq r{};
        ToneSubBlock sb{};
        if (!srvtone_kmf_tone_play_req_unpack(m, &r, &sb) || r.sub_block_count != 1 || !r.SubBlock) {
            PlayFail(s, p, SRVTONE_ERR_PARAMETER);
            return false;
        }
        const CM_SourceId id = {tone, kMessageSourceCategory};
        p.source = CM_Source_New(nullptr, 0, &id);
        if (!p.source) {
            PlayFail(s, p, SRVTONE_ERR_MEMORY);
            return false;
        }
        // The message becomes the source's data from offset 22 on and belongs to the fragment from
        // here. kept therefore stays true even when Accept refuses the request and deletes the
        // source.
        CM_Source_Write(p.source, CM_Fragment_FromMessage(m, 22, sb.length));
        CM_Source_SetLength(p.source, sb.length);
        CM_Source_EndOfData(p.source);
        kept = true;
        p.id = id;
    } else if (tone == SRVTONE_TONE_DEFAULT) {
        p.id = {0xFFFFFFFFu, kDefaultCategory};
    } else {
        p.id = {tone, kToneSourceCategory};
    }
    // For a tone the handle is its number, so a stop by handle reaches every entry of that tone
    // that also fits the type asked for.
    p.handle = tone;
    p.type = m[4];
    p.repeat = m[5];
    p.flags = Get16(m + 6);
    p.volume = m[8];
    p.priority = m[9];
    p.transposition = static_cast<std::int8_t>(m[10]);
    p.note = m[11];
    Accept(s, p);
    return kept;
}

void TunePlay(S* s, void* sender, std::uint8_t* m, std::uint32_t n) {
    Play p{};
    p.sender = sender;
    p.tune = true;
    p.tid = n > 0 ? m[0] : 0;
    if (n < 20) return PlayFail(s, p, SRVTONE_ERR_PARAMETER);
    // Counts from 0x8001 to 0xFFFF and then goes on at 0x8000, so the tune bit stays set. A number
    // is used up even if the request then fails in Accept.
    s->last_tune_handle = s->last_tune_handle == 0xFFFF ? 0x8000 : static_cast<std::uint16_t>(s->last_tune_handle + 1);
    p.handle = s->last_tune_handle;
    // Multi-byte fields have the high byte first: bytes 0, 0, 1, 2 give 258.
    p.id = {static_cast<std::uint32_t>(m[4] << 24 | m[5] << 16 | m[6] << 8 | m[7]), Get16(m + 2)};
    RequesterTake(s, m);
    p.format = m[8];
    p.keep = m[9];
    p.type = m[10];
    p.repeat = m[11];
    p.flags = Get16(m + 12);
    p.volume = m[14];
    p.priority = m[15];
    p.transposition = static_cast<std::int8_t>(m[16]);
    Accept(s, p);
}

// ---- The other requests of resource 0x1F ----

void Stop(S* s, void* sender, const std::uint8_t* m, std::uint32_t n, bool tune_request) {
    const std::uint8_t tid = n > 0 ? m[0] : 0;
    if (n < 8) return Reply(s, sender, {tid, tune_request ? TUNE_STOP_RESP : TONE_STOP_RESP, SRVTONE_ERR_PARAMETER});
    const std::uint16_t handle = Get16(m + 2);
    // The answer follows the handle, not the request: a tone stop with a tune handle is answered
    // as a tune stop.
    const std::uint8_t answer = IsTune(handle) ? TUNE_STOP_RESP : TONE_STOP_RESP;
    if (tune_request && !IsTune(handle)) return Reply(s, sender, {tid, TUNE_STOP_RESP, SRVTONE_ERR_NO_TONE});
    const std::uint8_t type = TypeAsOne(m[4]);
    // Entries already told to stop. They can stay in the queue until their object reports, and
    // without the list the loop would stop them again. Only the addresses are compared.
    Entry* done[SRVTONE_QUEUE_PLACES * 2] = {};
    unsigned count = 0;
    bool stopped = false;
    // i moves on only when the entry still stands there. Handle 0 and type 0 match everything, and
    // an entry started because the one before it left is stopped as well if it matches.
    for (unsigned i = 0; i < SRVTONE_QUEUE_PLACES && s->queue[i];) {
        Entry* e = s->queue[i];
        bool seen = false;
        for (unsigned d = 0; d < count; ++d) seen = seen || done[d] == e;
        if (seen || !((handle == 0 || e->handle == handle) && (type == 0 || e->tone_type == type))) {
            ++i;
            continue;
        }
        if (count < SRVTONE_QUEUE_PLACES * 2) done[count++] = e;
        stopped = true;
        StopWithReason(s, e, SRVTONE_REASON_STOPPED);
        // An entry that left the queue at once: what moved forward is next.
        if (s->queue[i] == e) ++i;
    }
    Reply(s, sender, {tid, answer, stopped ? SRVTONE_OK : SRVTONE_ERR_NO_MATCH});
}

void Volume(S* s, void* sender, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = n > 0 ? m[0] : 0;
    if (n < 8) return Reply(s, sender, {tid, TONE_VOLUME_RESP, SRVTONE_ERR_PARAMETER});
    const std::uint16_t handle = Get16(m + 2);
    const std::uint8_t type = TypeAsOne(m[4]);
    std::uint8_t volume = m[5];
    if (volume == SRVTONE_VOLUME_DEFAULT) {
        SrvtoneTypeSettings t{};
        if (!g_ports->settings_read(type, &t)) return Reply(s, sender, {tid, TONE_VOLUME_RESP, SRVTONE_ERR_PARAMETER});
        volume = t.volume;
    }
    if (volume > SRVTONE_VOLUME_MAX) return Reply(s, sender, {tid, TONE_VOLUME_RESP, SRVTONE_ERR_PARAMETER});
    bool matched = false;
    Entry* snapshot[SRVTONE_QUEUE_PLACES];
    std::memcpy(snapshot, s->queue, sizeof snapshot);
    for (Entry* e : snapshot) {
        if (!e) break;
        if (PositionOf(s, e) < 0) continue;
        if (!((handle == 0 || e->handle == handle) && (type == 0 || e->tone_type == type))) continue;
        matched = true;
        // Kept in the entry so that the end of a call brings back this volume and not the old one.
        e->volume = volume;
        const SrvtoneToUpdate u{volume, 0xFF, 0xFF};
        ToRequest(s, e->tone_object, TO_UPDATE_REQ, &u);
    }
    Reply(s, sender, {tid, TONE_VOLUME_RESP, matched ? SRVTONE_OK : SRVTONE_ERR_NO_MATCH});
}

void Pause(S* s, void* sender, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = n > 0 ? m[0] : 0;
    if (n < 5) return Reply(s, sender, {tid, TUNE_PAUSE_RESP, 0, SRVTONE_ERR_PARAMETER});
    const std::uint16_t handle = Get16(m + 2);
    if (!IsTune(handle)) return Reply(s, sender, {tid, TUNE_PAUSE_RESP, 0, SRVTONE_ERR_NO_TONE});
    const std::uint8_t type = TypeAsOne(m[4]);
    for (Entry* e : s->queue) {
        if (!e) break;
        if (e->handle != handle || (type != 0 && e->tone_type != type) || e->pause_id != 0) continue;
        // Runs from 1 to 255 and skips 0, which means not paused.
        s->last_pause_id = s->last_pause_id == 255 ? 1 : static_cast<std::uint8_t>(s->last_pause_id + 1);
        const std::uint8_t id = s->last_pause_id;
        e->pause_id = id;
        // In state 4 before the object hears of it: its paused notification,
        // at once or later, neither announces the pause nor lets the entry
        // be started again as the first waiting one.
        const bool playing = e->state == SRVTONE_STATE_PLAYING;
        e->state = SRVTONE_STATE_PAUSED;
        if (playing) {
            if (e->acc_vibra) VibraAlert(s, 0);
            ToRequest(s, e->vibra, TO_PAUSE_REQ, nullptr);
            if (PositionOf(s, e) >= 0) ToRequest(s, e->tone_object, TO_PAUSE_REQ, nullptr);
        }
        return Reply(s, sender, {tid, TUNE_PAUSE_RESP, id, SRVTONE_OK});
    }
    Reply(s, sender, {tid, TUNE_PAUSE_RESP, 0, SRVTONE_ERR_NO_MATCH});
}

void Resume(S* s, void* sender, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = n > 0 ? m[0] : 0;
    if (n < 3) return Reply(s, sender, {tid, TUNE_RESUME_RESP, SRVTONE_ERR_PARAMETER});
    Entry* e = nullptr;
    for (Entry* q : s->queue)
        if (q && q->pause_id != 0 && q->pause_id == m[2]) e = e ? e : q;
    if (!e) return Reply(s, sender, {tid, TUNE_RESUME_RESP, SRVTONE_ERR_PAUSE_ID});
    if (s->active_calls > 0) return Reply(s, sender, {tid, TUNE_RESUME_RESP, SRVTONE_ERR_CALL});
    if (s->queue[0] && s->queue[0]->priority < e->priority)
        return Reply(s, sender, {tid, TUNE_RESUME_RESP, SRVTONE_ERR_REFUSED});
    if (e->acc_vibra) VibraAlert(s, 1);
    // pause_id stays set until the object reports the resume; Notify then clears it and sends no
    // event.
    e->state = SRVTONE_STATE_PLAYING;
    ToRequest(s, e->vibra, TO_RESUME_REQ, nullptr);
    if (PositionOf(s, e) >= 0) ToRequest(s, e->tone_object, TO_RESUME_REQ, nullptr);
    Reply(s, sender, {tid, TUNE_RESUME_RESP, SRVTONE_OK});
}

void Status(S* s, void* sender, const std::uint8_t* m, std::uint32_t n) {
    // Four bytes of head and eight for each place: place 3 begins at 28 and ends the 36 bytes.
    // More queue places would need a longer buffer. Empty places stay zero.
    std::uint8_t b[36] = {};
    b[0] = n > 0 ? m[0] : 0;
    b[1] = TONE_STATUS_RESP;
    for (unsigned i = 0; i < SRVTONE_QUEUE_PLACES; ++i) {
        const Entry* e = s->queue[i];
        if (!e) continue;
        std::uint8_t* o = b + 4 + 8 * i;
        o[0] = Hi(e->flags);
        o[1] = Lo(e->flags);
        o[2] = e->kind;
        o[3] = e->tone_type;
        o[4] = static_cast<std::uint8_t>(e->state);
        o[5] = e->requester_device;
        o[6] = e->requester_object;
    }
    g_ports->reply(s, sender, SRVTONE_RESOURCE, b, sizeof b);
}

void Override(S* s, void* sender, const std::uint8_t* m, std::uint32_t n) {
    if (n < 4) return Reply(s, sender, {0, TONE_OVERRIDE_RESP, SRVTONE_ERR_PARAMETER, 0});
    // 0xFF as volume means no override; for type 12 a vibra companion needs override_vibra to be
    // 1.
    s->override_volume = m[2];
    s->override_vibra = m[3];
    Reply(s, sender, {0, TONE_OVERRIDE_RESP, 0, 0});
}

// ---- Common messages ----

void Common(S* s, void* sender, std::uint8_t resource, const std::uint8_t* m, std::uint32_t n) {
    if (n < 2) {
        SimTraceWrite("tone server: a message without a message id dropped");
        return;
    }
    const std::uint8_t tid = m[0], id = m[1], sub = n > 2 ? m[2] : 0;
    if (id == SRVTONE_COMMON_MSG) {
        // Answering this one could have two servers send it back and forth without end.
        if (sub == SRVTONE_COMMON_NOT_IDENTIFIED) return;
        // A notice that a message of ours was not delivered is not answered:
        // the answer would go where nothing can be reached.
        if (sub == KMF_UNDELIVERABLE) {
            SimTraceWrite("tone server: a message was not delivered");
            return;
        }
        if (sub == SRVTONE_COMMON_VERSION) {
            std::uint8_t b[35] = {tid, 0xF0, 0x03, 0x01, 0x32, 0x01, 0x02, 0x03, 0x0B, 0x19};
            std::memcpy(b + 10, "MIDI enabled ToneServer", 24);
            return g_ports->reply(s, sender, resource, b, sizeof b);
        }
        if (sub == SRVTONE_COMMON_KMF_VERSION) {
            const std::uint8_t b[8] = {tid, 0xF0, 0x13, 1, 0, 0, 0, 0};
            return g_ports->reply(s, sender, resource, b, sizeof b);
        }
    }
    const std::uint8_t b[8] = {tid, 0xF0, SRVTONE_COMMON_NOT_IDENTIFIED, id, 0, sub, 0, 0};
    g_ports->reply(s, sender, resource, b, sizeof b);
}

// ---- Call status ----

void TypeTwelveStop(S* s) {
    Entry* snapshot[SRVTONE_QUEUE_PLACES];
    std::memcpy(snapshot, s->queue, sizeof snapshot);
    for (Entry* e : snapshot) {
        if (!e) break;
        // Sent straight to the object, so the entry keeps its reason and takes no guard.
        if (PositionOf(s, e) >= 0 && e->tone_type == 12) ToRequest(s, e->tone_object, TO_STOP_REQ, nullptr);
    }
}


void CallList(S* s, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t o = s->silence;
    s->active_calls = s->voice_calls = 0;
    s->silence = static_cast<std::uint8_t>(s->silence & ~SRVTONE_SILENCE_CALL);
    const unsigned blocks = n > 2 ? m[2] : 0;
    std::uint32_t at = 4;
    for (unsigned b = 0; b < blocks && at + 1 < n; ++b) {
        const std::uint32_t length = m[at + 1];
        // A block of length 0 would not move at, so the walk ends.
        if (length == 0) break;
        // The length a block gives may run past the message; the smaller end is used.
        const std::uint32_t end = at + length < n ? at + length : n;
        if (m[at] == 100 && at + 4 < end) {
            const std::uint8_t status = m[at + 4];
            if (status == 2 || status == 3 || status == 5 || status == 6) {
                ++s->active_calls;
                TypeTwelveStop(s);
                // Only the bit is set here. One SilenceApply at the end compares old and new, so a
                // call that lasts through the update does not switch volume and vibra back and
                // forth.
                s->silence |= SRVTONE_SILENCE_CALL;
                if (at + 7 < end && (m[at + 7] == 1 || m[at + 7] == 8)) ++s->voice_calls;
            }
        }
        at += length;
    }
    SilenceApply(s, o, s->silence);
}

// ---- The message-in handler ----

// Handles one message; true when the message was kept (the data of a source).
bool Handle(S* s, void* sender, std::uint16_t key, std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    // The key is the resource in the high byte and the message id in the low byte. TonePlay alone
    // can return true; the other cases return false and MessageIn frees the message.
    switch (key) {
    case 0x1F00 | TONE_PLAY_REQ: return TonePlay(s, sender, m, n);
    case 0x1F00 | TONE_STOP_REQ: Stop(s, sender, m, n, false); return false;
    case 0x1F00 | TUNE_PLAY_REQ: TunePlay(s, sender, m, n); return false;
    case 0x1F00 | TUNE_STOP_REQ: Stop(s, sender, m, n, true); return false;
    case 0x1F00 | TONE_VOLUME_REQ: Volume(s, sender, m, n); return false;
    case 0x1F00 | TONE_OVERRIDE_REQ: Override(s, sender, m, n); return false;
    case 0x1F00 | TUNE_PAUSE_REQ: Pause(s, sender, m, n); return false;
    case 0x1F00 | TUNE_RESUME_REQ: Resume(s, sender, m, n); return false;
    case 0x1F00 | TONE_STATUS_REQ: Status(s, sender, m, n); return false;
    case 0x1F00 | TONE_LIST_REQ:
    case 0x1F00 | TONE_SAVE_REQ:
    case 0x1F00 | TONE_DELETE_REQ:
    case 0x1F00 | TONE_GET_REQ:
    case 0x1F00 | TONE_SAVE_PART_REQ:
    case 0x1F00 | TONE_READ_PART_REQ:
        // A request the catalogue does not take goes on to Common, which answers that it was not
        // identified.
        if (g_ports->catalogue && g_ports->catalogue(s, sender, m)) return false;
        break;
    case 0x0103:
        TypeTwelveStop(s);
        [[fallthrough]];
    case 0x0153:
        s->call_setup = 1;
        CallListAsk(s);
        return false;
    case 0x0104:
    case 0x0109:
        // A first correction only; the answer to the call list asked for below sets the counts and
        // the silence anew.
        if (s->active_calls) --s->active_calls;
        if (s->voice_calls) --s->voice_calls;
        s->call_setup = 0;
        CallListAsk(s);
        return false;
    case 0x0121: CallList(s, m, n); return false;
    case 0x1701:
        if (n < 7) {
            SimTraceWrite("tone server: a short energy state dropped");
            return false;
        }
        SilenceSet(s, SRVTONE_SILENCE_ENERGY, (m[2] & 1) && m[3] != 0 && m[6] != 0);
        return false;
    case 0x1721: {
        const std::uint8_t b[] = {0, 0x00, 1};
        g_ports->to_resource(s, SRVTONE_ENERGY_RESOURCE, b, sizeof b);
        return false;
    }
    case 0x1C12:
        if (n < 3) {
            SimTraceWrite("tone server: a short accessory indication dropped");
            return false;
        }
        SilenceSet(s, SRVTONE_SILENCE_ACCESSORY, m[2] >= 64);
        return false;
    case 0x1C64:
    case 0x3A04: return false;
    case 0x3125:
        if (n >= 4 && m[3] == 2) {
            // The context is remembered so that only the end of this same one lifts the condition.
            s->packet_context = m[2];
            SilenceSet(s, SRVTONE_SILENCE_PACKET_DATA, true);
        }
        return false;
    case 0x312F:
        if (n >= 3 && m[2] == s->packet_context) SilenceSet(s, SRVTONE_SILENCE_PACKET_DATA, false);
        return false;
    case 0x3001:
        if (g_ports->factory_reset) g_ports->factory_reset(n >= 3 && m[2] == 0xFF);
        return false;
    case 0x3902:
    case 0x390B:
        if (g_ports->profile) g_ports->profile(key, m, n);
        return false;
    default: break;
    }
    Common(s, sender, resource, m, n);
    return false;
}

// ---- Framework events ----

const std::uint16_t kIndications[] = {0xFFFF, 0x390B, 0x0103, 0x0109, 0x0104, 0x0153,
                                      0x1C12, 0x1721, 0x3125, 0x312F, 0x3001, 0};
// The list ends with 0 and the set of lists with null. An indication that Handle is to receive has
// to stand in kIndications as well as in its switch.
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<S*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    const std::uint32_t n = kmf_payload_available(m);
    Seen(static_cast<std::uint16_t>(a3), m, n);
    if (!Handle(s, ooc_as<void>(a1), static_cast<std::uint16_t>(a3), m, n)) CM_KMFMes_Free(m);
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* s = static_cast<S*>(o);
    const auto user = static_cast<std::uint8_t>(a2);
    if (user < SRVTONE_GUARD_USER_FIRST || user >= SRVTONE_GUARD_USER_FIRST + SRVTONE_QUEUE_PLACES) return 0;
    const std::uint8_t g = static_cast<std::uint8_t>(user - SRVTONE_GUARD_USER_FIRST);
    for (unsigned i = 0; i < SRVTONE_QUEUE_PLACES; ++i) {
        Entry* e = s->queue[i];
        if (!e || e->guard != g) continue;
        // Cleared before Notify: Finish frees the entry and must not find a guard to stop.
        e->guard = SRVTONE_GUARD_NONE;
        s->guard_busy[g] = 0;
        s->expiring = static_cast<std::uint8_t>(i);
        // The object did not report its finish in time, so the entry is finished on its behalf,
        // with the reason set when it was stopped.
        Notify(s, e->tone_object, TO_FINISHED_NTF, 0, e);
        s->expiring = 0xFF;
        return 0;
    }
    // No entry holds this guard any more, as after a second stop that took another one. It becomes
    // free again.
    s->guard_busy[g] = 0;
    return 0;
}

OocWord ObjectNotify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Notify(static_cast<S*>(o), ooc_as<void>(a1), static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(a3),
           nullptr);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_TuneControl_Class, o, id, a1, a2, a3);
    auto* s = static_cast<S*>(o);
    const auto object = static_cast<std::uint16_t>(a2);
    // With object number 0 the server stays unregistered and without subscriptions;
    // srvtone_tunecontrol_create then does not set it ready either.
    s->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    if (object != 0) {
        CM_ComMgr_Register(o, object, SRVTONE_RESOURCE);
        CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    }
    for (Entry*& e : s->queue) e = nullptr;
    s->last_tune_handle = 0x8000;
    s->last_pause_id = 0;
    s->expiring = 0xFF;
    s->call_setup = s->active_calls = s->voice_calls = s->silence = s->packet_context = 0;
    s->override_volume = s->override_vibra = 0xFF;
    s->removed = 0;
    s->requester_device = s->requester_object = 0;
    s->catalogue = SrvtoneCatalogue{nullptr, 0};
    for (unsigned g = 0; g < SRVTONE_QUEUE_PLACES; ++g) {
        s->guard_timers[g] = g_ports->timer_create(s, static_cast<std::uint8_t>(SRVTONE_GUARD_USER_FIRST + g));
        s->guard_busy[g] = 0;
    }
    s->tone_table_found = g_ports->construct ? g_ports->construct(s) : 0;
    return ooc_ptr(o);
}

void Clear(S* s) {
    for (Entry*& slot : s->queue) {
        Entry* e = slot;
        // Emptied before the deletes, so a notification sent during them finds no entry and starts
        // nothing.
        slot = nullptr;
        if (!e) continue;
        ObjectDelete(e->vibra);
        ObjectDelete(e->tone_object);
        // Null for a tone, so a release port has to accept null as DefaultRelease does.
        g_ports->release(e->requester);
        BlockFree(e->block, true);
        os_block_dealloc(e);
    }
    for (unsigned g = 0; g < SRVTONE_QUEUE_PLACES; ++g) {
        if (s->guard_timers[g]) g_ports->timer_delete(s->guard_timers[g]);
        s->guard_timers[g] = 0;
        s->guard_busy[g] = 0;
    }
    if (s->catalogue.list) srvtone_catalogue_free(&s->catalogue);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Clear(static_cast<S*>(o));
    if (g_instance == o) g_instance = nullptr;
    return ooc_send_super(&SRVTONE_TuneControl_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_ports->start) g_ports->start(static_cast<S*>(o));
    return 0;
}

OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<S*>(o);
    if (s->catalogue.list) srvtone_catalogue_free(&s->catalogue);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn},      {CM_TIMER_EXPIRY, Timer},
                            {SRVTONE_TO_NOTIFY, ObjectNotify}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},        {CL_START, Start},
                            {CL_DEACTIVATE, Deactivate},     {0, nullptr}};

}  // namespace

const OocClass SRVTONE_TuneControl_Class = {&SRVTONE_TuneControl_Class, &ConnLayer_Class, kEvents, 7,
                                             sizeof(SRVTONE_TuneControl), "SRVTONE_TuneControl"};

void srvtone_tunecontrol_create(std::uint16_t object) {
    srvtone_tunecontrol_delete();
    auto* s = static_cast<S*>(ooc_new(&SRVTONE_TuneControl_Class, nullptr, object, SRVTONE_RESOURCE));
    if (!s) return;
    // Set before the object becomes ready, so that code run by the start already finds the
    // instance.
    g_instance = s;
    if (object != 0 && CM_ComMgr_Record(s)) CM_ComMgr_SetReady(s);
}

SRVTONE_TuneControl* srvtone_tunecontrol_instance() { return g_instance; }

void srvtone_tunecontrol_delete() {
    if (S* s = g_instance) {
        g_instance = nullptr;
        ooc_send0(s, OOC_DELETE);
    }
}

void srvtone_tunecontrol_makers_set(const SrvtoneToneObjectMakers* makers) {
    // The table is not copied and has to live as long as it is set.
    g_makers = makers ? makers : &kDefaultMakers;
}

// To be set before the server is created: timers made through one table would otherwise be deleted
// through another.
void srvtone_tunecontrol_ports_set(const SrvtoneTuneControlPorts* ports) { g_ports = ports ? ports : &kDefaultPorts; }

const SrvtoneTuneControlPorts* srvtone_tunecontrol_default_ports() { return &kDefaultPorts; }

std::vector<std::vector<std::uint8_t>> srvtone_tunecontrol_requests() {
    std::lock_guard<std::mutex> lock(g_seen_lock);
    // A copy made under the lock, so the caller may read it while messages keep arriving.
    return g_seen;
}

std::vector<std::uint32_t> srvtone_tunecontrol_request_ms() {
    std::lock_guard<std::mutex> lock(g_seen_lock);
    return g_seen_ms;
}

std::vector<std::vector<std::uint8_t>> srvtone_tunecontrol_indications() {
    std::lock_guard<std::mutex> lock(g_seen_lock);
    return g_indicated;
}

void srvtone_tunecontrol_requests_reset() {
    std::lock_guard<std::mutex> lock(g_seen_lock);
    // All three go together; clearing g_seen without g_seen_ms would break their pairing.
    g_seen.clear();
    g_seen_ms.clear();
    g_indicated.clear();
}
