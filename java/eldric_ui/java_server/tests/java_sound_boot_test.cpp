// Sounds of a MIDlet on a booted phone: a MIDlet compiled at test time plays
// tones, a ringing tone and an alert through com.velto.mid.sound.Sound. The
// tone server is the real one, made in the driving task (the core low task;
// this phone runs no tune-control or audio task): its note sequence objects
// are the test's own, which start at once, finish when stopped and finish
// by themselves when the test ends the tone. The call server and the
// profile server are stand-ins in the same task, where the test scripts
// their answers and sends their indications; the request bytes are read
// from the servers' request views. Every wait is bounded and waits on what
// the MIDlet prints or on a request reaching a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "call_test_server.h"
#include "UPfServer.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "sound_natives.h"
#include "srvtone.h"
#include "srvtone_toneobject.h"
#include "srvtone_tunecontrol.h"

namespace java_sound_boot_test {

namespace {

using java_test::JavaPhone;
using Bytes = std::vector<std::uint8_t>;

// A Canvas; each digit key runs a step on a thread of its own. A play that
// should end waits for the listener's end event.
const char kMidlet[] =
    "import javax.microedition.lcdui.*;\n"
    "import com.velto.mid.sound.*;\n"
    "public class SndBoot extends javax.microedition.midlet.MIDlet implements SoundListener {\n"
    " private Canvas c;\n"
    " private final Object lock = new Object();\n"
    " private int events;\n"
    " static final byte[] RING = {(byte) 0x02, (byte) 0x3A, (byte) 0x51, (byte) 0x00, (byte) 0x20, (byte) 0x88,\n"
    "  (byte) 0x15, (byte) 0x20, (byte) 0x00};\n"
    " public void soundStateChanged(Sound s, int e) {\n"
    "  System.out.println(\"event \" + e + \" state \" + s.getState());\n"
    "  synchronized (lock) { events++; lock.notifyAll(); }\n"
    " }\n"
    " void waitEvents(int n) throws InterruptedException {\n"
    "  synchronized (lock) { while (events < n) lock.wait(); }\n"
    " }\n"
    " void play(String name, Sound s, int loop, int gain) throws InterruptedException {\n"
    "  int before;\n"
    "  synchronized (lock) { before = events; }\n"
    "  s.setSoundListener(this);\n"
    "  System.out.println(name + \" play\");\n"
    "  boolean ok = s.play(loop, gain);\n"
    "  System.out.println(name + \" played \" + ok + \" state \" + s.getState());\n"
    "  if (ok) waitEvents(before + 1);\n"
    " }\n"
    " protected void startApp() {\n"
    "  if (c != null) return;\n"
    "  c = new Canvas() {\n"
    "   protected void paint(Graphics g) { g.setColor(0xFFFFFF); g.fillRect(0, 0, getWidth(), getHeight()); }\n"
    "   protected void keyPressed(final int k) { new Thread() { public void run() { step(k); } }.start(); }\n"
    "  };\n"
    "  Display.getDisplay(this).setCurrent(c);\n"
    "  System.out.println(\"snd started\");\n"
    " }\n"
    " void step(int k) {\n"
    "  try {\n"
    "   switch (k) {\n"
    "   case '1': play(\"default\", new Sound(0, 1000), 1, 5); break;\n"
    "   case '2': play(\"short\", new Sound(440, 8), 2, 255); play(\"long\", new Sound(440, 3000), 0, 255); break;\n"
    "   case '3':\n"
    "    try { new Sound(RING).play(1); System.out.println(\"ring no exception\"); }\n"
    "    catch (IllegalArgumentException e) { System.out.println(\"ring rejected\"); }\n"
    "    break;\n"
    "   case '4': play(\"call\", new Sound(1000, 2000), 1, 255); break;\n"
    "   case '5': {\n"
    "    Sound a = Sound.alert(2);\n"
    "    a.setSoundListener(this);\n"
    "    System.out.println(\"alert played \" + a.play(1));\n"
    "    a.stop();\n"
    "    System.out.println(\"alert stopped state \" + a.getState());\n"
    "    break;\n"
    "   }\n"
    "   case '6':\n"
    "    try { new Sound(-1, 10); } catch (IllegalArgumentException e) { System.out.println(\"bad frequency\"); }\n"
    "    try { Sound.alert(5); } catch (IllegalArgumentException e) { System.out.println(\"bad alert\"); }\n"
    "    try { new Sound(440, 10).play(256, 5); } catch (IllegalArgumentException e) { System.out.println(\"bad loop\"); }\n"
    "    break;\n"
    "   case '9': notifyDestroyed(); break;\n"
    "   }\n"
    "   System.out.println(\"step \" + (char) k + \" done\");\n"
    "  } catch (Throwable t) {\n"
    "   System.out.println(\"step \" + (char) k + \" threw \" + t);\n"
    "  }\n"
    " }\n"
    " protected void pauseApp() {}\n"
    " protected void destroyApp(boolean u) {}\n"
    "}\n";

// ---- The tone server's note sequence objects ----

// Every note object made and not yet deleted, in the order made.
std::vector<void*> g_notes;

struct Note {
    const OocClass* cls;
    void* server;
};

OocWord NoteRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* n = static_cast<Note*>(o);
    n->server = ooc_as<void>(a1);
    switch (static_cast<std::uint8_t>(a2)) {
    case TO_PLAY_REQ:
        // The object takes the source over.
        if (a3 && ooc_as<SrvtonePlayBlock>(a3)->source) ooc_send0(ooc_as<SrvtonePlayBlock>(a3)->source, OOC_DELETE);
        ooc_send(n->server, SRVTONE_TO_NOTIFY, ooc_ptr(o), TO_STARTED_NTF, 1);
        return 1;
    case TO_STOP_REQ: ooc_send(n->server, SRVTONE_TO_NOTIFY, ooc_ptr(o), TO_FINISHED_NTF, 0); return 1;
    default: return 0;
    }
}
OocWord NoteFinalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_notes.erase(std::remove(g_notes.begin(), g_notes.end(), o), g_notes.end());
    return 0;
}
const OocEvent kNoteEvents[] = {{SRVTONE_TO_REQUEST, NoteRequest}, {OOC_FINALIZE, NoteFinalize}, {0, nullptr}};
const OocClass kNoteClass = {&kNoteClass, &Object_Class, kNoteEvents, 2, sizeof(Note), "TestNoteObject"};
void* MakeNote() {
    void* o = ooc_new(&kNoteClass, nullptr, 0, 0);
    if (o) g_notes.push_back(o);
    return o;
}
const SrvtoneToneObjectMakers kMakers = {MakeNote, srvtone_toneobject_midi_create, srvtone_toneobject_vibra_create};

// The playing tone ends by itself (its object reports it finished).
bool EndTone() {
    if (g_notes.empty()) return false;
    auto* n = static_cast<Note*>(g_notes.front());
    ooc_send(n->server, SRVTONE_TO_NOTIFY, ooc_ptr(n), TO_FINISHED_NTF, 0);
    return true;
}

Bytes Tail(const Bytes& request) { return request.size() > 1 ? Bytes(request.begin() + 1, request.end()) : Bytes(); }

// The tone server's requests from `from` on, without their transaction bytes.
std::vector<Bytes> ToneRequests(std::size_t from = 0) {
    std::vector<Bytes> out;
    const auto all = srvtone_tunecontrol_requests();
    for (std::size_t i = from; i < all.size(); ++i) out.push_back(Tail(all[i]));
    return out;
}

// A play request of a sequence (without the transaction byte).
Bytes SequencePlay(std::uint8_t repeat, std::uint16_t option, std::uint8_t volume, const Bytes& data) {
    const auto n = static_cast<std::uint16_t>(data.size());
    Bytes b = {0x01, 0x7F, 0xFD, 16, repeat, static_cast<std::uint8_t>(option >> 8), static_cast<std::uint8_t>(option),
               volume, 0, 0, 0, 0, 0, 0, 1, 2, 0, static_cast<std::uint8_t>((n + 6) >> 8),
               static_cast<std::uint8_t>(n + 6), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
Bytes Tone(std::uint16_t frequency, std::uint8_t length) {
    return {0x00, 0x12, static_cast<std::uint8_t>(frequency), static_cast<std::uint8_t>(frequency >> 8), 0x00, 0x00,
            0x41, length, 0x07, 0x0B, 0, 0, 0, 0, 0, 0};
}

void Steps(JavaPhone& phone, const java_test::SuiteFiles& suite) {
    g_notes.clear();
    srvtone_tunecontrol_makers_set(&kMakers);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
    ASSERT_NE(call_test_server_create(0x46), nullptr);
    ASSERT_NE(upf_server_standin_create(UPF_SERVER_OBJECT), nullptr);
    upf_server_standin_setting_set(UPF_SETTING_RINGING_TYPE, 1);
    upf_server_standin_setting_set(UPF_SETTING_WARNING_TONES, 0);

    java_test::RemoveMirror(suite.jad);
    ASSERT_TRUE(phone.OpenFromPc(suite.jad));
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("snd started"); }, "the MIDlet's start"));

    // 0 Hz is the default tone: 500 Hz, option word 17 (the silent flag and
    // its mask); 1000 ms gives a note length of 100. Before the call state
    // and both profile settings are in, play0 answers "not ready" and the
    // Java half calls again. A silent note sequence without vibra is nothing
    // to play: the tone server refuses it (0x03, status 16), and play gives
    // false.
    phone.Key('1');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("step 1 done"); }, "the default tone"));
    EXPECT_TRUE(phone.Printed("default played false state 1"));
    ASSERT_EQ(ToneRequests().size(), 1u);
    EXPECT_EQ(ToneRequests()[0], SequencePlay(1, 17, 5, Tone(500, 100)));
    EXPECT_EQ(ToneRequests()[0].size(), 37u);
    const auto upf = upf_server_standin_requests();
    ASSERT_EQ(upf.size(), 2u);
    EXPECT_EQ(Tail(upf[0]), (Bytes{0x01, 1, 1, 1, 4, 0xFF, 2}));
    EXPECT_EQ(Tail(upf[1]), (Bytes{0x01, 1, 1, 1, 4, 0xFF, 5}));
    EXPECT_EQ(Tail(call_test_server_requests().at(0)), (Bytes{0x20}));
    EXPECT_TRUE(g_notes.empty()) << "no note object made";

    // Note lengths: 8 ms gives 1, 3000 ms is capped at 255; loop 0 repeats
    // 255 times. Each tone's end (indication 0x06, finished) wakes the
    // status thread with 0.
    std::size_t from = srvtone_tunecontrol_requests().size();
    phone.Key('2');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("short played true state 0"); }, "the short tone"));
    ASSERT_TRUE(EndTone());
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("long played true state 0"); }, "the long tone"));
    EXPECT_NE(phone.Out().find("event 0 state 1", phone.Out().find("short played")), std::string::npos);
    ASSERT_TRUE(EndTone());
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("step 2 done"); }, "the end of the long tone"));
    EXPECT_TRUE(phone.Printed("short played true state 0"));
    EXPECT_TRUE(phone.Printed("long played true state 0"));
    ASSERT_EQ(ToneRequests(from).size(), 2u);
    EXPECT_EQ(ToneRequests(from)[0], SequencePlay(2, 0, 255, Tone(440, 1)));
    EXPECT_EQ(ToneRequests(from)[1], SequencePlay(255, 0, 255, Tone(440, 255)));

    // A ringing tone: the request carries the decoded sequence without its
    // skipped elements; the tone server takes it (a note sequence) and it
    // plays until its end.
    from = srvtone_tunecontrol_requests().size();
    phone.Key('3');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("step 3 done"); }, "the ringing tone"));
    EXPECT_TRUE(phone.Printed("ring no exception"));
    const Bytes ring = {0x02, 0x3A, 0x51, 0x00, 0x20, 0x88, 0x15, 0x20, 0x00};
    Bytes sequence;
    ASSERT_TRUE(eldric_ui::sound_ringtone_sequence(ring.data(), ring.size(), sequence));
    ASSERT_EQ(ToneRequests(from).size(), 1u);
    EXPECT_EQ(ToneRequests(from)[0], SequencePlay(1, 0, 255, sequence));
    ASSERT_EQ(g_notes.size(), 1u) << "the ringing tone playing";
    ASSERT_TRUE(EndTone());
    EXPECT_TRUE(g_notes.empty()) << "its object deleted at its end";

    // An incoming call during a tone: the natives send a stop; the
    // tone-ended indication that follows wakes the status thread with 0.
    // The call's end allows sounds again (2).
    from = srvtone_tunecontrol_requests().size();
    phone.Key('4');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("call played true state 0"); }, "the tone before the call"));
    ASSERT_TRUE(call_test_server_call_indicate(true));
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("step 4 done"); }, "the tone stopped by the call"));
    ASSERT_EQ(ToneRequests(from).size(), 2u);
    EXPECT_EQ(ToneRequests(from)[0], SequencePlay(1, 0, 255, Tone(1000, 200)));
    EXPECT_EQ(ToneRequests(from)[1], (Bytes{0x04, 0, 0, 16, 0, 0, 0}));
    EXPECT_EQ(phone.Out().find("event 0 state 1", phone.Out().find("call played")) != std::string::npos, true);
    ASSERT_TRUE(call_test_server_call_indicate(false));
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("event 2 state 1"); }, "sounds allowed after the call"));

    // Alert index 2: tone id 12, type 6, volume 255, no sub-block; its stop
    // names the alert and waits for its end.
    from = srvtone_tunecontrol_requests().size();
    phone.Key('5');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("step 5 done"); }, "the alert"));
    EXPECT_TRUE(phone.Printed("alert played true"));
    EXPECT_TRUE(phone.Printed("alert stopped state 1"));
    ASSERT_EQ(ToneRequests(from).size(), 2u);
    EXPECT_EQ(ToneRequests(from)[0], (Bytes{0x01, 0, 12, 6, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ToneRequests(from)[1], (Bytes{0x04, 0, 12, 6, 0, 0, 0}));

    // The Java half's own argument checks send nothing.
    from = srvtone_tunecontrol_requests().size();
    phone.Key('6');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("step 6 done"); }, "the argument checks"));
    EXPECT_TRUE(phone.Printed("bad frequency"));
    EXPECT_TRUE(phone.Printed("bad alert"));
    EXPECT_TRUE(phone.Printed("bad loop"));
    EXPECT_TRUE(ToneRequests(from).empty());

    phone.Key('9');
    EXPECT_TRUE(phone.WaitEnded());
    java_test::RemoveMirror(suite.jad);
    srvtone_tunecontrol_delete();
    srvtone_tunecontrol_makers_set(nullptr);
}

TEST(JavaSoundBoot, TonesRingingTonesAndAlertsThroughTheToneServer) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite =
        java_test::MakeSuite(folder.path + "/snd", "SndBoot", kMidlet, false, {}, "sound_boot");
    if (HasFailure()) return;
    srvtone_tunecontrol_requests_reset();
    call_test_server_reset();
    upf_server_standin_reset();
    JavaPhone::RunPhone([&](JavaPhone& phone) { Steps(phone, suite); });
}

}  // namespace

}  // namespace java_sound_boot_test
