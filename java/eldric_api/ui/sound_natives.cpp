// The sound natives' state machine. Requests go to the tone server, the
// call server and the profile server through the Java server's request
// machinery; their answers and the subscribed indications come back on the
// Java task through the same machinery, so nothing here takes a lock.
#include "sound_natives.h"

#include <cstring>
#include <iterator>

#include "ringtone.h"
#include "srvtone.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "java_api_ops.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

// The resource number is also the high byte of the key the handlers switch on, and the message id
// is the low byte: the subscription for 0x01 and 0x0C arrives as 0x010C.
constexpr std::uint8_t kCallResource = 0x01;
constexpr std::uint8_t kProfileResource = 0x39;
constexpr std::uint8_t kToneResource = SRVTONE_RESOURCE;
constexpr std::uint16_t kSequenceTone = 0x7FFD;
constexpr std::uint8_t kSequenceType = 16;
constexpr std::uint8_t kRingingSetting = 2;   // 5: silent ringing
constexpr std::uint8_t kWarningSetting = 5;   // non-zero: warning tones on
constexpr int kStopRetries = 3;               // a stop sent without an answer, when it cannot be sent

// A play goes from kReady to kPlayAsked and, once the tone server confirms it, to kPlaying. A stop
// moves either of these to its kStop state, which still waits for the outstanding answer or end
// indication before the machine goes idle. The order matters: Enter tests `t <= kReady` for the
// states in which no sound is active.
enum State { kUninit = 0, kNotAllowed = 1, kReady = 2, kClosed = 3, kPlayAsked = 4, kStopPlayAsked = 5,
             kPlaying = 6, kStopPlaying = 7 };

struct Alert {
    std::uint16_t tone;
    std::uint8_t type;
};
// By alert index 0 to 4.
constexpr Alert kAlerts[5] = {{42, 3}, {16, 8}, {12, 6}, {16, 8}, {13, 4}};

// One suspended Java thread and the value it gets when it is resumed with a result. The result
// must be stored before Enter runs, because Enter releases the waiter.
struct Waiter {
    JavaWaiter w;
    std::int32_t result = 0;
};

struct Sound {
    int state = kUninit;
    // The state that Enter(kReady) really leads to: kReady, kNotAllowed or kClosed. Evaluate keeps
    // it current even during a sound, so the end of the sound lands in the right state.
    int idle = kReady;
    // Both start on the forbidding side, so no sound is allowed until a call answer and an
    // application state say otherwise.
    bool call_active = true, background = true;
    bool settings_mode = false, setting_allows = false;
    bool warning_tones = false, ring_not_silent = false;
    bool call_known = false;
    // Known needs 2 here, one for the ringing setting and one for the warning setting. Indications
    // change the values without counting.
    int settings_count = 0;
    bool is_sequence = true;
    int alert = 255;
    // Reads refused because another request to that server was pending:
    // sent again at the next play0.
    bool call_read_due = false, ringing_read_due = false, warning_read_due = false;
    // Set when status.result already holds the end of a sound, so that Enter does not overwrite it
    // with the idle state.
    bool status_result_set = false;
    bool status_pending = false;
    std::int32_t status_pending_result = 0;
    Waiter status, play, stop;
};

Sound g;

bool AnswerHandler(void*, std::uint32_t, void*, std::uint8_t*, std::uint16_t);
bool IndicationHandler(void*, std::uint32_t, void*, std::uint8_t*, std::uint16_t);
bool AppStateHandler(void*, std::uint32_t, void*, std::uint8_t*, std::uint16_t);

// Resumes the thread if it is still waiting and otherwise just forgets it, so releasing a waiter
// that nobody uses does no harm.
void Release(Waiter& w, bool with_result) {
    if (!java_waiter_waiting(w.w)) {
        w.w.thread = 0;
        return;
    }
    if (with_result) java_waiter_resume_with(w.w, w.result);
    else java_waiter_resume(w.w);
}

// The central transition: it releases the waiters that the new state concerns, then stores the
// state. Asking for kReady stores g.idle instead, so with idle at kNotAllowed, Enter(kReady) from
// kPlaying ends in kNotAllowed and the status thread gets 1, unless a result was set beforehand.
void Enter(int t) {
    const bool changed = t != g.state;
    // The first step out of kUninit ends no sound, so it is not reported to the status thread.
    if (t <= kReady && !(t == kReady && g.state == kUninit)) {
        if (!g.status_result_set) g.status.result = t == kReady ? g.idle : t;
        // A change while the status thread is between two waits is kept
        // for its next wait, so that no end is lost.
        if (java_waiter_waiting(g.status.w)) {
            Release(g.status, changed);
        } else if (changed) {
            g.status_pending = true;
            g.status_pending_result = g.status.result;
        }
        g.status_result_set = false;
        Release(g.stop, changed);
    }
    if (t <= kReady || t == kPlaying || t == kStopPlaying) Release(g.play, changed);
    // Closed is final until Init replaces g; a later request may release waiters but cannot reopen
    // the machine.
    if (g.state == kClosed) return;
    g.state = t == kReady ? g.idle : t;
}

// ---- Requests ----

enum Sent { kSent, kRefused, kNoMemory };

// Callers use keep 0 for a request whose answer goes to AnswerHandler and 2 for one without an
// answer. A null message counts as kNoMemory, so the builders' results can be passed in unchecked.
Sent Send(int keep, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return kNoMemory;
    const bool ok = java_api_send(keep <= 1 ? AnswerHandler : nullptr, keep <= 1 ? &g : nullptr, keep, resource, m);
    return ok ? kSent : kRefused;
}

std::uint8_t* Message(std::uint32_t size, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[1] = id;
    return m;
}

Sent SendCallRead() { return Send(0, kCallResource, Message(2, 0x20)); }

Sent SendSettingRead(std::uint8_t setting) {
    std::uint8_t* m = Message(8, 0x01);
    if (m) {
        m[2] = 1;  // read the current value
        m[3] = 1;  // one sub-block
        m[4] = 1;
        m[5] = 4;
        m[6] = 0xFF;  // the active profile
        m[7] = setting;
    }
    return Send(0, kProfileResource, m);
}

// Names the sound last asked for by Play, from is_sequence and alert: a sequence is stopped by
// handle 0 and type 16, alert 0 by handle 42 and type 3. Play must therefore set both fields
// before any stop can be sent.
std::uint8_t* StopMessage() {
    ToneStopReq r{};
    if (g.is_sequence) {
        r.handle = 0;
        r.tone_type = kSequenceType;
    } else if (g.alert >= 0 && g.alert < 5) {
        r.handle = kAlerts[g.alert].tone;
        r.tone_type = kAlerts[g.alert].type;
    }
    return srvtone_kmf_tone_stop_req_pack(r.tid, r.handle, r.tone_type);
}

// A stop without an answer; a pending request to the tone server that
// keeps it from being sent is dropped, a bounded number of times.
void StopUnanswered() {
    for (int i = 0; i < kStopRetries; ++i) {
        if (Send(2, kToneResource, StopMessage()) == kSent) return;
        java_api_remove_pending(kToneResource);
    }
}

void StopForEvaluation() {
    const Sent s = Send(0, kToneResource, StopMessage());
    if (s != kSent) StopUnanswered();
}

// ---- Evaluation ----

bool Known() { return g.call_known && g.settings_count >= 2; }

// Recomputes the permission after an input has changed; it does nothing until the call state and
// both settings are known. Outside settings mode either setting is enough: with no call and the
// display held, warning tones off and a ringing value of 4 allow sound, a value of 5 does not.
void Evaluate() {
    if (!Known() || g.state == kClosed) return;
    const bool allowed = !g.call_active && !g.background &&
                         (g.settings_mode ? g.setting_allows : (g.warning_tones || g.ring_not_silent));
    if (allowed) {
        g.idle = kReady;
        if (g.state == kUninit || g.state == kNotAllowed) Enter(kReady);
        return;
    }
    g.idle = kNotAllowed;
    // An active sound is stopped but the machine does not go idle yet; the play answer or the end
    // indication does that later. In the two kStop states a stop is already under way, so nothing
    // is sent again.
    if (g.state == kPlayAsked || g.state == kPlaying) {
        StopForEvaluation();
        g.state = g.state == kPlayAsked ? kStopPlayAsked : kStopPlaying;
    } else if (g.state == kUninit || g.state == kReady) {
        // idle is already kNotAllowed here, so this stores kNotAllowed, not kReady.
        Enter(kReady);
    }
}

// Takes one setting of the read chain: the ringing value triggers the read of the warning value. A
// warning read that finds no memory counts as warning tones off, so the chain still completes.
// Callers run Evaluate afterwards.
void SettingReceived(std::uint8_t setting, std::uint8_t value) {
    if (setting == kRingingSetting) {
        g.ring_not_silent = value != 5;
        ++g.settings_count;
        switch (SendSettingRead(kWarningSetting)) {
        case kSent: break;
        case kRefused: g.warning_read_due = true; break;
        case kNoMemory:
            g.warning_tones = false;
            ++g.settings_count;
            break;
        }
    } else if (setting == kWarningSetting) {
        g.warning_tones = value != 0;
        ++g.settings_count;
    }
}

// The reads that were refused before, sent again (play0 in state 0).
void ResendDueReads() {
    if (g.call_read_due) {
        const Sent s = SendCallRead();
        // Only a further refusal keeps the read due. Without memory the cautious value is taken
        // instead, here an active call, so that play0 is not held off for good.
        g.call_read_due = s == kRefused;
        if (s == kNoMemory) {
            g.call_active = true;
            g.call_known = true;
        }
    }
    if (g.ringing_read_due) {
        const Sent s = SendSettingRead(kRingingSetting);
        g.ringing_read_due = s == kRefused;
        if (s == kNoMemory) SettingReceived(kRingingSetting, 5);
    }
    if (g.warning_read_due) {
        const Sent s = SendSettingRead(kWarningSetting);
        g.warning_read_due = s == kRefused;
        if (s == kNoMemory) {
            g.warning_tones = false;
            ++g.settings_count;
        }
    }
    Evaluate();
}

// ---- Handlers ----

bool MatchesPair(std::uint8_t type, std::uint16_t tone) {
    for (const Alert& a : kAlerts)
        if (a.type == type && a.tone == tone) return true;
    return false;
}

// Ends the wait for a play answer. In any other state the answer is ignored, so a late one cannot
// disturb a sound that is already playing or over.
void PlayOutcome(std::int32_t outcome) {
    if (g.state != kPlayAsked && g.state != kStopPlayAsked) return;
    g.play.result = outcome;
    if (outcome == SOUND_PLAYING) Enter(g.state == kPlayAsked ? kPlaying : kStopPlaying);
    else Enter(kReady);
}

bool AnswerHandler(void*, std::uint32_t, void*, std::uint8_t* p, std::uint16_t key) {
    // A missing payload counts as length 0, so the length checks below also cover null.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;

    switch (key) {
    case 0x1F03:
        PlayOutcome(n >= 3 && p[2] == 14 ? SOUND_REJECTED : SOUND_FAILED);
        break;
    case 0x1F02: {
        bool match = false;
        if (n >= 5) {
            // A confirmation for another sound counts as a failed play. For alerts any pair in
            // kAlerts is accepted, not just that of g.alert.
            if (g.is_sequence) match = p[4] == kSequenceType;
            // The handle is big-endian, as every field of the tone server's messages.
            else match = MatchesPair(p[4], static_cast<std::uint16_t>(p[2] << 8 | p[3]));
        }
        PlayOutcome(match ? SOUND_PLAYING : SOUND_FAILED);
        break;
    }
    case 0x0121:
        // An answer too short to hold the call state counts as an active call, which forbids
        // sound.
        g.call_active = n < 3 || p[2] != 0;
        g.call_known = true;
        Evaluate();
        break;
    case 0x3902: {
        // The first setting entry (id 2) from byte 4, each with its length in its byte 1.
        const std::uint32_t count = n >= 4 ? p[3] : 0;
        std::uint32_t at = 4;
        for (std::uint32_t i = 0; i < count && at + 2 <= n; ++i) {
            const std::uint32_t length = p[at + 1];
            if (p[at] == 2) {
                // The setting number is at offset 2 of the entry and its value at offset 8. For an
                // entry at byte 4 these are bytes 6 and 12, so the payload needs at least 13
                // bytes.
                if (at + 9 <= n) SettingReceived(p[at + 2], p[at + 8]);
                break;
            }
            // The length covers the whole entry, header included; a zero would leave the loop on
            // the same entry.
            if (length == 0) break;
            at += length;
        }
        Evaluate();
        break;
    }
    default: break;  // 0x1F05 among them
    }
    return true;
}

bool IndicationHandler(void*, std::uint32_t, void*, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (key) {
    case 0x1F06: {
        // Type and handle sit one byte later than in the 0x1F02 answer only for the type's
        // neighbour fields' order: here the type is byte 3 and the handle bytes 4 and 5.
        if (n < 6 || p[2] != 13) break;
        const bool match = g.is_sequence ? p[3] == kSequenceType
                                         : MatchesPair(p[3], static_cast<std::uint16_t>(p[4] << 8 | p[5]));
        if (match && (g.state == kPlaying || g.state == kStopPlaying)) {
            // The status thread gets 0 for a sound that has ended, as opposed to the 1 or 2 of a
            // change of permission; the flag must be set before Enter.
            g.status.result = 0;
            g.status_result_set = true;
            Enter(kReady);
        }
        break;
    }
    case 0x010C:
        if (n < 3) break;
        g.call_active = p[2] == 1;
        Evaluate();
        break;
    case 0x390B:
        if (n < 9) break;
        if (p[3] == kRingingSetting) g.ring_not_silent = p[8] != 5;
        else if (p[3] == kWarningSetting) g.warning_tones = p[8] != 0;
        else break;
        Evaluate();
        break;
    default: break;
    }
    return true;
}

// Codes 1 and 3 take the display away, 2 gives it back and 4 closes the machine; others, such as
// the initial 0 in Init, change nothing.
void ApplyAppState(int code) {

    switch (code) {
    case 1:
    case 3:
        g.background = true;
        Evaluate();
        break;
    case 2:
        g.background = false;
        Evaluate();
        break;
    case 4:
        g.idle = kClosed;
        // Only these two states need a stop, since the kStop states have already sent theirs. It
        // goes without an answer because nothing acts on one after closing.
        if (g.state == kPlayAsked || g.state == kPlaying) StopUnanswered();
        Enter(kClosed);
        break;
    default: break;
    }
}

// The application state code travels in the sender pointer itself, which is never dereferenced.
bool AppStateHandler(void*, std::uint32_t, void* sender, std::uint8_t*, std::uint16_t) {
    ApplyAppState(static_cast<int>(reinterpret_cast<std::uintptr_t>(sender)));
    return true;
}

// ---- Natives ----

void Init(kvm::NativeCall&) {
    // A thread of an earlier run is forgotten, one of this run resumed.
    for (Waiter* w : {&g.status, &g.play, &g.stop}) Release(*w, false);
    // Must follow the releases above, because it wipes the waiters along with everything else.
    g = Sound{};
    java_api_subscribe(IndicationHandler, &g, kCallResource, 0x0C);
    switch (SendCallRead()) {
    case kSent: break;
    case kRefused: g.call_read_due = true; break;
    case kNoMemory: g.call_known = true; break;  // counts as a call
    }
    if (java_api_suite_flag()) {
        // The suite's own setting replaces both profile reads, so they count as received and only
        // the call state is still awaited.
        g.settings_count = 2;
        g.settings_mode = true;
        std::uint8_t byte = 0;
        g.setting_allows = java_api_engine_setting(0, &byte) && byte != 0;
    } else {
        java_api_subscribe(IndicationHandler, &g, kProfileResource, 0x0B);
        switch (SendSettingRead(kRingingSetting)) {
        case kSent: break;
        case kRefused: g.ringing_read_due = true; break;
        case kNoMemory: SettingReceived(kRingingSetting, 5); break;
        }
    }
    java_api_subscribe(IndicationHandler, &g, kToneResource, 0x06);
    int state = 0;
    // The handler covers later changes; the state at this moment comes back in `state` and is
    // applied by hand.
    java_api_wait_state(AppStateHandler, &g, &state);
    ApplyAppState(state);
    Evaluate();
}

void GetStatusChange(kvm::NativeCall& call) {
    // A change that came while no thread was waiting is handed out at once, without suspending.
    // Only the latest such change is kept.
    if (g.status_pending) {
        g.status_pending = false;
        return call.return_int(g.status_pending_result);
    }
    g.status.result = 0;
    if (!java_waiter_suspend(g.status.w)) {
        call.return_int(SOUND_WRONG_STATE);
        return;
    }
    call.return_int(0);
}

void Play(kvm::NativeCall& call) {
    const std::int32_t type = call.int_arg(1);
    const std::int32_t format = call.int_arg(2);
    // The long fills argument slots 3 and 4, which is why the frequency is read from slot 5.
    const std::int64_t duration = call.long_arg(3);
    const std::int32_t frequency = call.int_arg(5);
    const kvm::Ref data = call.ref_arg(6);
    const std::int32_t gain = call.int_arg(7);
    const std::int32_t loop = call.int_arg(8);
    if (g.state == kUninit) {
        ResendDueReads();
        if (g.state == kUninit) return call.return_int(SOUND_NOT_READY);
    }
    if (g.state != kReady) {
        // Re-entering the same state changes nothing but releases stale waiters without a result:
        // all three in kNotAllowed, only the play waiter in kPlaying and kStopPlaying.
        Enter(g.state);
        return call.return_int(SOUND_WRONG_STATE);
    }
    TonePlayReq r{};
    r.repeat = static_cast<std::uint8_t>(loop == 0 ? 255 : loop);
    r.volume = static_cast<std::uint8_t>(gain);
    // These three live outside the branches because the request only points at their bytes; they
    // must last until the message is packed below.
    std::vector<std::uint8_t> sequence;
    SoundToneSequence tone{};
    ToneSubBlock block{TONE_SB_TONE_SEQUENCE, 0, nullptr};
    if (type == SOUND_TYPE_TONE || type == SOUND_TYPE_RINGING_TONE) {
        r.tone_id = kSequenceTone;
        r.tone_type = kSequenceType;
        r.sub_block_count = 1;
        r.SubBlock = &block;
        if (type == SOUND_TYPE_TONE) {
            tone = sound_tone_sequence(frequency, duration);
            r.flags = tone.option;
            block.data = tone.data;
            block.length = sizeof tone.data;
        } else {
            const std::uint32_t length = data ? kvm::vm_array_length(data) : 0;
            if (!sound_ringtone_sequence(data ? kvm::vm_array_elements(data) : nullptr, length, sequence))
                return call.return_int(sequence.empty() ? SOUND_REJECTED : SOUND_NO_MEMORY);
            block.data = sequence.data();
            block.length = static_cast<std::uint16_t>(sequence.size());
        }
        g.is_sequence = true;
    } else {
        // Checked before kAlerts is indexed. Every type other than the two sequence types comes
        // through here.
        if (format < 0 || format > 4) return call.return_int(SOUND_FAILED);
        r.tone_id = kAlerts[format].tone;
        r.tone_type = kAlerts[format].type;
        r.repeat = 1;
        r.volume = 255;
        g.is_sequence = false;
        g.alert = format;
    }
    switch (Send(0, kToneResource, srvtone_kmf_tone_play_req_pack(&r))) {
    case kNoMemory: return call.return_int(SOUND_NO_MEMORY);
    case kRefused: return call.return_int(SOUND_NOT_SENT);
    case kSent: break;
    }
    // Reached only once the request is sent, so a failed send leaves the machine in kReady.
    // PlayOutcome later replaces this result and resumes the thread.
    g.play.result = SOUND_FAILED;
    java_waiter_suspend(g.play.w);
    g.state = kPlayAsked;
    call.return_int(SOUND_FAILED);
}

void Stop(kvm::NativeCall& call) {
    if (g.state != kPlayAsked && g.state != kPlaying) return call.return_int(SOUND_WRONG_STATE);
    switch (Send(0, kToneResource, StopMessage())) {
    case kNoMemory: return call.return_int(SOUND_NO_MEMORY);
    case kRefused: return call.return_int(SOUND_NOT_SENT);
    case kSent: break;
    }
    // The stop thread stays suspended until the machine goes idle, through a failed play or the
    // end indication; a play confirmed in between only moves on to kStopPlaying.
    g.state = g.state == kPlayAsked ? kStopPlayAsked : kStopPlaying;
    g.stop.result = 0;
    java_waiter_suspend(g.stop.w);
    call.return_int(0);
}

const kvm::NativeMethod kSound[] = {
    {"init0", "()V", Init},
    {"getStatusChange0", "()I", GetStatusChange},
    {"play0", "(IIJI[BII)I", Play},
    {"stop0", "(I)I", Stop},
};
const kvm::NativeTable kTables[] = {{"com/velto/mid/sound/Sound", kSound, std::size(kSound)}};

}  // namespace

// Works in half milliseconds over 5, rounding down: 1000 ms gives 500 / 5 = 100, and 2560 ms would
// give 256 and is held at 255. Zero and negative durations give 1.
std::uint8_t sound_tone_note_length(std::int64_t duration_ms) {
    const std::int64_t h = duration_ms / 2;
    if (h <= 5) return 1;
    return static_cast<std::uint8_t>(h / 5 > 255 ? 255 : h / 5);
}

SoundToneSequence sound_tone_sequence(std::int32_t frequency, std::int64_t duration_ms) {
    SoundToneSequence s{};
    if (frequency == 0) {
        frequency = 500;
        s.option = 17;
    }
    // The frequency goes low byte first, so 500 (0x01F4) becomes F4 01; only its low 16 bits are
    // sent. The final 0x0B is the end code 11 that sound_ringtone_sequence also looks for.
    const std::uint8_t bytes[10] = {0x00, 0x12, static_cast<std::uint8_t>(frequency),
                                    static_cast<std::uint8_t>(frequency >> 8), 0x00, 0x00, 0x41,
                                    sound_tone_note_length(duration_ms), 0x07, 0x0B};
    std::memcpy(s.data, bytes, sizeof bytes);
    return s;
}

// Copies the decoded sequence element by element up to and including the end code 11. On failure
// `out` tells the cause: one byte for no result from the decoder, empty for a sequence without an
// end.
bool sound_ringtone_sequence(const std::uint8_t* bits, std::size_t length, std::vector<std::uint8_t>& out) {
    out.clear();
    std::uint8_t* result = ringtone_bitstream_to_sequence(bits, static_cast<std::uint16_t>(length > 0xFFFF ? 0xFFFF : length));
    if (!result) {
        out.push_back(0);  // not empty: no memory
        return false;
    }
    const std::uint8_t* seq = result + RINGTONE_SEQUENCE_AT;
    const std::uint8_t* end = seq + RINGTONE_SEQUENCE_MAX;
    const std::uint8_t* e = seq;
    bool ended = false;
    while (e < end) {
        if (*e == 11) {
            out.push_back(11);
            ended = true;
            break;
        }
        const std::uint8_t* next = srvtone_seq_next(e);
        // An element reaching past the block is not copied, and the sequence then counts as having
        // no end.
        if (next > end) break;
        if (*e != 2) out.insert(out.end(), e, next);
        e = next;
    }
    // The decoder's block is released here for both outcomes; seq, e and end must not be used
    // after this.
    os_block_dealloc(result);
    if (!ended) {
        out.clear();
        return false;
    }
    if (out.size() < 2) ::host::assert_report("seqlen>=2", __FILE__, __LINE__);
    return true;
}

int sound_state() { return g.state; }

void sound_natives_add(Tables& tables) {
    // The pointers refer to the static kTables, so they stay valid after this call.
    for (const auto& t : kTables) tables.push_back(&t);
}

}  // namespace eldric_ui
