// MIDlet suites run by the application manager in a Java task of the test's
// own under the kernel (the task loop the phone's Java task runs: one
// message, then a slice when none is pending). The suites are compiled by
// javac against the class library and packed by jar at test time, stored
// in "applications" and started as the Java server starts them; what the
// manager reports goes to a recording sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "jam_test_support.h"
#include "kernel_harness.h"
#include "kvm_port.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kJavaTask = 5;
constexpr std::uint16_t kTickTimer = 153;  // a timer of the test task, below the port's

using jam_test::FileBytes;
using jam_test::RunCommand;

struct Suite {
    Bytes jad, jar;
};

// A suite of one MIDlet class `cls` (its Java source), with extra files.
Suite MakeSuite(const std::string& dir, const std::string& cls, const std::string& source,
                const std::vector<std::pair<std::string, Bytes>>& files = {}) {
    std::filesystem::create_directories(dir + "/classes");
    std::ofstream(dir + "/" + cls + ".java") << source;
    EXPECT_EQ(RunCommand(std::string(R740_JDK_BIN "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath ") +
                         R740_CLASSLIB_DIR + " -d " + dir + "/classes " + dir + "/" + cls + ".java"),
              "");
    for (const auto& [name, bytes] : files) {
        std::ofstream out(dir + "/classes/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string manifest = "MIDlet-Name: " + cls + "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\nMIDlet-1: " +
                                 cls + ", , " + cls + "\nMicroEdition-Profile: MIDP-1.0\n";
    std::ofstream(dir + "/manifest.mf") << manifest;
    EXPECT_EQ(RunCommand(std::string(R740_JDK_BIN "/jar cfm ") + dir + "/s.jar " + dir + "/manifest.mf -C " + dir +
                         "/classes ."),
              "");
    Suite s;
    s.jar = FileBytes(dir + "/s.jar");
    const std::string jad = "MIDlet-Name: " + cls + "\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Velto\r\nMIDlet-Jar-URL: s.jar\r\n"
                            "MIDlet-Jar-Size: " + std::to_string(s.jar.size()) + "\r\nGreeting: from the descriptor\r\n";
    s.jad.assign(jad.begin(), jad.end());
    return s;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- What the manager reports ----

struct Note {
    int type;
    int reason;
    std::string text1, text2;
    bool record;
    std::int64_t at;  // the Java clock
};
std::vector<Note> g_notes;

bool Sink(std::uint16_t, int type, void* record) {
    Note n{type, 0, {}, {}, record != nullptr, kvm_port_time_ms()};
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        auto* r = static_cast<JamExitRecord*>(record);
        if (r) {
            n.reason = r->reason;
            n.text1 = r->text1 ? r->text1 : "";
            n.text2 = r->text2 ? r->text2 : "";
        }
        jam_exit_record_free(r);
    } else {
        os_block_dealloc(record);
    }
    g_notes.push_back(n);
    return true;
}

bool Ended() {
    for (const Note& n : g_notes)
        if (n.type == JAM_NOTIFY_ENDED) return true;
    return false;
}

unsigned g_wakeups = 0;

// The Java task's loop until `done`, bounded: one message, then a slice
// when none is pending; a tick of the test's own keeps it turning while no
// VM runs.
bool Run(const std::function<bool()>& done, std::int64_t limit_ms = 30000) {
    const std::int64_t end = kt::now_us() + limit_ms * 1000;
    for (;;) {
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        if (done()) return true;
        if (kt::now_us() > end) return false;
        if (!kvm_port_started()) os_timer_start(kTickTimer, 1);
        const SimWord word = os_msg_receive();
        if (word == OS_TIMER_MSG_BASE + KVM_PORT_FIRST_TIMER + KVM_PORT_WAKEUP_SLOT) ++g_wakeups;
        jam_java_timer_expired(word);  // other words are not the manager's
    }
}

std::uint16_t Start(const Suite& s, std::uint32_t timeout, int* result, const char* argument = "") {
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, s.jad.data(), static_cast<std::uint32_t>(s.jad.size()),
                                                  s.jar.data(), static_cast<std::uint32_t>(s.jar.size()));
    EXPECT_NE(suite, JAM_NO_SUITE);
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    source->ops->SetFolder(source, suite);
    g_notes.clear();
    kvm_port_console_take();
    return jam_midlet_start(source, timeout, argument, result);
}

void Stop(std::uint16_t app) {
    jam_midlet_exit(&app);
    EXPECT_EQ(app, 0);
    EXPECT_FALSE(jam_initialised());
}

std::string g_dir;
Suite g_hello, g_thrower, g_spinner, g_refused, g_inner, g_reader, g_named, g_back, g_events;

const char kHello[] = R"(
import javax.microedition.midlet.*;
import com.velto.mid.impl.ujx.jam.Jam;
import com.sun.midp.io.ResourceInputStream;
public class Hello extends MIDlet implements Runnable {
    public Hello() {}
    static String read(String name) {
        try {
            java.io.InputStream in = new ResourceInputStream(name);
            StringBuffer b = new StringBuffer();
            for (int c; (c = in.read()) >= 0;) b.append((char) c);
            in.close();
            return b.toString();
        } catch (java.io.IOException e) {
            return "not found";
        }
    }
    static String stream(String name) {
        java.io.InputStream in = Hello.class.getResourceAsStream(name);
        if (in == null) return "none";
        StringBuffer b = new StringBuffer();
        try { for (int c; (c = in.read()) >= 0;) b.append((char) c); } catch (java.io.IOException e) {}
        return b.toString();
    }
    static byte[] bytes(String name) throws java.io.IOException {
        java.io.InputStream in = new ResourceInputStream(name);
        java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
        for (int c; (c = in.read()) >= 0;) out.write(c);
        return out.toByteArray();
    }
    static String install(String jad) {
        try {
            byte[] d = bytes(jad), j = jad.equals("big") ? new byte[65537] : bytes("inner.jar");
            if (jad.equals("big")) d = bytes("inner.jad");
            Jam.install_appl(d, d.length, j, j.length);
            return "installed";
        } catch (java.io.IOException e) {
            return "refused";
        }
    }
    protected void startApp() {
        System.out.println("hello");
        System.out.println(getAppProperty("Greeting"));
        System.out.println(System.getProperty("microedition.locale") + " " + System.getProperty("microedition.configuration"));
        System.out.println("res " + read("res.txt") + " " + read("../res.txt") + " " + read("Hello.class") + " " + read("/etc/passwd"));
        System.out.println(install("inner.jad") + " " + install("long.jad") + " " + install("big"));
        System.out.println("class " + stream("/res.txt") + " " + stream("Hello.class") + " " + stream("../res.txt"));
        new Thread(this).start();
    }
    public void run() {
        long t0 = System.currentTimeMillis();
        try { Thread.sleep(300); } catch (InterruptedException e) {}
        System.out.println("woke " + (System.currentTimeMillis() - t0 >= 300));
        notifyDestroyed();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

const char kThrower[] = R"(
import javax.microedition.midlet.*;
public class Thrower extends MIDlet {
    public Thrower() {}
    protected void startApp() { throw new IllegalArgumentException("bad"); }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

const char kSpinner[] = R"(
import javax.microedition.midlet.*;
public class Spinner extends MIDlet {
    public Spinner() {}
    static int n;
    protected void startApp() { System.out.println("spinning"); for (;;) { n++; } }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) { System.out.println("never"); }
}
)";

const char kReader[] = R"(
import javax.microedition.midlet.*;
public class Reader extends MIDlet implements Runnable {
    public Reader() {}
    protected void startApp() { new Thread(this).start(); }
    public void run() {
        for (;;) {
            String g = getAppProperty("Greeting");
            try { Thread.sleep(5); } catch (InterruptedException e) {}
        }
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

const char kNamed[] = R"(
import javax.microedition.midlet.*;
public class Named extends MIDlet {
    public Named() {}
    protected void startApp() { System.out.println("named " + getAppProperty("MIDlet-Name") + " " + getAppProperty("Greeting")); notifyDestroyed(); }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// MIDlet-1 says it is back; MIDlet-2 (Back$Relay, named in the descriptor)
// chains before any transitory suite exists (dropped, or the chain below
// would be dropped in turn), stores the named suite as the transitory suite
// and chains to MIDletManager, a main class that names no MIDlet of that
// suite.
const char kBack[] = R"(
import javax.microedition.midlet.*;
import com.velto.mid.impl.ujx.jam.Jam;
import com.sun.midp.io.ResourceInputStream;
public class Back extends MIDlet {
    public Back() {}
    protected void startApp() { System.out.println("back"); notifyDestroyed(); }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
    static byte[] bytes(String name) throws java.io.IOException {
        java.io.InputStream in = new ResourceInputStream(name);
        java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
        for (int c; (c = in.read()) >= 0;) out.write(c);
        return out.toByteArray();
    }
    public static class Relay extends MIDlet {
        public Relay() {}
        protected void startApp() {
            try {
                Jam.chain_and_return("Back$Relay", 0, 0);  // no transitory suite yet: dropped
                byte[] d = bytes("named.jad"), j = bytes("named.jar");
                Jam.install_transitory_appl(d, d.length, j, j.length);
                Jam.install_transitory_appl(d, d.length, j, j.length);  // in the first one's place
                Jam.chain_and_return("com/velto/mid/impl/ujx/ui/MIDletManager", 0, 0);
                try {
                    Jam.install_transitory_appl(d, d.length, j, j.length);
                    System.out.println("third stored");
                } catch (java.io.IOException e) {
                    System.out.println("third refused");  // the chain names the second
                }
                System.out.println("relay chained");
            } catch (java.io.IOException e) {
                System.out.println("relay refused");
            }
            notifyDestroyed();
        }
        protected void pauseApp() {}
        protected void destroyApp(boolean u) {}
    }
}
)";

// The library's own events (JavaEventGenerator): a pause asked twice with
// the second replacing the first comes once; one without replace beside
// another of the same triple comes as well; a delay of 0 still comes, after
// the events posted before it with a delay of 1; then a start ends it.
const char kEvents[] = R"(
import javax.microedition.midlet.*;
import com.velto.mid.impl.ujx.ui.JavaEventGenerator;
public class Events extends MIDlet {
    int starts, pauses;
    public Events() {}
    protected void startApp() {
        starts++;
        System.out.println("start " + starts);
        if (starts == 1) {
            JavaEventGenerator.generateEvent(1, 3, 2, 0, false);
            JavaEventGenerator.generateEvent(1, 3, 2, 0, true);
            JavaEventGenerator.generateEvent(30, 3, 3, 0, false);
        } else if (starts == 2) {
            JavaEventGenerator.generateEvent(1, 3, 2, 0, false);
            JavaEventGenerator.generateEvent(1, 3, 2, 0, false);
            JavaEventGenerator.generateEvent(0, 3, 3, 0, false);
        } else {
            notifyDestroyed();
        }
    }
    protected void pauseApp() { pauses++; System.out.println("pause " + pauses); }
    protected void destroyApp(boolean u) {}
}
)";

const char kRefused[] = R"(
import javax.microedition.midlet.*;
public class Refused extends MIDlet {
    public Refused() { System.out.println("ran"); }
    protected void startApp() {}
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

void JavaTask() {
    pmm_init();
    fs_content_preload();
    jam_notify_sink_set(Sink);
    ::setenv("KVM-traceevents", "1", 1);
    int result = -1;

    // A suite that prints, reads its resources, installs, sleeps and ends
    // itself.
    const std::uint32_t blocks = kt::live_blocks();
    std::uint16_t app = Start(g_hello, 500, &result);
    ASSERT_EQ(result, 0);
    EXPECT_STREQ(jam_start_failure_text(), "") << "a start taken leaves no reason";
    ASSERT_EQ(app, JAM_APP_ID);
    EXPECT_EQ(jam_current_midlet_state_get(), JAM_APP_ID);
    EXPECT_TRUE(jam_midlet_start_event(app, 1));
    g_wakeups = 0;
    EXPECT_TRUE(Run(Ended));
    std::string out = kvm_port_console_take();
    const std::string locale = kvm_port_locale(text_current_language);
    EXPECT_NE(out.find("Midlet start event\nhello\nfrom the descriptor\n" + locale + " CLDC-1.0\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("res resource text not found not found not found\n"), std::string::npos) << out;
    EXPECT_NE(out.find("installed refused refused\n"), std::string::npos)
        << "a JAR one byte longer than declared, one over 65,536 bytes";
    EXPECT_NE(out.find("class resource text none none\n"), std::string::npos) << "getResourceAsStream";
    EXPECT_NE(out.find("woke true\n"), std::string::npos) << out;
    // Every tick of the 300 ms sleep turns the task; how many ticks the
    // task sees depends on the host's load, so the check is that the wait
    // came back more than once rather than as one long wait.
    EXPECT_GT(g_wakeups, 1u) << "the sleeper's wait turns the task every tick";
    ASSERT_GE(g_notes.size(), 3u);
    EXPECT_EQ(g_notes[0].type, JAM_NOTIFY_MIDLET_START);
    std::vector<int> types;
    for (const Note& n : g_notes) types.push_back(n.type);
    EXPECT_EQ(types, (std::vector<int>{JAM_NOTIFY_MIDLET_START, JAM_NOTIFY_EXIT_BEGIN, JAM_NOTIFY_MIDLET_EXIT,
                                       JAM_NOTIFY_ENDED}));
    EXPECT_EQ(g_notes[1].reason, 1);
    EXPECT_FALSE(g_notes[3].record);
    Stop(app);
    EXPECT_EQ(kt::live_blocks(), blocks) << "the stop frees everything";

    // An uncaught exception: reason 2 and both texts.
    app = Start(g_thrower, 500, &result);
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run(Ended));
    ASSERT_GE(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1].type, JAM_NOTIFY_EXIT_BEGIN);
    EXPECT_EQ(g_notes[1].reason, 2);
    EXPECT_EQ(g_notes[1].text1, "Illegal Argument");
    EXPECT_EQ(g_notes[1].text2, "java.lang.IllegalArgumentException\nbad");
    EXPECT_EQ(g_notes.back().type, JAM_NOTIFY_ENDED);
    EXPECT_FALSE(g_notes.back().record);
    // The console tells what ended it, not only that no thread is left.
    out = kvm_port_console_take();
    EXPECT_NE(out.find("Uncaught exception java.lang.IllegalArgumentException: bad\n"), std::string::npos) << out;
    Stop(app);

    // An endless loop: keys queue up to 40, a destroy with 200 ms is
    // announced at once and forced once the time is up.
    app = Start(g_spinner, 5000, &result);
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run([] { return kvm_port_console_take().find("spinning") != std::string::npos; }));
    int accepted = 0;
    for (int i = 0; i < 41; ++i) {
        std::int32_t key = '5';
        accepted += jam_key_event(app, 1 + i % 3, &key) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 40) << "the 41st key is dropped";
    out = kvm_port_console_take();
    EXPECT_NE(out.find("Key press event: KEY_NUM5\nKey repeat event: KEY_NUM5\nKey release event: KEY_NUM5\n"),
              std::string::npos);
    std::int32_t timeout = 200;
    const std::int64_t asked = kvm_port_time_ms();
    EXPECT_TRUE(jam_key_event(app, 6, &timeout));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1].type, JAM_NOTIFY_EXIT_BEGIN) << "announced at once";
    EXPECT_EQ(g_notes[1].reason, 1);
    EXPECT_TRUE(Run(Ended));
    EXPECT_EQ(g_notes.back().type, JAM_NOTIFY_ENDED);
    EXPECT_FALSE(g_notes.back().record);
    EXPECT_GE(g_notes.back().at - asked, 195) << "forced after the exit timeout";
    EXPECT_EQ(kvm_port_console_take().find("never"), std::string::npos);
    Stop(app);

    // A destroy with time-out 0 still waits 100 ms.
    app = Start(g_spinner, 5000, &result);
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run([] { return kvm_port_console_take().find("spinning") != std::string::npos; }));
    timeout = 0;
    const std::int64_t at_once = kvm_port_time_ms();
    EXPECT_TRUE(jam_key_event(app, 6, &timeout));
    EXPECT_TRUE(Run(Ended));
    EXPECT_GE(g_notes.back().at - at_once, 95) << "at least 100 ms";
    Stop(app);

    // JAM memory beyond its 80,000 bytes ends the suite with code 7: the
    // test fills it up to a few bytes below the limit between two slices,
    // and the suite's next attribute read asks for more.
    app = Start(g_reader, 500, &result);
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run([] { return true; }));
    std::vector<void*> fill;
    while (jam_mem_counters().total + 1000 < JAM_MEM_LIMIT) fill.push_back(jam_mem_alloc(1000));
    fill.push_back(jam_mem_alloc(JAM_MEM_LIMIT - jam_mem_counters().total - 4));
    EXPECT_EQ(jam_mem_counters().total, JAM_MEM_LIMIT - 4);
    EXPECT_TRUE(Run(Ended));
    ASSERT_GE(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1].type, JAM_NOTIFY_EXIT_BEGIN);
    EXPECT_EQ(g_notes[1].reason, 2);
    EXPECT_EQ(g_notes[1].text1, "Out of memory");
    Stop(app);  // frees what the test took too

    // A suite of an archive alone runs on its manifest.
    Suite jar_only = g_named;
    jar_only.jad.clear();
    app = Start(jar_only, 500, &result);
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run(Ended));
    EXPECT_NE(kvm_port_console_take().find("named Named null\n"), std::string::npos);
    Stop(app);

    // A chain to a main class of the transitory suite that no MIDlet entry
    // names: the class runs as the VM's main class (MIDletManager here,
    // which starts that suite's MIDlet-1); then the first suite comes back
    // with its own MIDlet-1. The widget hears one exit, at the very end;
    // the transitory suite is gone from the RAM drive, and so is the one
    // installed before it (a second install takes the first one's place; a
    // third, once the chain names the second, is refused).
    std::uint32_t temp_before = 0, temp_after = 0;
    ASSERT_EQ(fs_child_count(FS_TEMP_MEMORY, 1, &temp_before), FS_OK);
    app = Start(g_back, 500, &result, "Back$Relay");
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run(Ended));
    out = kvm_port_console_take();
    const std::size_t chained = out.find("relay chained\n");
    const std::size_t named = out.find("named Named from the descriptor\n");
    const std::size_t back = out.find("back\n");
    EXPECT_NE(chained, std::string::npos) << out;
    EXPECT_NE(out.find("third refused\n"), std::string::npos) << out;
    EXPECT_NE(named, std::string::npos) << out;
    EXPECT_NE(back, std::string::npos) << out;
    EXPECT_LT(chained, named) << out;
    EXPECT_LT(named, back) << out;
    EXPECT_EQ(std::count_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.type == JAM_NOTIFY_EXIT_BEGIN; }), 1);
    ASSERT_EQ(fs_child_count(FS_TEMP_MEMORY, 1, &temp_after), FS_OK);
    EXPECT_EQ(temp_after, temp_before);
    Stop(app);

    // The library's events through s_generateEventInternal, in the order
    // of their delays; a replacing one cancels the same triple's waiting
    // event.
    app = Start(g_events, 500, &result);
    ASSERT_EQ(result, 0);
    jam_midlet_start_event(app, 1);
    EXPECT_TRUE(Run(Ended));
    out = kvm_port_console_take();
    const std::size_t first = out.find("start 1\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.substr(first), "start 1\npause 1\nstart 2\npause 2\npause 3\nstart 3\n");
    Stop(app);

    // A refused class ends the start before any instruction runs.
    app = Start(g_refused, 500, &result);
    EXPECT_EQ(app, 0);
    EXPECT_EQ(result, KVM_PORT_FATAL);
    EXPECT_NE(std::string(kvm_port_text()).find("Bad"), std::string::npos) << kvm_port_text();
    // The launcher's details of the refused start: the VM's reason, kept
    // after the VM has gone.
    EXPECT_NE(std::string(jam_start_failure_text()).find("Class refused: Bad"), std::string::npos)
        << jam_start_failure_text();
    EXPECT_EQ(kvm_port_console_take().find("ran"), std::string::npos);
    EXPECT_FALSE(jam_initialised());
    kt::finish();
}

TEST(JamRun, SuitesRunInSlicesInTheJavaTask) {
    PmmTestFolder folder;
    g_dir = folder.path + "/suites";
    // The inner suite Hello installs: its descriptor, and one that declares
    // one byte less than the archive holds.
    g_inner = MakeSuite(g_dir + "/inner", "Inner", "public class Inner extends javax.microedition.midlet.MIDlet {"
                                                   " protected void startApp() {} protected void pauseApp() {}"
                                                   " protected void destroyApp(boolean u) {} }");
    std::string shorter(g_inner.jad.begin(), g_inner.jad.end());
    const std::string size = std::to_string(g_inner.jar.size());
    shorter.replace(shorter.find("Size: " + size), 6 + size.size(), "Size: " + std::to_string(g_inner.jar.size() - 1));
    g_hello = MakeSuite(g_dir + "/hello", "Hello", kHello,
                        {{"res.txt", AsBytes("resource text")}, {"inner.jad", g_inner.jad}, {"inner.jar", g_inner.jar},
                         {"long.jad", AsBytes(shorter)}});
    g_thrower = MakeSuite(g_dir + "/thrower", "Thrower", kThrower);
    g_spinner = MakeSuite(g_dir + "/spinner", "Spinner", kSpinner);
    g_reader = MakeSuite(g_dir + "/reader", "Reader", kReader);
    g_named = MakeSuite(g_dir + "/named", "Named", kNamed);
    g_back = MakeSuite(g_dir + "/back", "Back", kBack, {{"named.jad", g_named.jad}, {"named.jar", g_named.jar}});
    const std::string relay = "MIDlet-2: Relay, , Back$Relay\r\n";
    g_back.jad.insert(g_back.jad.end(), relay.begin(), relay.end());
    g_events = MakeSuite(g_dir + "/events", "Events", kEvents);
    g_refused = MakeSuite(g_dir + "/refused", "Refused", kRefused, {{"Bad.class", AsBytes("\xCA\xFE\xBA\xBE garbage")}});

    kt::Tables t;
    t.task(kJavaTask, "JAVA_TASK", JavaTask, 20, 32, 5);
    t.timer(kTickTimer, "TICK_TIMER", kJavaTask);
    for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot)
        t.timer(static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot), "JAVA_TIMER", kJavaTask);
    kt::resume_order({kJavaTask});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace
