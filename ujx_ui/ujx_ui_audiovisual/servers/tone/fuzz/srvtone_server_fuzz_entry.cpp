/*
 * Runs a real tone server object against stub ports and fake tone objects, and aborts when a
 * property fails. One global cursor, g_in, feeds the settings, the steps and the fakes' answers,
 * so bytes are consumed in the order the server happens to call back. Ports and makers are
 * installed before the server is created and removed after it is deleted. The queue is checked
 * after each step, and the counts of objects, kept requesters and live blocks must balance at the
 * end.
 */
#include "srvtone_server_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvtone.h"
#include "srvtone_toneobject.h"
#include "srvtone_tunecontrol.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size, at;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};
Reader g_in{nullptr, 0, 0};
SRVTONE_TuneControl* g_server = nullptr;

// Takes the line as an argument so that the Check macro reports the place of the failed check, not
// this function.
void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "srvtone_server_fuzz: property broken at line %d\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

// Adds pool blocks and heap allocations, so a leak from either shows in the final comparison.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// ---- Ports: answers are checked for their shape and dropped ----

void Reply(SRVTONE_TuneControl*, void*, std::uint8_t, const std::uint8_t* b, std::uint32_t n) {
    // The bounds are the shortest answer, a status-only response of 3 bytes, and the longest, the
    // 36-byte status response.
    Check(n >= 3 && n <= 36);
    (void)b;
}
void Indicate(SRVTONE_TuneControl*, const std::uint8_t* b, std::uint32_t n) {
    // 8 bytes is the size of a tone event (0x06), 5 that of a tune finished indication (0x20).
    Check(n == 8 || n == 5);
    Check(b[1] == 0x06 || b[1] == 0x20);
}
void ToResource(SRVTONE_TuneControl*, std::uint8_t resource, const std::uint8_t*, std::uint32_t n) {
    Check(n == 2 || n == 3);
    Check(resource == 0x01 || resource == 0x17 || resource == 0x1C);
}
std::uint32_t g_next_timer = 100;
// Handles are just rising numbers and no timer runs behind them; expiries come from TimerStep.
std::uint32_t TimerCreate(SRVTONE_TuneControl*, std::uint8_t) { return g_next_timer++; }
void TimerStart(std::uint32_t, std::uint16_t ticks) { Check(ticks == SRVTONE_GUARD_TICKS); }
void TimerNone(std::uint32_t) {}
int g_kept = 0;
void* Keep(void* r) {
    ++g_kept;
    return r;
}
void Release(void* r) {
    if (r) --g_kept;
}

SrvtoneTypeSettings g_settings[32];
bool g_have[32];
bool SettingsRead(std::uint8_t type, SrvtoneTypeSettings* out) {
    // Types from 32 up and types without a record are both answered as missing, which makes the
    // server cope with absent settings.
    if (type >= 32 || !g_have[type]) return false;
    *out = g_settings[type];
    return true;
}
// Maps ids onto types 0 to 30: 403 gives 0, 404 gives 1.
std::uint8_t ToneType(std::uint16_t id) { return static_cast<std::uint8_t>(id % 31); }
// A note sequence: a header byte, the end code last.
std::uint32_t SequenceCheck(CM_Source* source, int) {
    CM_Fragment* f = CM_Source_PeekFragment(source);
    if (!f || f->read >= f->length) return 0;
    // The unread part starts at offset + read. The test above ensures at least one byte, so d[n -
    // 1] is valid; a single byte fails, as it cannot be both header and end code.
    const std::uint8_t* d = f->data + f->offset + f->read;
    const std::uint32_t n = f->length - f->read;
    return (d[0] == 0 || d[0] == 12) && d[n - 1] == 11 ? 1 : 0;
}
std::uint8_t Construct(SRVTONE_TuneControl*) { return 0; }
void Start(SRVTONE_TuneControl*) {}
bool Catalogue(SRVTONE_TuneControl*, void*, std::uint8_t*) { return false; }
void Profile(std::uint16_t, const std::uint8_t*, std::uint32_t) {}
void Reset(std::uint8_t) {}

// Filled by position, so the order must follow the port structure; TimerNone serves two
// neighbouring timer ports.
const SrvtoneTuneControlPorts kPorts = {Reply,       Indicate,      ToResource, TimerCreate, TimerStart, TimerNone,
                                        TimerNone,   Keep,          Release,    SettingsRead, ToneType,  SequenceCheck,
                                        Construct,   Start,         Catalogue,  Profile,     Reset};

// ---- Fake tone objects: each request reads what to answer and whether to
// notify at once ----

struct Fake {
    const OocClass* cls;
    bool takes_source;
};
int g_objects = 0;

OocWord FakeRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Fake*>(o);
    // One byte scripts the whole request: bit 0 is the answer where one is given, bit 1 asks for a
    // notification, the bits from 2 up choose its code modulo 5, and bit 5 is its flag. For
    // example 0x26 notifies with 9 % 5 = 4, TO_VIBRA_NTF, and flag 1.
    const std::uint8_t what = g_in.byte();
    const auto code = static_cast<std::uint8_t>(a2);
    auto* server = ooc_as<void>(a1);
    // Worked out before the notification, since self may be gone by the time the function returns.
    const OocWord answer = (code == TO_ADD_BUFFER_REQ || code == TO_DATA_VIBRA_REQ) ? (what & 1) : 0;
    // A note sequence or MIDI object takes the play request's source over.
    if (code == TO_PLAY_REQ && self->takes_source) {
        auto* block = ooc_as<SrvtonePlayBlock>(a3);
        if (block && block->source) ooc_send0(block->source, OOC_DELETE);
    }
    if (what & 2) {
        static const std::uint8_t kCodes[] = {TO_STARTED_NTF, TO_FINISHED_NTF, TO_PAUSED_NTF, TO_RESUMED_NTF,
                                              TO_VIBRA_NTF};
        // The object may be deleted by its notification: nothing of it is
        // touched afterwards.
        ooc_send(server, SRVTONE_TO_NOTIFY, ooc_ptr(o), kCodes[(what >> 2) % 5], (what >> 5) & 1);
    }
    return answer;
}
OocWord FakeFinalize(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // Pairs with the increment in Make; the run ends with a check that the count is back at 0.
    --g_objects;
    return 0;
}
const OocEvent kFakeEvents[] = {{SRVTONE_TO_REQUEST, FakeRequest}, {OOC_FINALIZE, FakeFinalize}, {0, nullptr}};
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 2, sizeof(Fake), "FuzzToneObject"};

void* Make(bool takes_source) {
    // Now and then no object can be had.
    if (g_in.more() && g_in.data[g_in.at] == 0xEE) return nullptr;
    auto* f = static_cast<Fake*>(ooc_new(&kFakeClass, nullptr, 0, 0));
    f->takes_source = takes_source;
    ++g_objects;
    return f;
}
void* MakeSequence() { return Make(true); }
void* MakeMidi() { return Make(true); }
void* MakeVibra() { return Make(false); }
const SrvtoneToneObjectMakers kMakers = {MakeSequence, MakeMidi, MakeVibra};

// ---- A tune source of category 9: its number's low byte picks the data ----

constexpr std::uint32_t kTuneCategory = 9;
// Header, note, control and end code; the next one starts with the waiting header and holds the
// wait-note and take-note codes.
const std::uint8_t kSequence[] = {0, 64, 10, 11};
const std::uint8_t kWaiting[] = {12, 13, 14, 11};
// A MIDI header chunk that announces 6 bytes but stops after the format and track count, before
// the time division.
const std::uint8_t kMidi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1};
const std::uint8_t kRmf[] = {'I', 'R', 'E', 'Z', 0};

OocWord SourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kSourceEvents[] = {{OOC_CONSTRUCT, SourceConstruct}, {0, nullptr}};
const OocClass kSourceClass = {&kSourceClass, &CM_Source_Class, kSourceEvents, 1, sizeof(CM_Source), "FuzzTune"};

OocWord SourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base construct must run first, because the source's id is read right after it.
    ooc_send_super(&kSourceClass, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    const std::uint8_t* d = nullptr;
    std::uint32_t n = 0;
    // Bits 0 and 1 choose the data and bit 2 suppresses it: number 1 delivers kWaiting, number 5
    // leaves the source empty and without an end of data.
    switch (s->id.number & 3) {
    case 0: d = kSequence, n = sizeof kSequence; break;
    case 1: d = kWaiting, n = sizeof kWaiting; break;
    case 2: d = kMidi, n = sizeof kMidi; break;
    default: d = kRmf, n = sizeof kRmf; break;
    }
    if (s->id.number & 4) return ooc_ptr(o);  // no data
    // The arrays are constant, so the fragment gets a block of its own that can be freed with the
    // source.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(n));
    std::memcpy(copy, d, n);
    CM_Source_Write(s, CM_Fragment_Init(nullptr, copy, n, 0, nullptr));
    CM_Source_EndOfData(s);
    return ooc_ptr(o);
}

// Keys the steps pick from: everything the server handles, and some it does not.
const std::uint16_t kKeys[] = {0x1F01, 0x1F01, 0x1F01, 0x1F04, 0x1F1A, 0x1F1A, 0x1F1E, 0x1F22, 0x1F2A,
                               0x1F36, 0x1F38, 0x1F40, 0x1F07, 0x1FF0, 0x1F99, 0x0103, 0x0153, 0x0104,
                               0x0109, 0x0121, 0x1701, 0x1721, 0x1C12, 0x1C64, 0x1CF0, 0x3125, 0x312F,
                               0x3001, 0x3902, 0x390B, 0x3A04, 0x5555};

void MessageStep() {
    // Repeated keys in the table weight the draw: 0x1F01 fills 3 of the 32 places and 0x1F1A fills
    // 2.
    const std::uint16_t key = kKeys[g_in.byte() % (sizeof kKeys / sizeof kKeys[0])];
    std::uint8_t length = g_in.byte() % 48;
    // A play request with a sequence of its own, now and then.
    const bool sequence = key == 0x1F01 && length > 32;
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return;
    for (std::uint8_t i = 0; i < length; ++i) m[i] = g_in.byte();
    // Keeps the payload's message id in step with the low byte of the key it is sent under.
    if (length >= 2) m[1] = static_cast<std::uint8_t>(key);
    if (sequence) {
        // Claims a sequence length that is exact, one too long or one too short. With length 40
        // the room is 18; low bits 01 of m[3] claim 19, 10 claim 17, and 00 or 11 claim 18. This
        // has to precede the write to m[3] below.
        const std::uint16_t l = static_cast<std::uint16_t>(length - 22 + (m[3] & 1) - (m[3] & 2 ? 1 : 0));
        // Bytes 2 and 3 form the big-endian tone id 0x7FFD, which means sound data in the request.
        m[2] = 0x7F;
        m[3] = 0xFD;
        // The sub-block count is normally 1; one value in eight turns it into 2, which the format
        // does not allow.
        m[15] = (m[15] & 7) == 0 ? 2 : 1;
        m[16] = TONE_SB_TONE_SEQUENCE;
        // Bytes 18 and 19 cover the sub-block with its 6 header bytes, 20 and 21 the sequence
        // alone.
        m[18] = static_cast<std::uint8_t>((l + 6) >> 8);
        m[19] = static_cast<std::uint8_t>(l + 6);
        m[20] = static_cast<std::uint8_t>(l >> 8);
        m[21] = static_cast<std::uint8_t>(l);
        m[22] = (m[22] & 1) ? 12 : 0;
        m[length - 1] = 11;
    } else if (key == 0x1F01 && length >= 4 && (m[3] & 3) == 0) {
        m[2] = 0;  // a tone of category 7
    }
    // Tune sources of the test category, now and then.
    if (key == 0x1F1A && length >= 4 && (m[2] & 1)) {
        m[2] = 0;
        m[3] = kTuneCategory;
    }
    // Static, so the requester's address stays valid if the server holds it beyond this message.
    static ConnLayer requester = {&ConnLayer_Class, 0x99, 0x20, COMMMGR_NOT_REGISTERED_INDEX};
    ooc_send(g_server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(m), key);
}

void NotifyStep() {
    const std::uint8_t at = g_in.byte() % SRVTONE_QUEUE_PLACES;
    const std::uint8_t code = g_in.byte() % 9;
    const std::uint8_t flag = g_in.byte() & 1;
    SrvtoneQueueEntry* e = g_server->queue[at];
    // An object the server does not know is ignored.
    void* object = e ? (flag && e->vibra ? e->vibra : e->tone_object) : reinterpret_cast<void*>(0x1234);
    ooc_send(g_server, SRVTONE_TO_NOTIFY, ooc_ptr(object), code, flag);
}

void TimerStep() {
    const std::uint8_t user = g_in.byte() % 8;
    ooc_send(g_server, CM_TIMER_EXPIRY, 0, user, 0);
}

}  // namespace

int srvtone_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    CM_Source_RegisterCategory(kTuneCategory, &kSourceClass);
    CM_Source_RegisterCategory(7, &kSourceClass);
    // Taken after the categories are registered, so blocks that registration may hold do not count
    // as leaks.
    const std::uint32_t live = LiveBlocks();
    g_in = Reader{data, size, 0};
    srvtone_tunecontrol_ports_set(&kPorts);
    srvtone_tunecontrol_makers_set(&kMakers);
    // The settings: which types have a record, and their bytes.
    for (unsigned t = 0; t < 32; ++t) {
        // The global type always has a record and consumes no byte here; each other type uses one
        // and lacks a record when its low two bits are 0.
        g_have[t] = t == SRVTONE_GLOBAL_TYPE || (g_in.byte() & 3) != 0;
        SrvtoneTypeSettings& r = g_settings[t];
        r = SrvtoneTypeSettings{};
        r.main_category = (g_in.byte() & 1) ? kTuneCategory : 0xFFFF;
        r.main_number = g_in.byte();
        r.alt_category = kTuneCategory;
        r.alt_number = g_in.byte();
        // The range 0 to 11 goes one past SRVTONE_VOLUME_MAX, so an excessive volume is tried too.
        r.volume = g_in.byte() % 12;
        r.transposition = static_cast<std::int8_t>(g_in.byte());
        r.priority = g_in.byte() % 6;
        r.repeat = g_in.byte() % 3;
        r.flags = static_cast<std::uint16_t>(g_in.byte() << 8 | g_in.byte());
        r.option = g_in.byte();
        r.routing = g_in.byte() % 3;
    }
    // These counters outlive a call, so each input starts them afresh.
    g_objects = 0;
    g_kept = 0;
    g_server = static_cast<SRVTONE_TuneControl*>(ooc_new(&SRVTONE_TuneControl_Class, nullptr, 0, 0));
    Check(g_server != nullptr);
    // The step limit bounds the run time of long inputs.
    for (int steps = 0; g_in.more() && steps < 96; ++steps) {
        // Of the six values three send a message, two notify and one expires a timer.
        switch (g_in.byte() % 6) {
        case 0:
        case 1:
        case 2: MessageStep(); break;
        case 3:
        case 4: NotifyStep(); break;
        default: TimerStep(); break;
        }
        // Positions are filled from 0 without gaps.
        bool gap = false;
        for (const SrvtoneQueueEntry* e : g_server->queue) {
            // Once an empty place has been seen, no later place may be filled.
            Check(!(gap && e));
            gap = gap || !e;
        }
    }
    // Deleted while the ports and makers are still installed, because the teardown may call them
    // to release requesters or stop timers.
    ooc_send0(g_server, OOC_DELETE);
    g_server = nullptr;
    srvtone_tunecontrol_makers_set(nullptr);
    srvtone_tunecontrol_ports_set(nullptr);
    Check(g_objects == 0);
    // Prints the imbalance first, as the check below reports no more than its line.
    if (g_kept) std::fprintf(stderr, "kept %d\n", g_kept);
    Check(g_kept == 0);
    Check(LiveBlocks() == live);
    return 0;
}
