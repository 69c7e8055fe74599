/*
 * Runs the MIDI server core against ports that record what it sends in one shared log and queue
 * the partners' answers there. A test puts a message in, the core calls the ports during that
 * call, and Pump then feeds the queued answers back until none are left. The flags and held ids in
 * the log choose which answers come. Construct must install the ports before it constructs and
 * starts the core.
 */
#include "midi_server_fixture.h"

#include <cstdio>

#include "fs.h"
#include "pmm.h"

namespace midi_test {

namespace {

Log g_log;

// Builds the tags of the order list, a letter and two hex digits: kind "A" with 0x14 gives "A14".
std::string Hex(const char* kind, unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%s%02X", kind, v);
    return b;
}

// Message and receiver are pushed together, so the same index in both lists belongs to one send. A
// message too short to hold an id is logged as "CFF".
void ToClient(void* to, const std::uint8_t* b, std::uint32_t n) {
    g_log.client.emplace_back(b, b + n);
    g_log.client_to.push_back(to);
    g_log.order.push_back(Hex("C", n > 1 ? b[1] : 0xFF));
}
void Indicate(const std::uint8_t* b, std::uint32_t n) { g_log.indications.emplace_back(b, b + n); }

// Answers are only queued, never delivered from here, so the core is not re-entered while it is
// still sending. A key is the resource in the high byte and the message id in the low one: 0x0B15
// is message 0x15 from resource 0x0B.
void* ToServer(std::uint8_t resource, const std::uint8_t* b, std::uint32_t n) {
    const Bytes m(b, b + n);
    switch (resource) {
        case MIDI_AUDIO_RESOURCE:
            g_log.audio.push_back(m);
            g_log.order.push_back(Hex("A", m.at(1)));
            if (m[1] == 0x00)
                g_log.queue.push_back(g_log.refuse_layer ? Queued{0x0B02, {0, 0x02, 8, 0}}
                                                         : Queued{0x0B01, {0, 0x01, 5, 0}});
            if (m[1] == 0x14)
                g_log.queue.push_back(g_log.fail_set ? Queued{0x0B16, {0, 0x16, 5, 0}}
                                                     : Queued{0x0B15, {0, 0x15, 5, 0}});
            // A made-up non-null handle; nothing in this fixture dereferences it.
            return reinterpret_cast<void*>(0xA0D10);
        case MIDI_ACC_RESOURCE:
            g_log.acc.push_back(m);
            g_log.order.push_back("V");
            g_log.queue.push_back({0x1C0D, {0, 0x0D, 0}});
            return reinterpret_cast<void*>(0xACC);
        case MIDI_ENERGY_RESOURCE:
            g_log.energy.push_back(m);
            g_log.order.push_back("E" + std::to_string(m.at(3)));
            return reinterpret_cast<void*>(0xE4E);
        default: ADD_FAILURE() << "to resource " << int(resource); return nullptr;
    }
}

void ToSynth(const std::uint8_t* b, std::uint32_t n) {
    const Bytes m(b, b + n);
    g_log.synth.push_back(m);
    g_log.order.push_back(Hex("S", m.at(1)));
    const std::uint8_t id = m[1];
    // A held id is still recorded but gets no answer, which lets a test stop the core in that
    // waiting state.
    if (g_log.hold_synth.count(id) || id == MIDI_SYNTH_VOLUME_COMMIT) return;
    // The answer's id is the request's plus one: request 0x10 would be answered under key 0xE911.
    const auto key = static_cast<std::uint16_t>(0xE900 | (id + 1));
    if (id == MIDI_SYNTH_OPEN || id == MIDI_SYNTH_CLOSE) g_log.queue.push_back({key, {0, std::uint8_t(id + 1), 0, id}});
    else g_log.queue.push_back({key, {0, std::uint8_t(id + 1), 0, id, m.at(2), m.at(3)}});
}

void* Keep(void* s) {
    ++g_log.kept;
    return s;
}
void Release(void*) { ++g_log.released; }
// Keyed by user, so starting a running timer again replaces its ticks. No time passes here; a
// timer expires only through Fire.
void TimerStart(std::uint8_t user, std::uint32_t ticks) { g_log.timers[user] = ticks; }
void TimerStop(std::uint8_t user) { g_log.timers.erase(user); }
void PlayerInit() { g_log.player.push_back("init"); }
std::uint32_t PlayerOpen(std::uint16_t song, const std::uint8_t* data, std::uint32_t length, std::uint8_t format,
                         std::uint8_t index, std::uint8_t start, std::uint8_t mix, std::uint8_t voices,
                         std::uint8_t rate) {
    // Copied, so a test can compare the bytes after the core has let go of its buffer.
    g_log.opened.assign(data, data + length);
    // The last six numbers are joined without spaces: song 1, length 30, then 0, 0, 0, 4, 4, 3
    // reads "open 1 30 000443".
    g_log.player.push_back("open " + std::to_string(song) + " " + std::to_string(length) + " " +
                           std::to_string(format) + std::to_string(index) + std::to_string(start) +
                           std::to_string(mix) + std::to_string(voices) + std::to_string(rate));
    return g_log.open_result;
}
std::uint32_t PlayerRelease() {
    g_log.player.push_back("release");
    return 0;
}
std::uint32_t PlayerVolume(std::uint16_t, std::uint8_t level) {
    g_log.levels.push_back(level);
    return 0;
}
// The attempt is logged even when it is refused, and a refusal leaves the output untouched.
bool SourceRead(std::uint32_t category, std::uint32_t index, std::vector<std::uint8_t>* out) {
    g_log.player.push_back("source " + std::to_string(category) + " " + std::to_string(index));
    if (!g_log.source_ok) return false;
    *out = g_log.source;
    return true;
}

// Filled by position, so the order must follow the fields of MidiServerPorts.
const MidiServerPorts kPorts = {ToClient,   Indicate,  ToServer,   ToSynth,    Keep,          Release,
                                TimerStart, TimerStop, PlayerInit, PlayerOpen, PlayerRelease, PlayerVolume,
                                SourceRead};

}  // namespace

Log& log() { return g_log; }

void MidiCore::SetUp() {
    folder = std::make_unique<PmmTestFolder>();
    ASSERT_TRUE(pmm_test_start());
    fs_content_preload();
    Construct();
}

// Undoes SetUp in reverse; the folder goes last, once the file system and pmm have stopped.
void MidiCore::TearDown() {
    midi_server_core_finalise();
    fs_stop();
    pmm_stop();
    folder.reset();
}

void MidiCore::Construct() {
    g_log = Log{};
    midi_server_ports_set(&kPorts);
    midi_server_core_construct();
    midi_server_core_start();
    // Drops what construction and start recorded, so a test sees only its own traffic.
    Clear();
}

// Forgets the recorded traffic but keeps the running timers, the undelivered answers and the
// settings that steer the ports. A new steering field in Log must be copied here too, or it falls
// back to its default at each Clear.
void MidiCore::Clear() {
    const auto timers = g_log.timers;
    Log fresh;
    fresh.timers = timers;
    fresh.hold_synth = g_log.hold_synth;
    fresh.fail_set = g_log.fail_set;
    fresh.refuse_layer = g_log.refuse_layer;
    fresh.source_ok = g_log.source_ok;
    fresh.open_result = g_log.open_result;
    fresh.source = g_log.source;
    fresh.queue = g_log.queue;
    g_log = std::move(fresh);
}

void MidiCore::In(std::uint16_t key, const Bytes& b, void* sender) {
    midi_server_core_message(sender, key, b.data(), static_cast<std::uint32_t>(b.size()), 0x30, 0x4B);
}

void MidiCore::Pump() {
    // The bound ends an exchange that keeps producing answers; whatever is left then stays queued.
    for (int guard = 0; !g_log.queue.empty() && guard < 1000; ++guard) {
        // Copied and popped before delivery, because handling the message may push further
        // answers.
        const Queued q = g_log.queue.front();
        g_log.queue.pop_front();
        In(q.key, q.payload, kOther);
    }
}

void MidiCore::Fire(std::uint8_t user) {
    ASSERT_TRUE(g_log.timers.count(user)) << "timer " << int(user) << " is not running";
    // The ramp timer stays registered after firing, as a repeating one. Others are removed before
    // the call, so that a restart made by the handler is kept.
    if (user != MIDI_TIMER_RAMP) g_log.timers.erase(user);
    midi_server_core_timer(user);
}

Bytes MidiCore::PlayReq(std::uint8_t repeat, std::uint8_t volume, std::uint8_t ramp, std::uint8_t vibra,
                        const Bytes* test) {
    Bytes b(MIDI_PLAY_REQ_SIZE, 0);
    b[1] = MIDI_PLAY_REQ;
    b[2] = 4;
    b[3] = repeat;
    b[5] = 14;  // a parked source
    b[11] = 3;
    b[12] = volume;
    b[13] = ramp;
    b[16] = vibra;
    if (test) {
        b.resize(MIDI_PLAY_TEST_DATA);
        // Overwrites bytes 8 to 11, including the 3 set above; the song's bytes then follow from
        // offset MIDI_PLAY_TEST_DATA.
        std::memcpy(&b[8], "TEST", 4);
        b.insert(b.end(), test->begin(), test->end());
    }
    return b;
}

// A failed assertion returns only from this helper, so the calling test runs on unless it checks
// for a fatal failure.
void MidiCore::PlayToPlaying(const Bytes& req) {
    Client(req);
    Pump();
    ASSERT_EQ(State(), 11);
}

std::vector<Bytes> MidiCore::ClientMsgs(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : g_log.client)
        if (b.size() > 1 && b[1] == id) out.push_back(b);
    return out;
}

std::vector<int> MidiCore::SynthIds() {
    std::vector<int> out;
    for (const Bytes& b : g_log.synth) out.push_back(b.at(1));
    return out;
}

// Collects the level values from the audio server's 0x14 messages in sending order. Entries are 8
// bytes long from offset 8, with the type at byte 2 and a big-endian value at bytes 4 and 5: 0x01,
// 0x2C gives 300. An incomplete last entry is ignored.
std::vector<int> MidiCore::Lev1() {
    std::vector<int> out;
    for (const Bytes& b : g_log.audio) {
        if (b.at(1) != 0x14) continue;
        for (std::size_t e = 8; e + 8 <= b.size(); e += 8)
            if (b[e + 2] == MIDI_TON_LEV1) out.push_back(b[e + 4] << 8 | b[e + 5]);
    }
    return out;
}

}  // namespace midi_test
