/*
 * Stands recording functions in for the audio server's hardware, timers and message paths and
 * drives the server by direct calls. A request goes in through aud_server_message, the server
 * calls back into the ports, and the tests read the outcome from one global log. Time does not
 * pass by itself: a started timer is just a map entry until Fire removes it and calls the server.
 * The ports are registered before the server is constructed, so that calls made during
 * construction find them.
 */
#include "audio_fixture.h"

#include <sstream>

namespace audio_test {

namespace {

Log g_log;

void Hw(const char* kind, int v) {
    std::ostringstream s;
    s << kind << ' ' << v;
    g_log.hw.push_back(s.str());
    g_log.order.push_back(s.str());
}

bool Reply(void* to, const std::uint8_t* b, std::uint32_t n) {
    if (g_log.fail_replies) return false;
    g_log.replies.emplace_back(b, b + n);
    g_log.reply_to.push_back(to);
    g_log.order.push_back("R" + std::to_string(n > 1 ? b[1] : -1));
    return true;
}
void Indicate(const std::uint8_t* b, std::uint32_t n) {
    g_log.indications.emplace_back(b, b + n);
    g_log.order.push_back("I" + std::to_string(n > 1 ? b[1] : -1));
}
void ToAcc(const std::uint8_t* b, std::uint32_t n) { g_log.accessory.emplace_back(b, b + n); }
void ToEnergy(const std::uint8_t* b, std::uint32_t n) {
    g_log.energy.emplace_back(b, b + n);
    g_log.order.push_back("E" + std::to_string(n > 3 ? b[3] : -1));
}
void TimerStart(std::uint8_t user, std::uint32_t ticks) { g_log.timers[user] = ticks; }
void TimerStop(std::uint8_t user) { g_log.timers.erase(user); }
void* Keep(void* s) {
    ++g_log.kept;
    return s;
}
void Release(void*) { ++g_log.released; }
void PathPower(std::uint8_t p) { Hw("path", p); }
void MicMode(std::uint8_t p) { Hw("mic_mode", p); }
void EarMode(std::uint8_t p) { Hw("ear_mode", p); }
void Volume(std::uint8_t p) { Hw("vol", p); }
void MicGain(std::uint8_t p) { Hw("mic_gain", p); }
void Bias(std::uint8_t which, bool on) { Hw(which == 1 ? "bias1" : "biashf", on); }
void AccBias(bool on) { Hw("acc_bias", on); }
void MicRef(std::uint8_t p) { Hw("micref", p); }
void Output(std::uint8_t p) { Hw("output", p); }
void Loopback(std::uint8_t kind, bool on) { Hw(kind == 2 ? "loop_ana" : "loop_dig", on); }
void Clock(bool on) { Hw("clock", on); }
void AmpMode(std::uint8_t p) { Hw("amp_mode", p); }
void AmpVolume(std::uint8_t p) { Hw("amp_vol", p); }
void HwInit() { Hw("init", 0); }
void Activity(bool take) { Hw("activity", take); }

// The initialiser is positional and many ports share one signature, so two swapped names would
// still compile and record calls under the wrong kind. The order must follow AudServerPorts.
const AudServerPorts kPorts = {Reply,   Indicate, ToAcc,  ToEnergy, TimerStart, TimerStop, Keep,     Release,
                               PathPower, MicMode, EarMode, Volume,  MicGain,    Bias,      AccBias,  MicRef,
                               Output,  Loopback, Clock,  AmpMode,  AmpVolume,  HwInit,    Activity};

}  // namespace

Log& log() { return g_log; }

void AudioCore::SetUp() {
    g_log = Log{};
    aud_server_ports_set(&kPorts);
    aud_server_construct();
    Clear();
}

void AudioCore::TearDown() { aud_server_finalise(); }

// Timers survive since they mirror the server's state, which does not change here; without them
// Fire would refuse a timer the server believes to be running. The counts and fail_replies go back
// to their defaults.
void AudioCore::Clear() {
    const auto timers = g_log.timers;
    g_log = Log{};
    g_log.timers = timers;
}

// The key is the resource in the high byte and the message id in the low one, as in 0x0B14 for a
// set; a request under two bytes uses id 0. The first new reply is returned, and later ones, such
// as a monitoring report, stay in the log.
Bytes AudioCore::Request(const Bytes& b, void* sender) {
    const std::size_t before = g_log.replies.size();
    aud_server_message(sender, static_cast<std::uint16_t>(AUD_RESOURCE << 8 | (b.size() > 1 ? b[1] : 0)), b.data(),
                       static_cast<std::uint32_t>(b.size()));
    return g_log.replies.size() > before ? g_log.replies[before] : Bytes{};
}

void AudioCore::Message(std::uint16_t key, const Bytes& b) {
    aud_server_message(reinterpret_cast<void*>(0x2000), key, b.data(), static_cast<std::uint32_t>(b.size()));
}

void AudioCore::Fire(std::uint8_t user) {
    ASSERT_TRUE(Running(user)) << "timer " << int(user) << " is not running";
    // Erased before the call, because the server may start the same timer again from inside it and
    // that new entry has to stay.
    g_log.timers.erase(user);
    aud_server_timer(user);
}

std::uint8_t AudioCore::Layer(std::uint8_t type) {
    const Bytes r = Request({0, AUD_LAYER_CREATE_REQ, type, 0});
    EXPECT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1], AUD_LAYER_CREATE_RESP);
    return r.size() > 2 ? r[2] : 0;
}

// The value goes high byte first, so 500 becomes 0x01, 0xF4. The fixed transaction id 7 is what
// tests look for in the answer, including one that is held back and sent later.
Bytes AudioCore::Set(std::uint8_t layer, std::uint8_t group, std::uint8_t attr, std::uint16_t value, std::uint8_t op) {
    return Request({7, AUD_ATTRIBUTE_SET_REQ, layer, group, 0, 0, 0, 1, 3, 8, attr, op,
                    static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), 0, 0});
}

Bytes AudioCore::Get(std::uint8_t group, std::uint8_t attr) {
    return Request({9, AUD_ATTRIBUTE_GET_REQ, group, attr});
}

void AudioCore::Accessory(std::uint8_t kind, std::uint8_t variant, const Bytes& blocks, std::uint8_t count) {
    Bytes b = {0, 0x2E, kind, variant, 0, 0, 0, count};
    b.insert(b.end(), blocks.begin(), blocks.end());
    Message(0x1C2E, b);
}

void AudioCore::TestState() { Message(0x15C0, {0, 0xC0, 4, 4}); }

std::vector<int> AudioCore::Hw(const std::string& kind) {
    std::vector<int> out;
    for (const std::string& s : g_log.hw)
        if (s.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(std::stoi(s.substr(kind.size() + 1)));
    return out;
}

}  // namespace audio_test
