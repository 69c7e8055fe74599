// The tune player (object 0xD0 of the audio task): walks a note sequence
// element by element, sets the audio server's tone and DTMF generators for
// every note, times the notes with framework timers, mirrors them on the
// PC's tone player and the test sound, and switches the vibra.
#include "srvtone_tuneplayer.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "SimTonePlayer.h"
#include "SimTrace.h"
#include "aud_msg.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvtone.h"
#include "srvtone_testsound.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kAccResource = 0x1C;
constexpr std::uint8_t kAccVibraReq = 0x0C;
constexpr std::uint8_t kAccVibraResp = 0x0D;
constexpr std::uint8_t kClientType = 1;
// A routing equal to this whole value skips the path setting: Note and Dtmf go straight to the
// generator. It is compared before the microphone bit is masked off, since 0xFF contains 0x40 as
// well.
constexpr std::uint16_t kNoRouting = 0xFF;
// A flag inside the routing value, not part of the route. Routing 0x42 is sent as route 0x02
// together with the microphone attribute set to 0.
constexpr std::uint16_t kRoutingMicOff = 0x40;
constexpr std::uint8_t kQueueMax = 32;
// One count byte followed by room for the values. The count sits in byte 0 and the oldest value in
// byte 1.
constexpr std::uint32_t kQueueBytes = 1 + kQueueMax;
constexpr std::uint32_t kTableBytes = 2 * SRVTONE_SEQ_FREQUENCIES_MAX;
constexpr std::uint16_t kIntroNoteTicks = 24, kPauseTicks = 600, kIntroTicks = 72, kRampTicks = 800,
                        kSoftStartTicks = 200;
constexpr double kDefaultTempo = 5.0;
// Elements one step may walk without meeting one that ends it: a sequence
// that loops or repeats endlessly without a timed element would hold the
// audio task for ever.
constexpr unsigned kStepBudget = 1u << 16;
// Each value is both the user byte that a timer expiry brings back and the index into
// Player::timers, so it must stay below 5. The offline walk takes user 0 as "no timer runs", so 0
// cannot be used here.
constexpr std::uint8_t kUsers[] = {SRVTONE_TP_TIMER_NOTE, SRVTONE_TP_TIMER_PHASE, SRVTONE_TP_TIMER_RAMP,
                                   SRVTONE_TP_TIMER_SOFT_START};
// Attribute-set transaction ids: what the answer does.
constexpr std::uint8_t kTidTimeNote = 0, kTidNothing = 1, kTidRunStep = 2;
// Attributes within their groups.
constexpr std::uint8_t kTonOn1 = 0, kTonFreq1 = 1, kTonLev1 = 2, kTonMode = 12;
// In the DTMF group and the tone group alike, attribute 1 selects the pitch (digit or frequency)
// and attribute 2 the level. Silence relies on that to use one pair of entries for both.
constexpr std::uint8_t kDtmfOn = 0, kDtmfDigit = 1, kDtmfLev = 2;
constexpr std::uint8_t kPathMicOn = 2, kPathTonPath = 4, kPathTonRoute = 5;

// Indexed by note number. From index 18 (220) each entry is a semitone above the one before, which
// is why transposition applies from 18 on: index 30 is 440 and twelve further, index 42, is 880.
// Entry 0 is a rest.
const std::uint16_t kBuiltin[78] = {
    0,    1850, 1000, 675,  900,  1125, 2845, 2880, 2915, 2950, 2990, 3020, 3060, 3110, 425,  950,
    1400, 1800, 220,  233,  247,  262,  277,  294,  311,  330,  349,  370,  392,  416,  440,  466,
    494,  523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  932,  988,  1047, 1109, 1175,
    1245, 1319, 1397, 1480, 1568, 1661, 1760, 1865, 1976, 2093, 2217, 2349, 2489, 2637, 2794, 2960,
    3136, 3322, 3520, 3729, 3951, 4186, 4434, 4698, 4978, 5274, 5588, 5920, 6272, 6644};

// All the state of one player object. The framework hands the object around as an untyped pointer,
// and the base part must stay first because that pointer is used as a ConnLayer and as a Player.
struct Player {
    ConnLayer cl;
    double tempo;
    void* audio;
    void* client;
    std::uint32_t timers[5];
    std::uint16_t* table;
    // Null while no note value is queued: it is allocated for the first value and freed when the
    // last one is taken.
    std::uint8_t* queue;
    // The player owns this block from the play or restore request on, until FreeTune returns it or
    // Save passes it to the client.
    std::uint8_t* sequence;
    std::uint32_t length;
    // This and loop_start are offsets into the sequence, not pointers. Save turns them into
    // pointers for its message and Restore turns them back.
    std::uint32_t current;
    std::uint32_t loop_start;
    std::uint16_t routing;
    std::uint16_t option;
    std::int16_t note_ticks;
    std::uint32_t state;
    // 0 means the tune may not use the vibra, 1 that it is on, 2 that it is off but allowed. Vibra
    // moves between 1 and 2 and leaves 0 alone.
    std::uint32_t vibra;
    std::uint8_t layer, client_tid, volume, loop_counter, repeat_counter;
    // The generators count 0 for path not set, 1 for path requested, 2 for running. The token is 0
    // for none, 1 for a continue received, 2 for a tune that waits for one. Sounding is 0 for
    // nothing, 1 for tone, 2 for DTMF. Hold is 0 for hardware ready, 1 for not ready, 2 when a
    // step is also waiting. Phases 0 to 5 are the intro, 6 is the tune after it, 7 a tune played
    // with its marked section.
    std::uint8_t note_gen, dtmf_gen, substitute, transposition, scale_row, token, target, phase, sounding, hold;
    std::uint32_t refused_sets;
};

// Lets srvtone_tuneplayer_view find the object. It is set at construction and cleared at
// finalisation, both under g_view_lock.
std::atomic<Player*> g_player{nullptr};

// The walk without the phone (the fuzz entry): nothing is sent, the audio
// server's answers and the timers are the caller's to bring.
struct Offline {
    bool on = false;
    std::uint8_t answers[64];
    unsigned count = 0;
    unsigned running = 0;  // timer bits by user byte
};
Offline g_offline;
std::atomic<SrvtoneTpPlayHook> g_hook{nullptr};
std::mutex g_view_lock;  // the view is read from other tasks' threads

// The resource is in the high byte and the message id in the low byte, the same key form that
// Handle switches on.
const std::uint16_t kHeard[] = {static_cast<std::uint16_t>(AUD_RESOURCE << 8 | AUD_HW_STATUS_IND), 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

// ---- Sending ----

std::uint8_t* NewMessage(std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    // Bytes that a caller does not fill go out as zero. On a failed allocation the callers get
    // null and send nothing.
    if (m) std::memset(m, 0, n);
    return m;
}

// Echoes the transaction id so that the client can match the answer to its request. A null
// receiver is ignored, which lets callers pass a client that was never set. The status is written
// only when the message is longer than two bytes.
void ToClient(Player& p, void* to, std::uint8_t tid, std::uint8_t id, std::uint32_t n, std::uint8_t status = 0) {
    if (!to || g_offline.on) return;
    std::uint8_t* m = NewMessage(n);
    if (!m) return;
    m[0] = tid;
    m[1] = id;
    if (n > 2) m[2] = status;
    ConnLayer_SendWithResource(to, &p, SRVTONE_TP_RESOURCE, m);
}

void ToAudio(Player& p, const std::uint8_t* bytes, std::uint32_t n) {
    if (g_offline.on) {
        // Offline, an attribute set is remembered by its transaction id alone, because that is
        // what decides how AttributeAnswered goes on. Other messages are dropped.
        if (bytes[1] == AUD_ATTRIBUTE_SET_REQ && g_offline.count < sizeof g_offline.answers)
            g_offline.answers[g_offline.count++] = bytes[0];
        return;
    }
    // The server is looked up again at each send until it is found, so a player started before the
    // audio server still reaches it later.
    if (!p.audio) p.audio = CM_ComMgr_FindServer(AUD_RESOURCE);
    if (!p.audio) {
        SimTraceWrite("SRVTONE_TunePlayer: no audio server");
        return;
    }
    std::uint8_t* m = NewMessage(n);
    if (!m) return;
    std::memcpy(m, bytes, n);
    ConnLayer_SendWithResource(p.audio, &p, AUD_RESOURCE, m);
}

struct SetEntry {
    std::uint8_t attribute;
    std::uint16_t value;
};

// Builds one request that changes up to four attributes of a group on the player's layer. Four is
// the size of the buffer and the first note uses all of them, so a fifth entry needs a larger
// buffer. The transaction id returns with the answer and chooses what happens next.
void AttributeSet(Player& p, std::uint8_t tid, std::uint8_t group, std::initializer_list<SetEntry> entries) {
    std::uint8_t b[AUD_ATTRIBUTE_SET_REQ_LEN + 4 * AUD_SET_ENTRY_LEN] = {};
    b[0] = tid;
    b[1] = AUD_ATTRIBUTE_SET_REQ;
    b[2] = p.layer;
    b[3] = group;
    b[7] = static_cast<std::uint8_t>(entries.size());
    std::uint32_t at = AUD_ATTRIBUTE_SET_REQ_LEN;
    for (const SetEntry& e : entries) {
        b[at + 0] = 3;
        b[at + 1] = 8;
        b[at + 2] = e.attribute;
        b[at + 3] = AUD_OP_SET;
        // The value goes high byte first: 0x01B8 is sent as 0x01, 0xB8.
        b[at + 4] = static_cast<std::uint8_t>(e.value >> 8);
        b[at + 5] = static_cast<std::uint8_t>(e.value);
        at += AUD_SET_ENTRY_LEN;
    }
    ToAudio(p, b, at);
}

void Vibra(Player& p, bool on) {
    // Switching on needs state 2 and switching off needs state 1. A repeated request therefore
    // sends nothing, and in state 0 neither does anything.
    if (on ? p.vibra != 2 : p.vibra != 1) return;
    p.vibra = on ? 1 : 2;
    if (!g_offline.on) CM_ComMgr_SendBytesToResource(kAccResource, &p, {0, kAccVibraReq, static_cast<std::uint8_t>(on ? 1 : 0)});
}

// The PC's tone player and the hook get the same frequency, while the test sound may get a
// different one, as Dtmf does.
void Pc(int volume, int frequency, int test_frequency) {
    if (g_offline.on) return;
    SimTonePlayerPlay(volume, frequency);
    srvtone_testsound_play(volume, test_frequency);
    if (const SrvtoneTpPlayHook hook = g_hook.load()) hook(volume, frequency);
}

// ---- Memory the player owns ----

void FreeBlock(void* b) {
    if (!b) return;
    // The pointers come in with client messages and may point to memory that did not come from the
    // allocator. Such a block is kept and noted in the trace.
    if (os_block_known(b)) os_block_dealloc(b);
    else SimTraceWrite("SRVTONE_TunePlayer: not a memory block, kept");
}

void FreeTune(Player& p) {
    FreeBlock(p.sequence);
    FreeBlock(p.table);
    FreeBlock(p.queue);
    // The pointers are cleared so that a second call, as from Finalise after EndTune, frees
    // nothing twice. A zero length makes At return 0 without touching the sequence.
    p.sequence = nullptr;
    p.table = nullptr;
    p.queue = nullptr;
    p.length = p.current = p.loop_start = 0;
}

void ReleaseClient(Player& p) {
    // Gives back the reference that Play or Restore took with CL_DUPLICATE. Offline the client may
    // be the player itself, so nothing is released there.
    if (p.client && !g_offline.on) ooc_send0(p.client, CL_RELEASE);
    p.client = nullptr;
}

// The sequence's usable length: what the request says, never more than its
// block holds.
std::uint32_t Bounded(const std::uint8_t* sequence, std::uint32_t length) {
    const std::uint32_t size = os_block_requested_size(sequence);
    // A request that claims 100 bytes for a block of 40 gives 40. When the allocator reports size
    // 0, the claimed length is used.
    return size && size < length ? size : length;
}

// ---- Timers ----

void Start(Player& p, std::uint8_t user, std::uint32_t ticks) {
    // Offline the timer ids are all 0, so the bit alone records that the timer runs and the
    // framework is not called.
    if (g_offline.on) g_offline.running |= 1u << user;
    // The timer takes 16 bits. Longer times are cut to 0xFFFF, as a plain cast would wrap them to
    // a short one.
    if (p.timers[user]) CM_Timer_Start(p.timers[user], static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
}
void Stop(Player& p, std::uint8_t user) {
    if (g_offline.on) g_offline.running &= ~(1u << user);
    if (p.timers[user]) CM_Timer_Stop(p.timers[user]);
}
std::uint16_t Left(Player& p, std::uint8_t user) {
    // No timer and a stopped timer both give 0, which Restore reads as "do not start it".
    if (!p.timers[user] || CM_Timer_Started(p.timers[user]) == 0) return 0;
    const std::uint32_t left = CM_Timer_Remaining(p.timers[user]);
    return static_cast<std::uint16_t>(left > 0xFFFF ? 0xFFFF : left);
}

// ---- The sequence ----

std::uint8_t At(const Player& p, std::uint32_t offset) { return offset < p.length ? p.sequence[offset] : 0; }

// The offset after the element at `at`; -1 when it reaches past the length.
long Next(const Player& p, std::uint32_t at) {
    return srvtone_seq_next_in(ToneSequence{p.sequence, p.length}, at);
}

// Decides in Play whether a tune with an intro starts in phase 7. The search ends at the end
// element or at a damaged element, so a marker behind either does not count.
bool HasSectionMarker(const Player& p) {
    std::uint32_t at = 0;
    for (unsigned n = 0; n < kStepBudget && at < p.length; ++n) {
        const std::uint8_t code = p.sequence[at];
        if (code == SRVTONE_SEQ_END) return false;
        const long next = Next(p, at);
        if (next < 0) return false;
        if (code == SRVTONE_SEQ_CONTROL && At(p, at + 1) == 14) return true;
        at = static_cast<std::uint32_t>(next);
    }
    return false;
}

// Past the next section marker, or at the end element (or the length).
std::uint32_t PastNextMarker(const Player& p, std::uint32_t at) {
    for (unsigned n = 0; n < kStepBudget && at < p.length; ++n) {
        const std::uint8_t code = p.sequence[at];
        if (code == SRVTONE_SEQ_END) return at;
        const long next = Next(p, at);
        // A cut-off element gives the length itself, so the next turn of Step finds no element
        // there and ends the pass.
        if (next < 0) return p.length;
        if (code == SRVTONE_SEQ_CONTROL && At(p, at + 1) == 14) return static_cast<std::uint32_t>(next);
        at = static_cast<std::uint32_t>(next);
    }
    return p.length;
}

std::uint16_t NoteFrequency(const Player& p, std::uint8_t code) {
    std::uint8_t i = static_cast<std::uint8_t>(code - SRVTONE_SEQ_NOTE);
    // A table from the sequence replaces the built-in one entirely: entry 1 is its first
    // frequency, and neither the substitute nor the transposition applies. Index 0 is a rest in
    // both tables.
    if (p.table) return i == 0 || i > SRVTONE_SEQ_FREQUENCIES_MAX ? 0 : p.table[i - 1];
    if (i == 0 || p.scale_row != 0) return 0;
    // Index 79 is a placeholder for the note value the client gave with the play request or queued
    // later. It is replaced before transposing, so the substitute is transposed too.
    if (i == 79) i = p.substitute;
    // The sum wraps at 8 bits, so a transposition byte acts as a signed number: 244 means twelve
    // semitones down, and index 30 becomes 274 - 256 = 18, from 440 to 220.
    if (i >= 18) i = static_cast<std::uint8_t>(i + p.transposition);
    return srvtone_tp_builtin_frequency(i);
}

// ---- Sound ----

void Silence(Player& p) {
    if (p.sounding == 0) return;
    const std::uint8_t group = p.sounding == 1 ? AUD_GROUP_TON : AUD_GROUP_DTMF;
    // Sets pitch and level to 0 but leaves the generator on, so the next note needs only those two
    // attributes. The answer must not start a timer or a step, hence the transaction id that does
    // nothing.
    AttributeSet(p, kTidNothing, group, {{1, 0}, {2, 0}});
    p.sounding = 0;
    Pc(0, 0, 0);
}

// Returns the player to READY and gives up layer, timers and client. With notify the client hears
// of the end and the tune's blocks are freed. Save passes false because it has already handed the
// blocks over and answered.
void EndTune(Player& p, bool notify) {
    // The state changes first, so answers and timer expiries still on their way are ignored when
    // they arrive.
    p.state = SRVTONE_TP_STATE_READY;
    // The step that was waiting for the hardware is dropped, but the hardware itself is still not
    // ready.
    if (p.hold == 2) p.hold = 1;
    for (std::uint8_t user : kUsers) Stop(p, user);
    const std::uint8_t b[] = {0, AUD_LAYER_DELETE_REQ, p.layer, 0};
    ToAudio(p, b, sizeof b);
    p.layer = 0;
    Vibra(p, false);
    if (notify) {
        // The client must be told before ReleaseClient below gives up the reference.
        ToClient(p, p.client, p.client_tid, SRVTONE_TP_END_IND, SRVTONE_TP_END_IND_SIZE);
        FreeTune(p);
    }
    ReleaseClient(p);
}

// The note ticks and the attribute set's transaction id of a note or DTMF
// element of duration d: the id that starts the note timer, or for an
// endless one (d = 0) the id that does nothing.
std::uint8_t Timing(Player& p, std::uint8_t d) {
    // The first note of the intro has a fixed length, whatever its own duration, even if that is
    // endless.
    if (p.phase == 0) {
        p.note_ticks = kIntroNoteTicks;
        return kTidTimeNote;
    }
    if (d > 0) {
        // With the default tempo 5.0, duration 10 gives 2 * 10 * 5 / 5 = 20 ticks. The largest
        // case, duration 255 at tempo 127.5, gives 13005 and so fits the 16-bit field.
        p.note_ticks = static_cast<std::int16_t>(2.0 * d * p.tempo / 5.0);
        return kTidTimeNote;
    }
    return kTidNothing;
}

void Step(Player& p);

// A note element (code, duration) at the current element; `next` is the
// element after it. Ends the step.
void Note(Player& p, std::uint8_t code, std::uint8_t d, std::uint32_t next) {
    // The field sounding remembers one generator, so the DTMF generator must be silenced before a
    // tone takes its place.
    if (p.sounding == 2) Silence(p);
    // With volume 0 no attribute set is sent for the note, so no answer would start the note
    // timer. It is started here instead. An endless note starts none, and the tune rests there
    // until something else moves or ends it.
    if (p.volume == 0) {
        Silence(p);
        if (p.phase == 0) {
            Start(p, SRVTONE_TP_TIMER_NOTE, kIntroNoteTicks);
            p.phase = 1;
        } else if (d != 0) {
            Timing(p, d);
            Start(p, SRVTONE_TP_TIMER_NOTE, static_cast<std::uint32_t>(p.note_ticks));
        }
        p.current = next;
        return;
    }
    // The first note sets the audio path and returns without advancing. The answer runs Step,
    // which comes back to the same element with note_gen at 1 and then plays it.
    if (p.note_gen == 0 && p.routing != kNoRouting) {
        const auto route = static_cast<std::uint16_t>(p.routing & ~kRoutingMicOff);
        if (p.routing & kRoutingMicOff) AttributeSet(p, kTidRunStep, AUD_GROUP_PATH, {{kPathTonRoute, route}, {kPathMicOn, 0}});
        else AttributeSet(p, kTidRunStep, AUD_GROUP_PATH, {{kPathTonRoute, route}});
        p.note_gen = 1;
        return;
    }
    // The hardware is not ready: remember that a step waits and leave the current element alone.
    // HwStatus runs Step once the hardware is ready, and this note is tried again.
    if (p.hold == 1) {
        p.hold = 2;
        return;
    }
    const std::uint16_t f = NoteFrequency(p, code);
    const std::uint8_t tid = Timing(p, d);
    // A rest is sent as frequency 0 and level 0 and not skipped, because the answer to the set is
    // what starts its time.
    const std::uint16_t level = f ? p.volume : 0;
    // Mode and switch-on are needed only for the first note on this layer. Later notes change
    // frequency and level alone.
    if (p.note_gen != 2)
        AttributeSet(p, tid, AUD_GROUP_TON, {{kTonMode, p.option}, {kTonFreq1, f}, {kTonLev1, level}, {kTonOn1, 1}});
    else
        AttributeSet(p, tid, AUD_GROUP_TON, {{kTonFreq1, f}, {kTonLev1, level}});
    p.note_gen = 2;
    p.sounding = f ? 1 : 0;
    if (p.phase == 0) p.phase = 1;
    // The walk moves on only now that the note is sent. The returns above that wait for an answer
    // or the hardware must leave it where it is.
    p.current = next;
    Pc(level, f, f);
}

// Works like Note but for the DTMF generator: it has its own path attribute and its own start
// state, so a tune that mixes both sets each path once. It ends the step as well.
void Dtmf(Player& p, std::uint8_t c, std::uint8_t d, std::uint32_t next) {
    if (p.sounding == 1) Silence(p);
    if (p.volume == 0) {
        Silence(p);
        if (p.phase == 0) {
            Start(p, SRVTONE_TP_TIMER_NOTE, kIntroNoteTicks);
            p.phase = 1;
        } else if (d != 0) {
            Timing(p, d);
            Start(p, SRVTONE_TP_TIMER_NOTE, static_cast<std::uint32_t>(p.note_ticks));
        }
        p.current = next;
        return;
    }
    if (p.dtmf_gen == 0 && p.routing != kNoRouting) {
        const auto route = static_cast<std::uint16_t>(p.routing & ~kRoutingMicOff);
        if (p.routing & kRoutingMicOff) AttributeSet(p, kTidRunStep, AUD_GROUP_PATH, {{kPathTonPath, route}, {kPathMicOn, 0}});
        else AttributeSet(p, kTidRunStep, AUD_GROUP_PATH, {{kPathTonPath, route}});
        p.dtmf_gen = 1;
        return;
    }
    if (p.hold == 1) {
        p.hold = 2;
        return;
    }
    // 255 is the placeholder for the client's note value, as index 79 is for notes. A digit of 0
    // is a pause.
    if (c == 255) c = p.substitute;
    const std::uint8_t tid = Timing(p, d);
    const std::uint16_t level = c ? p.volume : 0;
    if (p.dtmf_gen != 2)
        AttributeSet(p, tid, AUD_GROUP_DTMF, {{kDtmfDigit, c}, {kDtmfLev, level}, {kDtmfOn, 1}});
    else
        AttributeSet(p, tid, AUD_GROUP_DTMF, {{kDtmfDigit, c}, {kDtmfLev, level}});
    p.dtmf_gen = 2;
    p.sounding = c ? 2 : 0;
    if (p.phase == 0) p.phase = 1;
    p.current = next;
    // The PC's player gets one frequency per digit and the test sound 3000 plus the character
    // code. For '5', code 53, that is 900 and 3053.
    if (c) Pc(level, srvtone_tp_dtmf_frequency(c), 3000 + c);
    else Pc(0, 0, 0);
}

// An end element (7 or 11, or an element past the sequence's length):
// true when the step ends, false when the tune plays again from its start.
bool End(Player& p) {
    // The intro's tune ended before its time was up. No note timer is started: the phase timer is
    // still running, finds phase 4 at its expiry and runs Step, which begins the pause.
    if (p.phase == 3) {
        Silence(p);
        p.phase = 4;
        return true;
    }
    // The counter is the total number of passes: 3 goes to 2, then to 1, and the third end stops
    // the tune. 0 and 1 both give one pass, and 255 is never counted down, so it repeats until
    // stopped.
    if (p.repeat_counter > 1) {
        if (p.repeat_counter != 255) --p.repeat_counter;
        p.current = 0;
        return false;
    }
    EndTune(p, true);
    return true;
}

// Advances the tune until an element needs time, an answer or the client. It is entered from the
// note and phase timers, from path set answers, when the layer is created, when the hardware
// becomes ready and when a waiting client sends a value. The intro goes: first note, pause, the
// tune for a limited time, pause, then the tune from its start in phase 6.
void Step(Player& p) {
    if (p.state != SRVTONE_TP_STATE_PLAYING) return;
    switch (p.phase) {
    // Phases 1 and 4 both end a sound with a pause of the same length. The increment leads to 2 or
    // 5, where the next expiry of the note timer goes on.
    case 1:
    case 4:
        Silence(p);
        Start(p, SRVTONE_TP_TIMER_NOTE, kPauseTicks);
        ++p.phase;
        return;
    case 2:
        // Limits how long the tune plays within the intro. On expiry the phase becomes 4, and the
        // step after the current note starts the pause.
        Start(p, SRVTONE_TP_TIMER_PHASE, kIntroTicks);
        p.current = 0;
        p.phase = 3;
        break;
    case 5:
        p.current = 0;
        p.phase = 6;
        break;
    default: break;
    }
    // Taken after the switch, so the step that moves from phase 5 to 6 already counts as the tune
    // proper and can wait for the client.
    const bool intro = p.phase <= 5;
    // Loops and repeats run within this one loop, so the count covers them too and a sequence that
    // goes round without a timed element is stopped.
    for (unsigned walked = 0;; ++walked) {
        if (walked == kStepBudget) {
            SimTraceWrite("SRVTONE_TunePlayer: the sequence plays nothing, the tune ends");
            EndTune(p, true);
            return;
        }
        const std::uint32_t at = p.current;
        const long nx = at < p.length ? Next(p, at) : -1;
        if (nx < 0) {
            // The element reaches past the sequence's length: the pass ends.
            if (End(p)) return;
            continue;
        }
        const auto next = static_cast<std::uint32_t>(nx);
        const std::uint8_t code = p.sequence[at];
        const std::uint8_t b1 = At(p, at + 1), b2 = At(p, at + 2);
        switch (code) {
        case SRVTONE_SEQ_HEADER:
        case SRVTONE_SEQ_HEADER_WAIT:
            // Each pass starts at offset 0, so a header there undoes tempo and frequency changes
            // left by the pass before.
            p.tempo = kDefaultTempo;
            FreeBlock(p.table);
            p.table = nullptr;
            p.current = next;
            break;
        case SRVTONE_SEQ_LOOP_START:
            // There is one counter and one start offset, so a loop start inside another loop
            // replaces the outer one.
            p.loop_counter = b1;
            p.loop_start = next;
            p.current = next;
            break;
        case SRVTONE_SEQ_LOOP_END:
            // The count is the number of times the body plays: with 3, the end is met at 3 and 2
            // and jumps back, then at 1 and passes. 255 is not counted down and loops for ever.
            if (p.loop_counter < 2) {
                p.current = next;
            } else {
                if (p.loop_counter != 255) --p.loop_counter;
                p.current = p.loop_start;
            }
            break;
        case SRVTONE_SEQ_STOP:
        case SRVTONE_SEQ_END:
            if (End(p)) return;
            break;
        case SRVTONE_SEQ_CONTROL:
            if (b1 == 1 || b1 == 8) Vibra(p, true);
            else if (b1 == 247 || b1 == 254) Vibra(p, false);
            // Outside phase 7 the part between two section markers is skipped. In phase 7 the
            // marker itself has no effect and the section plays.
            if (b1 == 14 && p.phase != 7) p.current = PastNextMarker(p, next);
            else p.current = next;
            break;
        case SRVTONE_SEQ_WAIT_NOTE:
            // During the intro a tune does not wait. Otherwise a queued value or a received
            // continue lets it pass, and the token stays 1 until a new value is queued.
            if (intro || (p.queue && p.queue[0] > 0) || p.token == 1) {
                p.current = next;
                break;
            }
            // The current offset stays on this element, so the step that Play runs later tests it
            // again. Nothing is silenced, so the last note may go on sounding.
            p.token = 2;
            return;
        case SRVTONE_SEQ_TAKE_NOTE:
            if ((p.phase == 6 || p.phase == 7) && p.queue && p.queue[0] > 0) {
                // The oldest queued value becomes the substitute and the sequence starts again
                // from its beginning, now with the new note. An empty queue simply lets the walk
                // go on.
                p.substitute = p.queue[1];
                // Moves the 31 values behind the first one down. The last byte read is byte 32,
                // the end of the block.
                std::memmove(p.queue + 1, p.queue + 2, kQueueMax - 1);
                if (--p.queue[0] == 0) {
                    FreeBlock(p.queue);
                    p.queue = nullptr;
                }
                p.current = 0;
            } else {
                p.current = next;
            }
            break;
        case SRVTONE_SEQ_TEMPO:
            // The byte counts in halves: 10 gives 5.0, the default, and 20 gives 10.0, which
            // doubles the length of the notes. 0 selects the default.
            p.tempo = b1 == 0 ? kDefaultTempo : b1 / 2.0;
            p.current = next;
            break;
        case SRVTONE_SEQ_FREQUENCIES: {
            FreeBlock(p.table);
            p.table = nullptr;
            unsigned filled = 0;
            for (std::uint32_t q = at + 1; q + 1 < next; q += 2) {
                // Low byte first: 0xB8, 0x01 is 440. A zero entry ends the list early.
                const auto f = static_cast<std::uint16_t>(p.sequence[q] | p.sequence[q + 1] << 8);
                if (f == 0) break;
                // The table is allocated with its first frequency, so an empty list leaves the
                // pointer null and the built-in frequencies stay in use. The same happens when
                // memory runs out.
                if (!p.table) {
                    p.table = static_cast<std::uint16_t*>(os_block_alloc(kTableBytes));
                    if (!p.table) break;
                    std::memset(p.table, 0, kTableBytes);
                }
                p.table[filled++] = f;
            }
            p.current = next;
            break;
        }
        case SRVTONE_SEQ_DTMF:
            Dtmf(p, b1, b2, next);
            return;
        // These elements have no effect on the player; their length is still needed to step over
        // them.
        case 1:
        case 2:
        case 8:
        case 9:
        case 15:
        case 16:
            p.current = next;
            break;
        default:
            // 3 and 19 to 255: a note.
            Note(p, code, b1, next);
            return;
        }
        if (p.state != SRVTONE_TP_STATE_PLAYING) return;
    }
}

// ---- Client requests ----

bool SameClient(const Player& p, void* sender) {
    if (!p.client || !sender) return false;
    if (g_offline.on) return p.client == sender;
    // The stored client is a duplicate, a different object from the sender of a later message, so
    // the addresses are compared and not the pointers.
    return ooc_send0(p.client, CL_ADDRESS) == ooc_send0(sender, CL_ADDRESS);
}

std::uint8_t* PointerAt(const std::uint8_t* m, std::size_t at) {
    std::uint8_t* v;
    // The pointer field may lie unaligned in the message, so it is copied out byte by byte.
    std::memcpy(&v, m + at, sizeof v);
    return v;
}

// Serves three purposes by state and sender: in READY it starts a new tune, and for the client of
// the running tune it either grants a continue (note value 0xFF) or queues a note value. Other
// senders are told the player is busy. The sequence block passes to the player with the request,
// so the refusals that have read it free it.
void Play(Player& p, void* sender, const std::uint8_t* m, std::uint32_t n) {
    if (n < SRVTONE_TP_PLAY_REQ_SIZE) {
        SimTraceWrite("SRVTONE_TunePlayer: play request too short, refused");
        ToClient(p, sender, n ? m[0] : 0, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_SHORT);
        return;
    }
    std::uint8_t* sequence = PointerAt(m, SRVTONE_TP_PLAY_SEQUENCE);
    std::uint32_t length;
    std::memcpy(&length, m + SRVTONE_TP_PLAY_LENGTH, sizeof length);
    const std::uint8_t tid = m[0];
    if (p.state == SRVTONE_TP_STATE_INACTIVE) {
        HOST_CHECK(p.state != SRVTONE_TP_STATE_INACTIVE && "play request to an inactive player");
        FreeBlock(sequence);
        return;
    }
    if (p.state != SRVTONE_TP_STATE_READY) {
        // A client may send the block that is playing along with a note value; freeing that one
        // would pull the tune from under Step.
        if (sequence != p.sequence) FreeBlock(sequence);
        if (!SameClient(p, sender)) {
            ToClient(p, sender, tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_BUSY);
            return;
        }
        const std::uint8_t value = m[SRVTONE_TP_PLAY_NOTE_VALUE];
        if (value == 0xFF) {
            if (p.token == 1) {
                ToClient(p, sender, tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_CONTINUE);
                return;
            }
            // Read before the token is overwritten, because Step may only be run when the walk has
            // stopped at a waiting element. Otherwise a timer or an answer will bring the next
            // step.
            const bool waiting = p.token == 2;
            p.token = 1;
            ToClient(p, sender, tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_OK);
            if (waiting) Step(p);
            return;
        }
        if (p.queue && p.queue[0] >= kQueueMax) {
            ToClient(p, sender, tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_BUSY);
            return;
        }
        if (!p.queue) {
            p.queue = static_cast<std::uint8_t*>(os_block_alloc(kQueueBytes));
            if (!p.queue) {
                ToClient(p, sender, tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_BUSY);
                return;
            }
            std::memset(p.queue, 0, kQueueBytes);
        }
        // The old count gives the place: with 2 queued, the value goes to byte 3 and the count
        // becomes 3.
        p.queue[1 + p.queue[0]++] = value;
        ToClient(p, sender, tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_OK);
        const bool waiting = p.token == 2;
        // A new value uses up an earlier continue, so after it the tune waits again.
        p.token = 0;
        if (waiting) Step(p);
        return;
    }
    // A new tune.
    p.client = sender ? ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    p.client_tid = tid;
    p.substitute = m[SRVTONE_TP_PLAY_NOTE_VALUE];
    p.transposition = m[SRVTONE_TP_PLAY_TRANSPOSITION];
    p.scale_row = m[SRVTONE_TP_PLAY_SCALE_ROW];
    std::memcpy(&p.routing, m + SRVTONE_TP_PLAY_ROUTING, sizeof p.routing);
    std::memcpy(&p.option, m + SRVTONE_TP_PLAY_OPTION, sizeof p.option);
    p.sequence = sequence;
    p.length = sequence ? Bounded(sequence, length) : 0;
    p.current = p.loop_start = 0;
    p.note_gen = p.dtmf_gen = p.sounding = 0;
    p.volume = m[SRVTONE_TP_PLAY_START_VOLUME];
    // A start at volume 10 with this tone type begins at 9 instead. After the soft start time the
    // timer raises it by one, provided the target volume is higher.
    if (p.volume == 10 && m[SRVTONE_TP_PLAY_TONE_TYPE] == 1) {
        p.volume = 9;
        Start(p, SRVTONE_TP_TIMER_SOFT_START, kSoftStartTicks);
    }
    p.repeat_counter = m[SRVTONE_TP_PLAY_REPEAT];
    p.target = m[SRVTONE_TP_PLAY_TARGET_VOLUME];
    p.loop_counter = 0;
    p.tempo = kDefaultTempo;
    // With an intro wanted, a sequence that has a section marker plays as a whole in phase 7, and
    // one without goes through the phases from 0. Without an intro it begins in phase 6, where
    // marked sections are skipped.
    if (m[SRVTONE_TP_PLAY_INTRO]) p.phase = HasSectionMarker(p) ? 7 : 0;
    else p.phase = 6;
    p.table = nullptr;
    p.token = 0;
    p.vibra = m[SRVTONE_TP_PLAY_VIBRA] ? 2 : 0;
    // Nothing can sound before the audio server has given a layer. The client's answer and the
    // first step follow in LayerCreated.
    const std::uint8_t b[] = {0, AUD_LAYER_CREATE_REQ, kClientType, 0};
    ToAudio(p, b, sizeof b);
    p.state = SRVTONE_TP_STATE_REGISTERING;
}

void Save(Player& p, void* sender, std::uint8_t tid) {
    if (p.state != SRVTONE_TP_STATE_PLAYING) return;
    if (!SameClient(p, sender)) {
        ToClient(p, sender, tid, SRVTONE_TP_STOP_RESP, SRVTONE_TP_SHORT_SIZE);
        return;
    }
    // Allocated before anything changes, so when memory is short the tune just plays on.
    std::uint8_t* m = NewMessage(SRVTONE_TP_SAVED_STATE_SIZE);
    if (!m) return;
    SrvtoneTpSavedState s{};
    s.tid = tid;
    s.id = SRVTONE_TP_SAVE_RESP;
    s.tempo_factor = p.tempo;
    // The remaining times must be read before EndTune stops the timers.
    s.phase_ticks = Left(p, SRVTONE_TP_TIMER_PHASE);
    s.ramp_ticks = Left(p, SRVTONE_TP_TIMER_RAMP);
    s.custom_table = p.table;
    s.note_queue = p.queue;
    s.sequence = p.sequence;
    s.current = p.sequence ? p.sequence + p.current : nullptr;
    s.loop_start = p.sequence ? p.sequence + p.loop_start : nullptr;
    s.length = p.length;
    s.routing = p.routing;
    s.option = p.option;
    s.vibra_state = p.vibra;
    s.client_tid = p.client_tid;
    s.volume = p.volume;
    s.loop_counter = p.loop_counter;
    s.repeat_counter = p.repeat_counter;
    s.substitute_note = p.substitute;
    s.transposition = p.transposition;
    s.scale_row = p.scale_row;
    s.continue_token = p.token;
    s.target_volume = p.target;
    s.phase = p.phase;
    std::memcpy(m, &s, sizeof s);
    // The blocks belong to the message now.
    p.table = nullptr;
    p.queue = nullptr;
    p.sequence = nullptr;
    p.length = p.current = p.loop_start = 0;
    // Sent while the player still holds the client; EndTune then releases it without a further end
    // message.
    ConnLayer_SendWithResource(p.client, &p, SRVTONE_TP_RESOURCE, m);
    EndTune(p, false);
}

// An offset into the saved sequence, or its length when the pointer lies
// outside it.
std::uint32_t OffsetIn(const SrvtoneTpSavedState& s, std::uint32_t length, const std::uint8_t* at) {
    // The length as offset makes the first step find no element there and end the pass. The
    // position just behind the last byte is accepted and means the same.
    if (!s.sequence || at < s.sequence || at > s.sequence + length) return length;
    return static_cast<std::uint32_t>(at - s.sequence);
}

// Takes a tune over from a message that Save built, including the three blocks it points to, and
// asks for a new layer. The restore answer goes out at once, while the play answer follows from
// LayerCreated under the transaction id of the original play request.
void Restore(Player& p, void* sender, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = n ? m[0] : 0;
    if (n < SRVTONE_TP_SAVED_STATE_SIZE) {
        SimTraceWrite("SRVTONE_TunePlayer: restore request too short, dropped");
        ToClient(p, sender, tid, SRVTONE_TP_RESTORE_RESP, SRVTONE_TP_SHORT_SIZE);
        return;
    }
    SrvtoneTpSavedState s;
    std::memcpy(&s, m, sizeof s);
    if (p.state != SRVTONE_TP_STATE_READY) {
        // The blocks came with the message, so a player that cannot take the tune has to free them
        // here.
        FreeBlock(s.sequence);
        FreeBlock(s.custom_table);
        FreeBlock(s.note_queue);
        ToClient(p, sender, tid, SRVTONE_TP_RESTORE_RESP, SRVTONE_TP_SHORT_SIZE);
        return;
    }
    p.client = sender ? ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    p.client_tid = s.client_tid;
    p.tempo = s.tempo_factor;
    // Written as a negated range so that a value that is not a number is replaced too. The upper
    // bound is the largest tempo an element can set, 255 / 2, and keeps Timing within its 16 bits.
    if (!(p.tempo >= 0 && p.tempo <= 127.5)) p.tempo = kDefaultTempo;
    p.table = s.custom_table;
    p.queue = s.note_queue;
    if (p.queue && p.queue[0] > kQueueMax) p.queue[0] = kQueueMax;
    p.sequence = s.sequence;
    p.length = p.sequence ? Bounded(p.sequence, s.length) : 0;
    p.current = OffsetIn(s, p.length, s.current);
    p.loop_start = OffsetIn(s, p.length, s.loop_start);
    p.routing = s.routing;
    p.option = s.option;
    p.vibra = s.vibra_state <= 2 ? s.vibra_state : 0;
    p.volume = s.volume;
    p.loop_counter = s.loop_counter;
    p.repeat_counter = s.repeat_counter;
    p.substitute = s.substitute_note;
    p.transposition = s.transposition;
    p.scale_row = s.scale_row;
    p.token = s.continue_token;
    p.target = s.target_volume;
    p.phase = s.phase <= 7 ? s.phase : 6;
    // The new layer knows neither path nor generator settings, so the next note has to send them
    // all again.
    p.note_gen = p.dtmf_gen = p.sounding = 0;
    if (s.phase_ticks) Start(p, SRVTONE_TP_TIMER_PHASE, s.phase_ticks);
    if (s.ramp_ticks) Start(p, SRVTONE_TP_TIMER_RAMP, s.ramp_ticks);
    if (p.vibra == 1) {
        // The state is set to the opposite first, because Vibra sends nothing when the state
        // already matches. This way the vibra really gets the saved setting.
        p.vibra = 2;
        Vibra(p, true);
    } else if (p.vibra == 2) {
        p.vibra = 1;
        Vibra(p, false);
    }
    const std::uint8_t b[] = {0, AUD_LAYER_CREATE_REQ, kClientType, 0};
    ToAudio(p, b, sizeof b);
    p.state = SRVTONE_TP_STATE_REGISTERING;
    ToClient(p, sender, tid, SRVTONE_TP_RESTORE_RESP, SRVTONE_TP_SHORT_SIZE);
}

void StopReq(Player& p, void* sender, std::uint8_t tid) {
    if (p.state == SRVTONE_TP_STATE_REGISTERING || p.state == SRVTONE_TP_STATE_INACTIVE) {
        HOST_CHECK(p.state == SRVTONE_TP_STATE_PLAYING && "stop request while no tune plays");
        return;
    }
    // A running tune ends only for its own client, which gets the end message before the stop
    // answer. Another sender gets the answer and the tune plays on.
    if (p.state == SRVTONE_TP_STATE_PLAYING && SameClient(p, sender)) EndTune(p, true);
    ToClient(p, sender, tid, SRVTONE_TP_STOP_RESP, SRVTONE_TP_SHORT_SIZE);
}

void VolumeReq(Player& p, const std::uint8_t* m, std::uint32_t n) {
    if (n < 5) {
        SimTraceWrite("SRVTONE_TunePlayer: volume request too short, dropped");
        return;
    }
    if (p.state != SRVTONE_TP_STATE_REGISTERING && p.state != SRVTONE_TP_STATE_PLAYING) return;
    // 0xFF leaves a field unchanged. A new volume also replaces the target, so a ramp ends at its
    // next expiry. Nothing is sent here: the level is heard from the next note on.
    if (m[2] != 0xFF) p.volume = p.target = m[2];
    if (m[3] != 0xFF) {
        // The second byte is an upper limit: volume 8 with target 10 and limit 6 gives 6 for both.
        if (p.volume > m[3]) p.volume = m[3];
        if (p.target > m[3]) p.target = m[3];
    }
    if (m[4] == 0) {
        // The order matters: Vibra sends the switch-off only from state 1, so the state may become
        // 0 only afterwards.
        Vibra(p, false);
        p.vibra = 0;
    } else if (m[4] == 1 && p.vibra == 0) {
        p.vibra = 2;
    }
}

// ---- The audio server's answers ----

void LayerCreated(Player& p, const std::uint8_t* m, std::uint32_t n) {
    if (n < 3) {
        SimTraceWrite("SRVTONE_TunePlayer: layer answer too short, dropped");
        return;
    }
    if (!HOST_CHECK(p.state == SRVTONE_TP_STATE_REGISTERING && "this->State==STATE_REGISTERING")) return;
    if (!g_offline.on) {
        SimTonePlayerOpen();
        srvtone_testsound_open();
    }
    // Must be stored before Step, since each attribute set names this layer.
    p.layer = m[2];
    ToClient(p, p.client, p.client_tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_OK);
    p.state = SRVTONE_TP_STATE_PLAYING;
    // A restored tune that was waiting for its client keeps waiting; Play runs the step when the
    // client's request comes.
    if (p.token != 2) Step(p);
    // Step may already have ended the tune, so the state is tested again before the ramp starts.
    if (p.state == SRVTONE_TP_STATE_PLAYING && p.volume != p.target) Start(p, SRVTONE_TP_TIMER_RAMP, kRampTicks);
}

void LayerRefused(Player& p) {
    if (p.state != SRVTONE_TP_STATE_REGISTERING) return;
    SimTraceWrite("SRVTONE_TunePlayer: the audio server refused a layer, the tune ends");
    // The soft start timer, and after a restore the phase and ramp timers, may already be running
    // although no layer was given. There is no layer to delete, so EndTune is not used.
    for (std::uint8_t user : kUsers) Stop(p, user);
    Vibra(p, false);
    p.state = SRVTONE_TP_STATE_READY;
    if (p.hold == 2) p.hold = 1;
    ToClient(p, p.client, p.client_tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_PLAY_RESP_SIZE, SRVTONE_TP_STATUS_BUSY);
    FreeTune(p);
    ReleaseClient(p);
}

void LayerDeleted(Player& p) {
    SimTonePlayerClose();
    srvtone_testsound_close();
    // A volume of -1 tells the hook that the tone player was closed, as distinct from the volume 0
    // of a silence.
    if (const SrvtoneTpPlayHook hook = g_hook.load()) hook(-1, 0);
    // Completes the stop that Deactivate left open. After an ordinary end of a tune the state is
    // not INACTIVE and nothing is acknowledged.
    if (p.state == SRVTONE_TP_STATE_INACTIVE) CM_ComMgr_StateAck(&p, 0);
}

void AttributeAnswered(Player& p, std::uint8_t tid) {
    if (p.state != SRVTONE_TP_STATE_PLAYING) return;
    // The note's time begins when the audio server has answered, not when the request was sent.
    if (tid == kTidTimeNote) Start(p, SRVTONE_TP_TIMER_NOTE, static_cast<std::uint32_t>(p.note_ticks));
    else if (tid == kTidRunStep) Step(p);
}

void HwStatus(Player& p, const std::uint8_t* m, std::uint32_t n) {
    if (n < 3) {
        SimTraceWrite("SRVTONE_TunePlayer: hardware status too short, dropped");
        return;
    }
    if (m[2] != 0) {
        p.hold = 1;
        return;
    }
    const bool waiting = p.hold == 2;
    // Cleared before the step, as Note and Dtmf would otherwise go back to waiting.
    p.hold = 0;
    if (waiting) Step(p);
}

void NotIdentified(Player& p, void* sender, std::uint16_t key, const std::uint8_t* m, std::uint32_t n) {
    if (!sender) return;
    const std::uint8_t id = n > 1 ? m[1] : 0;
    // A "not identified" or "undeliverable" message gets no such answer itself; two objects could
    // otherwise answer each other without end.
    if (id == KMF_COMMON_MESSAGE && n > 2 && m[2] == AUD_COMMON_NOT_IDENTIFIED) return;
    if (id == KMF_COMMON_MESSAGE && n > 2 && m[2] == KMF_UNDELIVERABLE) return;
    std::uint8_t* a = NewMessage(8);
    if (!a) return;
    a[0] = n ? m[0] : 0;
    a[1] = KMF_COMMON_MESSAGE;
    a[2] = AUD_COMMON_NOT_IDENTIFIED;
    a[3] = id;
    a[5] = n > 2 ? m[2] : 0;
    ConnLayer_SendWithResource(sender, &p, static_cast<std::uint8_t>(key >> 8), a);
}

// The message is freed when this returns, so handlers copy what they keep. Blocks it points to are
// separate and belong to the handler that reads them.
void Handle(Player& p, void* sender, std::uint16_t key, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = n ? m[0] : 0;
    switch (key) {
    case SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_PLAY_REQ: Play(p, sender, m, n); return;
    case SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_SAVE_REQ: Save(p, sender, tid); return;
    case SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_RESTORE_REQ: Restore(p, sender, m, n); return;
    case SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_STOP_REQ: StopReq(p, sender, tid); return;
    case SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_VOLUME_REQ: VolumeReq(p, m, n); return;
    case AUD_RESOURCE << 8 | AUD_LAYER_CREATE_RESP: LayerCreated(p, m, n); return;
    case AUD_RESOURCE << 8 | AUD_LAYER_CREATE_FAIL_RESP: LayerRefused(p); return;
    case AUD_RESOURCE << 8 | AUD_LAYER_DELETE_RESP: LayerDeleted(p); return;
    case AUD_RESOURCE << 8 | AUD_LAYER_DELETE_FAIL_RESP: return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_RESP: AttributeAnswered(p, tid); return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_FAIL_RESP:
        // Nothing was changed; the tune goes on as after the answer.
        ++p.refused_sets;
        AttributeAnswered(p, tid);
        return;
    case AUD_RESOURCE << 8 | AUD_HW_STATUS_IND: HwStatus(p, m, n); return;
    case kAccResource << 8 | kAccVibraResp: return;
    default: NotIdentified(p, sender, key, m, n); return;
    }
}

// ---- Framework events ----

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    Handle(*static_cast<Player*>(o), ooc_as<void>(a1), static_cast<std::uint16_t>(a3), m, kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return 0;
}

// A request the audio server could not take (it is stopped, as when the
// audio task's group is deactivated with the player): a layer deletion
// counts as done, so that a deferred stop completes; a layer creation as
// refused.
OocWord Undeliverable(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    Player& p = *static_cast<Player*>(o);
    switch (static_cast<std::uint16_t>(a3)) {
    case AUD_RESOURCE << 8 | AUD_LAYER_DELETE_REQ: LayerDeleted(p); break;
    case AUD_RESOURCE << 8 | AUD_LAYER_CREATE_REQ: LayerRefused(p); break;
    default: break;
    }
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    Player& p = *static_cast<Player*>(o);
    // Drops an expiry that was already under way when the tune ended.
    if (p.state != SRVTONE_TP_STATE_PLAYING) return 0;
    switch (a2) {
    case SRVTONE_TP_TIMER_NOTE: Step(p); break;
    case SRVTONE_TP_TIMER_PHASE:
        // In phase 4 the intro's tune has already ended and nothing else would continue it, so the
        // step runs here. Otherwise the mark is enough: the note that sounds finishes, and its
        // step starts the pause.
        if (p.phase == 4) Step(p);
        else p.phase = 4;
        break;
    case SRVTONE_TP_TIMER_RAMP:
        // One volume step per expiry, so going from 3 to 5 takes two. The timer restarts itself
        // until the target is reached.
        if (p.volume < p.target) ++p.volume;
        else if (p.volume > p.target) --p.volume;
        if (p.volume != p.target) Start(p, SRVTONE_TP_TIMER_RAMP, kRampTicks);
        break;
    case SRVTONE_TP_TIMER_SOFT_START:
        if (p.volume < p.target) ++p.volume;
        break;
    default: break;
    }
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_TunePlayer_Class, o, id, a1, a2, a3);
    auto* p = static_cast<Player*>(o);
    // The superclass has filled this part already. It is saved across the clearing of the whole
    // object below and put back.
    const ConnLayer base = p->cl;
    *p = Player{};
    p->cl = base;
    p->tempo = kDefaultTempo;
    p->state = SRVTONE_TP_STATE_INACTIVE;
    const auto number = static_cast<std::uint16_t>(a2);
    CM_ComMgr_Register(o, number, 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    const std::uint8_t device = inst ? inst->ComMgr_Dev : ZN_DEV_OWN;
    const std::uint8_t added = zn_name_add(SRVTONE_TP_NAME, device, number, 4);
    HOST_CHECK(added == 0 && "name 0x4FFE1 registered");
    {
        std::lock_guard<std::mutex> lock(g_view_lock);
        // Published last, when the fields are set, so that a view does not meet a half-built
        // player.
        g_player.store(p);
    }
    return ooc_ptr(o);
}

OocWord StartEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&SRVTONE_TunePlayer_Class, o, id, a1, a2, a3);
    Player& p = *static_cast<Player*>(o);
    if (!p.audio) p.audio = CM_ComMgr_FindServer(AUD_RESOURCE);
    // Deactivate deletes the timers, so each start creates them anew.
    CM_Timer_CreateSet(std::span<std::uint32_t>(p.timers), kUsers, &p);
    p.state = SRVTONE_TP_STATE_READY;
    return r;
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Player& p = *static_cast<Player*>(o);
    CM_Timer_DeleteSet(std::span<std::uint32_t>(p.timers), kUsers);
    if (p.state == SRVTONE_TP_STATE_REGISTERING || p.state == SRVTONE_TP_STATE_PLAYING) {
        Vibra(p, false);
        const std::uint8_t b[] = {0, AUD_LAYER_DELETE_REQ, p.layer, 0};
        ToAudio(p, b, sizeof b);
        p.layer = 0;
        // The stop is left open here until the audio server answers the layer deletion;
        // LayerDeleted then acknowledges with 0. It does so only in state INACTIVE, which is set
        // below.
        CM_ComMgr_StateAck(&p, 2);
        if (p.hold == 2) p.hold = 1;
        // Nobody takes the tune over: its blocks go here.
        FreeTune(p);
        ReleaseClient(p);
    }
    // The audio server is released only after the deletion request above has been sent through it.
    if (p.audio) ooc_send0(p.audio, CL_RELEASE);
    p.audio = nullptr;
    p.state = SRVTONE_TP_STATE_INACTIVE;
    return ooc_send_super(&SRVTONE_TunePlayer_Class, o, id, a1, a2, a3);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Player& p = *static_cast<Player*>(o);
    zn_name_remove(SRVTONE_TP_NAME);
    CM_Timer_DeleteSet(std::span<std::uint32_t>(p.timers), kUsers);
    FreeTune(p);
    ReleaseClient(p);
    {
        // A view holds this lock until it has copied the fields, so the pointer is not withdrawn
        // in the middle of a copy.
        std::lock_guard<std::mutex> lock(g_view_lock);
        if (g_player.load() == &p) g_player.store(nullptr);
    }
    return ooc_send_super(&SRVTONE_TunePlayer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},     {OOC_FINALIZE, Finalise},  {CL_START, StartEvent},
                            {CL_DEACTIVATE, Deactivate},    {CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Timer},
                            {CL_UNDELIVERABLE, Undeliverable}, {0, nullptr}};

}  // namespace

// The 7 is the number of handlers in kEvents without the closing entry and must change with that
// table.
const OocClass SRVTONE_TunePlayer_Class = {&SRVTONE_TunePlayer_Class, &ConnLayer_Class, kEvents, 7, sizeof(Player),
                                           "SRVTONE_TunePlayer"};

std::uint16_t srvtone_tp_builtin_frequency(std::uint8_t index) {
    // An index past the table, as a transposition can produce, gives 0 and so plays as a rest.
    return index < sizeof kBuiltin / sizeof kBuiltin[0] ? kBuiltin[index] : 0;
}

int srvtone_tp_dtmf_frequency(std::uint8_t c) {
    if (c == 0) return 0;
    // One frequency stands for each character: '5' gives 900, '*' gives 1500, and '#', seven codes
    // below '*', gives 1150.
    if (c >= '0' && c <= '9') return 400 + 100 * (c - '0');
    return 1500 + 50 * (c - '*');
}

void srvtone_tuneplayer_os_msg(SimWord message) {
    // The kernel's constant blocks are not the allocator's: freeing them
    // does nothing.
    if (message > CM_TIMER_WORD_LAST) os_block_dealloc(reinterpret_cast<void*>(message));
}

SrvtoneTpView srvtone_tuneplayer_view() {
    std::lock_guard<std::mutex> lock(g_view_lock);
    SrvtoneTpView v{};
    const Player* p = g_player.load();
    // Without a player the view stays zeroed and exists stays false.
    if (!p) return v;
    v.exists = true;
    v.state = p->state;
    v.vibra_state = p->vibra;
    v.layer = p->layer;
    v.client_tid = p->client_tid;
    v.volume = p->volume;
    v.target_volume = p->target;
    v.loop_counter = p->loop_counter;
    v.repeat_counter = p->repeat_counter;
    v.note_generator = p->note_gen;
    v.dtmf_generator = p->dtmf_gen;
    v.substitute_note = p->substitute;
    v.transposition = p->transposition;
    v.continue_token = p->token;
    v.phase = p->phase;
    v.sounding = p->sounding;
    v.hold = p->hold;
    v.queued = p->queue ? p->queue[0] : 0;
    v.note_ticks = p->note_ticks;
    v.tempo_factor = p->tempo;
    v.current = p->current;
    v.length = p->length;
    for (unsigned i = 0; i < 5; ++i) v.timers[i] = p->timers[i];
    v.custom_table = p->table != nullptr;
    v.refused_sets = p->refused_sets;
    return v;
}

void srvtone_tuneplayer_play_hook_set(SrvtoneTpPlayHook hook) { g_hook.store(hook); }

// Plays one request through the same handlers as on the phone, in the caller's thread and without
// messages or real timers. It returns how many events it handed in. The request must hold at least
// SRVTONE_TP_PLAY_REQ_SIZE bytes; its id, sequence pointer and length are replaced here.
unsigned srvtone_tuneplayer_walk_offline(const std::uint8_t* request, const std::uint8_t* sequence,
                                         std::uint32_t length, unsigned budget) {
    g_offline = Offline{};
    g_offline.on = true;
    Player p{};
    p.tempo = kDefaultTempo;
    p.state = SRVTONE_TP_STATE_READY;
    // The player frees its sequence through the allocator, so the caller's bytes are copied into a
    // block. An empty sequence still gets one of one byte.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
    if (!block) return 0;
    if (length) std::memcpy(block, sequence, length);
    std::uint8_t m[SRVTONE_TP_PLAY_REQ_SIZE];
    std::memcpy(m, request, sizeof m);
    m[1] = SRVTONE_TP_PLAY_REQ;
    std::memcpy(m + SRVTONE_TP_PLAY_SEQUENCE, &block, sizeof block);
    std::memcpy(m + SRVTONE_TP_PLAY_LENGTH, &length, sizeof length);
    Play(p, nullptr, m, sizeof m);
    const std::uint8_t created[] = {0, AUD_LAYER_CREATE_RESP, 1, 0};
    LayerCreated(p, created, sizeof created);
    unsigned events = 0;
    for (; events < budget && p.state == SRVTONE_TP_STATE_PLAYING; ++events) {
        // Pending answers come first, oldest first, and then one running timer in the order of
        // kUsers. Tick counts play no part, so a long note costs one event like a short one.
        if (g_offline.count) {
            const std::uint8_t tid = g_offline.answers[0];
            std::memmove(g_offline.answers, g_offline.answers + 1, --g_offline.count);
            AttributeAnswered(p, tid);
            continue;
        }
        std::uint8_t user = 0;
        for (std::uint8_t u : kUsers)
            if (g_offline.running & 1u << u) {
                user = u;
                break;
            }
        if (user) {
            // Cleared before the expiry is handled, because the handler may start the same timer
            // again.
            g_offline.running &= ~(1u << user);
            Timer(&p, CM_TIMER_EXPIRY, 0, user, 0);
            continue;
        }
        if (p.token == 2) {
            // Waiting: a continue, or a queued note value every other time.
            std::uint8_t c[SRVTONE_TP_PLAY_REQ_SIZE] = {};
            c[1] = SRVTONE_TP_PLAY_REQ;
            c[SRVTONE_TP_PLAY_NOTE_VALUE] = events % 2 ? 0xFF : static_cast<std::uint8_t>(events);
            // Play accepts a continue or a value only from the tune's client. The tune was started
            // without one, so the player stands in for it during this call.
            p.client = &p;  // the tune's own client
            Play(p, &p, c, sizeof c);
            p.client = nullptr;
            continue;
        }
        if (p.hold == 2) {
            const std::uint8_t ready[] = {0, AUD_HW_STATUS_IND, 0, 0};
            HwStatus(p, ready, sizeof ready);
            continue;
        }
        break;  // an endless note
    }
    // The budget ran out or the tune rests on something no event will end, so it is closed as a
    // stop would do.
    if (p.state == SRVTONE_TP_STATE_PLAYING) EndTune(p, true);
    FreeTune(p);
    g_offline = Offline{};
    return events;
}
