// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, with the PC's sound going to a WAV file
// ([Sound] Output = wav: tones.wav in the logs folder, written again at each
// open of the PC's tone player), and listens to the booted phone in steps
// of one boot: on the idle screen the keys '5' and '#' are pressed and
// released from the host (deviceSetKeyState); each key tone's recording is
// copied once its tune has closed the PC's output, and a Python check finds
// 900 Hz in the first and 1150 Hz in the second; then '1' and '2' are typed
// one after the other and each recording holds its own key tone. The recordings are paced
// by the PC's clock, so only the frequencies and their order are checked.
// Then an incoming call from the simulated network rings with the pack's
// default ringing tone, a MIDI song the engine writes to midi.wav: its first
// notes are checked the same way, and answering the call stops the song (the
// tone server's finished event for the ringing tone).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "SimTonePlayer.h"
#include "jvm_calls.h"
#include "kavo_ports.h"
#include "kavo_start.h"
#include "simatk_call_module.h"
#include "srvtone.h"
#include "ui_task_runner.h"
#include "SimTrace.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "srvtone_tunecontrol.h"
#include "srvtone_tuneplayer.h"
#include "tone_wav_check.h"

namespace {

constexpr int kWaitMs = 60000;
// Samples of the sounding note the recording holds before the key is let go
// (about 0.4 s at the PC's 11025 samples per second).
constexpr std::uintmax_t kHeldSamples = 4096;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Notes the tune player gave the PC's tone player (volume above 0), counted
// on the player's task.
std::atomic<unsigned> g_notes{0};
void PlayHook(int volume, int) {
    if (volume > 0) g_notes.fetch_add(1);
}

// What the tone chain holds, for a report: the tone server's requests of
// resource 0x1F and the tune player's state.
std::string ChainState() {
    std::ostringstream s;
    for (const std::vector<std::uint8_t>& r : srvtone_tunecontrol_requests()) {
        s << "  0x1F:";
        for (std::uint8_t b : r) s << ' ' << std::hex << int{b} << std::dec;
        s << '\n';
    }
    const SrvtoneTpView v = srvtone_tuneplayer_view();
    s << "  player: exists " << v.exists << " state " << v.state << " phase " << int{v.phase} << " sounding "
      << int{v.sounding} << " hold " << int{v.hold} << " current " << v.current << " length " << v.length << '\n';
    return s.str();
}

std::string Recording() { return SimLogFolder() + "/tones.wav"; }

std::uintmax_t RecordingSize() {
    std::error_code e;
    const std::uintmax_t n = std::filesystem::file_size(Recording(), e);
    return e ? 0 : n;
}

std::string MidiRecording() { return SimLogFolder() + "/midi.wav"; }

std::uintmax_t MidiRecordingSize() {
    std::error_code e;
    const std::uintmax_t n = std::filesystem::file_size(MidiRecording(), e);
    return e ? 0 : n;
}

// The tone server's indications since `from` that tell a ringing tone
// (tone type 1) has finished: TuneFinishedInd, or the finished event of a
// tone.
bool RingingFinishedSince(std::size_t from) {
    const std::vector<std::vector<std::uint8_t>> seen = srvtone_tunecontrol_indications();
    for (std::size_t i = from; i < seen.size(); ++i) {
        const std::vector<std::uint8_t>& m = seen[i];
        if (m.size() >= 5 && m[1] == TUNE_FINISHED_IND && m[4] == 1) return true;
        if (m.size() >= 4 && m[1] == TONE_EVENT_IND && m[2] == SRVTONE_EVENT_FINISHED && m[3] == 1) return true;
    }
    return false;
}

std::string Indications(std::size_t from) {
    std::ostringstream s;
    const std::vector<std::vector<std::uint8_t>> seen = srvtone_tunecontrol_indications();
    for (std::size_t i = from; i < seen.size(); ++i) {
        s << "  ind:";
        for (std::uint8_t b : seen[i]) s << ' ' << std::hex << int{b} << std::dec;
        s << '\n';
    }
    return s.str();
}

// The call server's restriction word, with 0x8000 while the network gives
// no service (0xFFFF when there is no server): 0 when it takes calls.
std::uint16_t CallServerRestriction() {
    auto restriction = std::make_shared<std::uint16_t>(0xFFFF);
    jvm_ui_runner::OnUiTask(
        [restriction] {
            simatk_call_module* module = simatk_call_module_get();
            if (!module) return;
            const GSMCallServer* server = &module->base;
            *restriction = static_cast<std::uint16_t>(server->base.restriction | (server->network_service ? 0 : 0x8000));
        },
        kWaitMs);
    return *restriction;
}

// Presses and releases a function key of the simulated network.
void NetworkKey(unsigned key) {
    kavo_input_port_set(FunctionKeyHandles[key], 1);
    kavo_input_port_set(FunctionKeyHandles[key], 0);
}

// ---- Steps ----

// The idle screen of the registered phone, so that every step starts from
// the same screen; the tune player's notes counted.
void CheckIdle(std::ostringstream& problems) {
    srvtone_tuneplayer_play_hook_set(PlayHook);
    if (!host_probe::Listen(problems)) return;
    const std::string registered = Env("R740_SOUND_IDLE");
    const std::size_t slash = registered.rfind('/');
    if (slash == std::string::npos) {
        problems << "no picture of the idle screen\n";
        return;
    }
    host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

// One key held until its tone sounds in the recording, then let go; the
// recording is copied to `copy` once the tune has closed the output.
bool KeyTone(std::ostringstream& problems, int key, const char* name, const std::string& copy) {
    if (SimTonePlayerIsOpen() && !JvmWaitFor([] { return !SimTonePlayerIsOpen(); }, kWaitMs)) {
        problems << "the PC's tone player stayed open before '" << name << "'\n";
        return false;
    }
    const unsigned notes = g_notes.load();
    host_probe::Key(key, true);
    if (!JvmWaitFor([&] { return SimTonePlayerIsOpen() && g_notes.load() > notes; }, kWaitMs)) {
        problems << "'" << name << "' pressed: no note reached the PC's tone player (open "
                 << SimTonePlayerIsOpen() << ", notes " << g_notes.load() - notes << ")\n"
                 << ChainState();
        host_probe::Key(key, false);
        return false;
    }
    const std::uintmax_t from = RecordingSize();
    const bool held = JvmWaitFor([&] { return RecordingSize() >= from + 2 * kHeldSamples; }, kWaitMs);
    host_probe::Key(key, false);
    if (!held) {
        problems << "'" << name << "' held: the recording stayed at " << RecordingSize() << " bytes\n";
        return false;
    }
    if (!JvmWaitFor([] { return !SimTonePlayerIsOpen(); }, kWaitMs)) {
        problems << "'" << name << "' let go: the key tone did not close the PC's tone player\n" << ChainState();
        return false;
    }
    std::error_code e;
    std::filesystem::copy_file(Recording(), copy, std::filesystem::copy_options::overwrite_existing, e);
    if (e) {
        problems << "'" << name << "': tones.wav could not be copied (" << e.message() << ")\n";
        return false;
    }
    return true;
}

// '5' and then '#' on the idle screen: the idle editor's key tones, DTMF
// 900 Hz and 1150 Hz on the PC, in that order.
void CheckKeyTones(std::ostringstream& problems) {
    const std::string five = std::filesystem::current_path().string() + "/key_5.wav";
    const std::string hash = std::filesystem::current_path().string() + "/key_hash.wav";
    if (!KeyTone(problems, host_probe::KeyDigit(5), "5", five)) return;
    // The typed '5' cancelled: '#' is a first key on the idle screen too.
    host_probe::Press(host_probe::kKeyRightSoft);
    if (!KeyTone(problems, host_probe::kKeyHash, "#", hash)) return;
    if (tone_wav::CheckFrequencies(five, "[900]") != 0) problems << "'5': not 900 Hz alone\n";
    if (tone_wav::CheckFrequencies(hash, "[1150]") != 0) problems << "'#': not 1150 Hz alone\n";
    // Back to the idle screen for the steps after.
    host_probe::Press(host_probe::kKeyEnd);
    JvmWaitFor([] { return !SimTonePlayerIsOpen(); }, kWaitMs);
}

// '1' and then '2' typed on the idle screen without a cancel between: the
// first opens the editing panel, the second is typed on it, and each sounds
// its key tone once (one sine per DTMF character: 500 Hz, then 600 Hz).
void CheckTypedKeys(std::ostringstream& problems) {
    const std::string one = std::filesystem::current_path().string() + "/key_1.wav";
    const std::string two = std::filesystem::current_path().string() + "/key_2.wav";
    const bool typed = KeyTone(problems, host_probe::KeyDigit(1), "1", one) &&
                       KeyTone(problems, host_probe::KeyDigit(2), "2", two);
    // Back to the idle screen for the steps after.
    host_probe::Press(host_probe::kKeyEnd);
    JvmWaitFor([] { return !SimTonePlayerIsOpen(); }, kWaitMs);
    if (!typed) return;
    if (tone_wav::CheckFrequencies(one, "[500]") != 0) problems << "'1': not 500 Hz alone\n";
    if (tone_wav::CheckFrequencies(two, "[600]") != 0) problems << "'2' typed after '1': not 600 Hz alone\n";
}

// An incoming call (the network's key 10) on the idle screen rings with the
// pack's default ringing tone, a MIDI song: midi.wav begins with its notes
// A4, C#5, E5, A5, E5, C#5, A4, A5 (each alone, a rest after it). The call
// key answers, which ends the ringing; the red key ends the call.
void CheckRingingSong(std::ostringstream& problems) {
    if (SimTonePlayerIsOpen() && !JvmWaitFor([] { return !SimTonePlayerIsOpen(); }, kWaitMs)) {
        problems << "the PC's tone player stayed open before the call\n";
        return;
    }
    // The call server takes calls once the SIM has told it its fixed
    // dialling state and while the network gives service.
    if (!JvmWaitFor([] { return CallServerRestriction() == 0; }, kWaitMs)) {
        problems << "the call server's restrictions stay " << std::hex << CallServerRestriction() << std::dec << "\n";
        return;
    }
    const std::size_t indicated = srvtone_tunecontrol_indications().size();
    // midi.wav is written from the engine's first open on; no MIDI song
    // plays before this step in this boot, so the recording begins with the
    // ringing (its size is taken all the same, should the file exist).
    const std::uintmax_t from = MidiRecordingSize();
    NetworkKey(10);
    if (!JvmWaitFor([] { return jvm_calls::CallsHeld().count == 1; }, kWaitMs)) {
        problems << "network key 10: the call server holds " << jvm_calls::CallsHeld().count << " calls\n";
        return;
    }
    // The song's eight notes and rests take 4 s; 5 s of recording hold them
    // all, the song starting within the first second.
    constexpr std::uintmax_t kSongBytes = 44 + 2 * 11025 * 5;
    if (!JvmWaitFor([from] { return MidiRecordingSize() >= from + kSongBytes; }, kWaitMs)) {
        problems << "the incoming call: midi.wav stayed at " << MidiRecordingSize() << " bytes\n" << ChainState()
                 << Indications(indicated);
        host_probe::Press(host_probe::kKeyEnd);
        return;
    }
    const std::string copy = std::filesystem::current_path().string() + "/ringing.wav";
    std::error_code e;
    std::filesystem::copy_file(MidiRecording(), copy, std::filesystem::copy_options::overwrite_existing, e);
    if (e) problems << "midi.wav could not be copied (" << e.message() << ")\n";
    else if (tone_wav::CheckFirstFrequencies(copy, "[440, 554.37, 659.26, 880, 659.26, 554.37, 440, 880]") != 0)
        problems << "the ringing song's first notes are not A4 C#5 E5 A5 E5 C#5 A4 A5\n";
    if (RingingFinishedSince(indicated)) problems << "the ringing tone finished before the call was answered\n";
    host_probe::Press(host_probe::kKeySend);
    if (!JvmWaitFor([indicated] { return RingingFinishedSince(indicated); }, kWaitMs))
        problems << "answering the call did not end the ringing tone\n" << ChainState() << Indications(indicated);
    jvm_calls::EndCallByRedKey(problems);
}

// The steps by name, in the order they run; R740_SOUND_ONLY (names joined
// by commas) runs only those named (after the idle screen).
const JvmNamedCheck kSteps[] = {{"key_tones", CheckKeyTones},
                                {"typed_keys", CheckTypedKeys},
                                {"ringing_song", CheckRingingSong}};

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckIdle>(problems);
    if (!problems.str().empty()) return;
    JvmToldChecks(problems, kSteps, "R740_SOUND_ONLY");
}

}  // namespace

int main(int argc, char** argv) {
    // The calls step reads the call server on the UI task.
    jvm_ui_runner::Use("SoundTestRunner", 0x1E75);
    JvmBootTestRun(argc, argv, "r740-soundtest", "[UI]\nUIUseStandard=ON\n[Sound]\nOutput=wav\n", {CheckAll});
}
