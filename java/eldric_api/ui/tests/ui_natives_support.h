// What the tests of the Java UI natives share: Java sources of a test
// compiled by the JDK's javac against the class library (once for every
// test process of the same sources), a VM over the class image with the
// CLDC natives and every UI natives table that runs a static method of a
// test class, a phone task of the kernel harness to run it on (OS
// semaphores, phone memory, the JAM's counted memory, the language pack's
// fonts, colours and layouts), and the real display bridge drawing onto
// gdi_lcd_disp for tests that look at pixels.
//
// A test compiles in the test process, then runs its checks on the phone:
//
//   const std::string classes = ui_test::CompileJava({{"Probe", "public class Probe { ... }"}});
//   EXPECT_EQ(ui_test::RunOnPhone([&] {
//       const ui_test::JavaRun r = ui_test::RunStatic(classes, "Probe", "metric");
//       EXPECT_EQ(r.value, 20) << r;
//   }), 0);
//
// Checks inside the body count in the child process; RunOnPhone's answer
// is 0 when all of them passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "java_display.h"
#include "kvm.h"

namespace ui_test {

// A Java source: the class's name ("Probe", or "pkg/Probe" for a class of
// a package) and its text.
struct JavaSource {
    std::string name;
    std::string text;
};

// The classes folder of the sources compiled against the class library
// (-source 7 -target 7). Empty when javac refused them; its output is in
// *error then (and written to standard error).
std::string CompileJava(const std::vector<JavaSource>& sources, std::string* error = nullptr);

// A class the probes extend for their console lines: say(s) prints a line,
// name(t) is the simple class name of a throwable.
extern const JavaSource kProbeSupport;

struct RunOptions {
    std::uint32_t heap_size = kvm::kDefaultHeapSize;
    // A collection before every allocation: a native that keeps an object
    // without a root sees it overwritten.
    bool collect_every_allocation = false;
    // The method's int arguments, one word each.
    std::vector<std::uint32_t> args;
    // Classes searched before the image, as classes of it (a test class
    // whose natives a table of the test binds), and the test's tables.
    std::vector<kvm::ClassImageEntry> system_classes;
    std::vector<const kvm::NativeTable*> natives;
};

struct JavaRun {
    bool started = false;
    kvm::RunResult result = kvm::RunResult::kFatal;
    std::int32_t value = 0;           // what the method returned (an int or boolean)
    std::string console;              // everything System.out printed
    std::vector<std::string> lines;   // the console's complete lines
    std::string uncaught;             // the dotted class name of an exception nobody caught
    std::string message;              // its message
    std::string fatal;                // the text of a fatal VM error
    std::string error;                // why the VM or the method did not start

    bool finished() const { return result == kvm::RunResult::kFinished; }
};
std::ostream& operator<<(std::ostream& out, const JavaRun& run);

// Runs the static method `cls.method` (descriptor of int arguments and an
// int, boolean or void result) in a new VM over the class image and the
// classes folder, with the CLDC natives and every UI natives table, until
// every thread has ended or a fatal error. Only on a phone task (below).
JavaRun RunStatic(const std::string& classes, const std::string& cls, const std::string& method,
                  const std::string& descriptor = "()I", const RunOptions& options = {});

// Runs `body` on a phone task of the kernel harness in a child process:
// the language pack of the run directory, permanent memory and the file
// system in a fresh folder, the JAM's memory limit, the Java timers of the
// port and the JAM owned by the task. Returns the child's exit code: 0 when every check passed, 1 when one
// failed, 2 at the time-out, 128 + signal after a crash.
int RunOnPhone(const std::function<void()>& body, std::uint32_t timeout_ms = 120000);

// ---- Suites run by the application manager ----
// For natives that need a running suite (its Java display, the
// notifications to the Java server's client): the MIDlet runs as the Java
// server runs it, started with MIDletManager, in the task loop of the Java
// task (one message, then a slice when none is pending).

// A suite's descriptor and archive.
struct Suite {
    std::vector<std::uint8_t> jad, jar;
};
// Packs a compiled classes folder (CompileJava) as a suite whose MIDlet-1
// is `midlet_class` (in the test process; jar of the JDK). Empty on failure.
Suite PackSuite(const std::string& classes, const std::string& midlet_class);

// A notification of the running suite to the Java server's client: its
// type (JAM_NOTIFY_...) and, for types 1 to 5, the record's words, length
// and text (UCS-2 code units).
struct Notification {
    int type = 0;
    std::int32_t word[2] = {0, 0};
    std::int32_t length = 0;
    std::vector<std::uint16_t> text;
    int reason = 0;  // exit records (types 10, 11)
    std::string text1, text2;
};

// Installs the suite in "applications", starts it with the display id
// and runs it (on the phone task); the destructor ends it. Natives that
// read or draw the Java display need its context: a BridgeOnLcd (or
// java_display_create) made before the suite.
class RunningSuite {
public:
    explicit RunningSuite(const Suite& suite, std::uint16_t display = JAVA_DISPLAY_HANDLE);
    ~RunningSuite();
    RunningSuite(const RunningSuite&) = delete;
    RunningSuite& operator=(const RunningSuite&) = delete;

    bool ok() const { return app_ != 0; }
    int start_result() const { return start_result_; }
    // Runs the Java task's loop until `done` answers true (checked after
    // every message and slice) or the suite ended; false at the limit or
    // when it ended before `done`.
    bool Run(const std::function<bool()>& done, std::uint32_t limit_ms = 60000);
    // Until the suite ends by itself.
    bool RunToEnd(std::uint32_t limit_ms = 60000);
    bool ended() const;
    // Posts a UI event (jam_key_event: 1 press, 2 repeat, 3 release, 4
    // foreground, 5 background, 6 destroy, 7 system event 4).
    bool Key(int type, std::int32_t value);
    // What the console printed since the last call (all of it, lines kept).
    std::string TakeConsole();
    const std::vector<Notification>& notifications() const;

private:
    std::uint16_t app_ = 0;
    int start_result_ = -1;
    std::string console_;
};

// The real display bridge drawing onto gdi_lcd_disp while it lives (on the
// phone task): all four zones are `zone`, zone 0 is selected, the Java area
// is in the foreground; the LCD frame starts white.
class BridgeOnLcd {
public:
    explicit BridgeOnLcd(const JAVA_ZONE& zone = {0, 0, 128, 128}, std::uint32_t soft_keys = 2);
    ~BridgeOnLcd();
    BridgeOnLcd(const BridgeOnLcd&) = delete;
    BridgeOnLcd& operator=(const BridgeOnLcd&) = delete;
    bool ok() const { return handle_ == JAVA_DISPLAY_HANDLE; }
    std::uint16_t handle() const { return handle_; }
    // The canvas display the Java graphics draw into.
    GDI_DISPLAY* canvas() const;

private:
    std::uint16_t handle_ = 0;
};

// ---- Fuzz seeds ----

// `size` bytes of a fixed pseudo-random sequence that goes on from `seed`
// (a linear congruential generator, the high byte of each step).
inline std::vector<std::uint8_t> NoiseBytes(std::uint32_t& seed, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

}  // namespace ui_test
