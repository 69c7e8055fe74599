/*
 * Compiles Java probes with the JDK, runs them on a simulated phone and reports what happened.
 * CompileJava turns sources into a cached class folder. From there RunStatic runs one static
 * method in a VM of its own, or PackSuite makes a jar and jad that RunningSuite installs, starts
 * and drives. Runs are made from the body given to RunOnPhone, whose task first prepares files and
 * memory. The body and the collected notifications are globals here, so there can be one phone run
 * and one running suite at a time.
 */
#include "ui_natives_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "SimConfig.h"
#include "SimJavaSuite.h"
#include "cldc_natives.h"
#include "fs.h"
#include "gdi.h"
#include "jam.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "kernel_harness.h"
#include "kvm_image.h"
#include "kvm_port.h"
#include "language_pack.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ui_natives.h"

namespace ui_test {

const JavaSource kProbeSupport = {"ProbeSupport", R"(
public class ProbeSupport {
    static void say(String s) {
        System.out.println(s);
    }

    static String name(Throwable t) {
        String n = t.getClass().getName();
        return n.substring(n.lastIndexOf('.') + 1);
    }
}
)"};

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The 64-bit FNV-1a step: xor the byte in, then multiply. The caller passes the hash so far, so
// calls chain over several strings.
std::uint64_t Fnv(std::uint64_t h, const std::string& text) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // A separator, so that ("ab", "c") and ("a", "bc") differ.
    h ^= 0xFF;
    h *= 1099511628211ull;
    return h;
}

// The test program's folder in the build tree.
fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::temp_directory_path() : exe.parent_path();
}

// Runs a command; its output (standard error included) and exit status.
int Command(const std::string& command, std::string& out) {
    // The redirection matters because javac writes its messages to standard error, and popen reads
    // only standard output.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // This is the wait status, not the plain exit code, so callers only compare it with 0.
    return ::pclose(pipe);
}

// Makes one shell word of any text. A quote inside has to close the string, add an escaped quote
// and open it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The run directory with the language pack: R740_HOME (ctest sets it), or
// the build tree's "run" folder above the program.
std::string RunDirectory() {
    if (const char* home = std::getenv("R740_HOME")) return home;
    // Climbs one folder at a time: from /b/x/tests it tries /b/x/tests/run, /b/x/run and /b/run.
    // The root itself is not tried.
    for (fs::path p = ProgramFolder(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "run" / "mos_data.ppm")) return (p / "run").string();
    return "";
}

// A global because the task's entry function takes no arguments.
std::function<void()> g_body;
constexpr os_task_id kJavaTask = 5;
// A timer of the task's own below the port's, that keeps the loop turning
// while no VM runs.
constexpr std::uint16_t kTickTimer = 153;

void PhoneTask() {
    const std::string run = RunDirectory();
    SimConfigSetProperty("rundir", (run + "/").c_str());
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    pmm_init();
    fs_content_preload();
    jam_mem_init(JAM_MEM_LIMIT);
    // As the Java server does at its creation: every VM the port starts
    // binds the UI natives.
    kvm_port_natives_source_set(eldric_ui_natives_add);
    // Runs inside the Java task, after the file system and jam memory are set up, so the body may
    // use both.
    g_body();
    if (!jam_initialised()) jam_mem_free_all();
    kt::finish();
}

// Filled by Sink and emptied when the next RunningSuite is built, not when one ends.
std::vector<Notification> g_notes;

// Takes over the record: whatever a test may want is copied into the Notification before the
// record is freed.
bool Sink(std::uint16_t, int type, void* record) {
    Notification n;
    n.type = type;
    // These two types carry a JamExitRecord, which has its own free function; the other records
    // are plain blocks.
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        auto* r = static_cast<JamExitRecord*>(record);
        if (r) {
            n.reason = r->reason;
            n.text1 = r->text1 ? r->text1 : "";
            n.text2 = r->text2 ? r->text2 : "";
        }
        jam_exit_record_free(r);
    } else if (record) {
        // The range test relies on the order of the JAM_NOTIFY constants. Types outside it keep
        // only their number, as their records are not read.
        if (type >= JAM_NOTIFY_LAYOUT && type <= JAM_NOTIFY_SCROLL_NUMBER) {
            const auto* r = static_cast<const JamUiRecord*>(record);
            n.word[0] = r->word[0];
            n.word[1] = r->word[1];
            n.length = r->length;
            if (r->text && r->length > 0) n.text.assign(r->text, r->text + r->length);
        }
        os_block_dealloc(record);
    }
    g_notes.push_back(n);
    return true;
}

struct Hooks {
    JavaRun* run;
};

void Console(void* context, int c) { static_cast<Hooks*>(context)->run->console += static_cast<char>(c); }
void Fatal(void* context, const char* text, int) {
    std::string& f = static_cast<Hooks*>(context)->run->fatal;
    // Keeps the first fatal text; later ones do not replace it.
    if (f.empty()) f = text ? text : "";
}

}  // namespace

std::string CompileJava(const std::vector<JavaSource>& sources, std::string* error) {
    std::uint64_t h = 1469598103934665603ull;
    for (const JavaSource& s : sources) h = Fnv(Fnv(h, s.name), s.text);
    // Classes compiled against an older class library go with it.
    std::error_code ec;
    const fs::path stamp = fs::path(R740_CLASSLIB_DIR).parent_path() / "classes.stamp";
    // The time is part of the hash, so a rebuilt class library leads to a new folder and a fresh
    // compile.
    const auto time = fs::last_write_time(fs::exists(stamp) ? stamp : fs::path(R740_CLASSLIB_DIR), ec);
    h = Fnv(h, std::to_string(ec ? 0 : time.time_since_epoch().count()));
    // Sixteen hex digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const fs::path work = ProgramFolder() / "ui_natives_java";
    fs::create_directories(work, ec);
    const fs::path out = work / hex;
    const fs::path classes = out / "classes";
    // One compile for every test process: the others wait for it.
    const int lock = ::open((work / "compile.lock").c_str(), O_CREAT | O_RDWR, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    std::string output;
    // Looked up only after the lock was requested, so a process that waited finds the other's
    // result. The mark is written after javac succeeds; a folder without it is a broken-off or
    // failed compile and is built anew.
    bool ok = fs::exists(out / ".done");
    if (!ok) {
        fs::remove_all(out, ec);
        fs::create_directories(classes, ec);
        // The boot class path makes javac check the probes against the phone's class library
        // instead of the JDK's own.
        std::string command = std::string(R740_JDK_BIN) + "/javac -nowarn -Xlint:-options -encoding UTF-8 -source 7 "
                              "-target 7 -bootclasspath " + Quote(R740_CLASSLIB_DIR) + " -d " + Quote(classes.string());
        for (const JavaSource& s : sources) {
            const fs::path file = out / "src" / (s.name + ".java");
            fs::create_directories(file.parent_path(), ec);
            std::ofstream(file, std::ios::binary) << s.text;
            command += " " + Quote(file.string());
        }
        const int status = Command(command, output);
        ok = status == 0;
        if (ok) std::ofstream(out / ".done") << "";
    }
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    if (!ok) {
        std::fprintf(stderr, "javac failed:\n%s\n", output.c_str());
        if (error) *error = output;
        return "";
    }
    return classes.string();
}

std::ostream& operator<<(std::ostream& out, const JavaRun& run) {
    out << "run " << static_cast<int>(run.result) << " value " << run.value;
    if (!run.error.empty()) out << " error \"" << run.error << "\"";
    if (!run.uncaught.empty()) out << " uncaught " << run.uncaught << " \"" << run.message << "\"";
    if (!run.fatal.empty()) out << " fatal \"" << run.fatal << "\"";
    if (!run.console.empty()) out << " console:\n" << run.console;
    return out;
}

JavaRun RunStatic(const std::string& classes, const std::string& cls, const std::string& method,
                  const std::string& descriptor, const RunOptions& options) {
    JavaRun r;
    // Declared before the VM, because the VM's hooks point to it and to r for as long as it lives.
    Hooks hooks{&r};
    kvm::Options o;
    o.image = &kvm::system_image();
    o.heap_size = options.heap_size;
    o.collect_every_allocation = options.collect_every_allocation;
    o.system_classes = options.system_classes;
    if (!classes.empty()) o.class_path.push_back(classes);
    eldric_api::cldc_natives_add(o);
    eldric_ui_natives_add(o);
    o.natives.insert(o.natives.end(), options.natives.begin(), options.natives.end());
    o.hooks.context = &hooks;
    o.hooks.console = Console;
    o.hooks.fatal = Fatal;
    {
        // The VM ends with this block, so everything wanted from it is copied to r before that.
        kvm::Vm vm(o);
        if (!vm.ok()) {
            r.error = vm.error();
            return r;
        }
        // Both early returns leave started false and give the reason in error.
        if (!vm.start_static(cls, method, descriptor, options.args, &r.error)) return r;
        r.started = true;
        // run hands control back with kYield before the method is done; only another result ends
        // the loop.
        do {
            r.result = vm.run();
        } while (r.result == kvm::RunResult::kYield);
        // The raw word is read as signed, so 0xFFFFFFFF is -1. It means something only for a
        // method that returns an int.
        r.value = static_cast<std::int32_t>(vm.result_word());
        if (r.result == kvm::RunResult::kUncaught) {
            r.uncaught = vm.class_name_of(vm.uncaught_exception());
            r.message = vm.throwable_message(vm.uncaught_exception());
        }
        if (r.result == kvm::RunResult::kFatal && r.fatal.empty()) r.fatal = vm.fatal_text();
    }
    std::istringstream lines(r.console);
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    // getline also delivers an unfinished last line. "first\nsecond\npartial" gives three lines
    // and the third is dropped; console keeps it.
    if (!r.console.empty() && r.console.back() != '\n') r.lines.pop_back();
    return r;
}

int RunOnPhone(const std::function<void()>& body, std::uint32_t timeout_ms) {
    g_body = body;
    // Lives until run_phone has returned, so the folder is there for the whole run.
    PmmTestFolder folder;
    kt::Tables t;
    t.task(kJavaTask, "JAVA_TASK", PhoneTask, 20, 32, 5);
    t.timer(kTickTimer, "TICK_TIMER", kJavaTask);
    // The port's timers have consecutive numbers, and each one has to be known to the kernel and
    // deliver to the Java task.
    for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot)
        t.timer(static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot), "JAVA_TIMER", kJavaTask);
    kt::resume_order({kJavaTask});
    return kt::run_phone(t, timeout_ms);
}

Suite PackSuite(const std::string& classes, const std::string& midlet_class) {
    Suite s;
    if (classes.empty()) return s;
    const fs::path dir = fs::path(classes).parent_path() / ("suite-" + midlet_class);
    const fs::path jar = dir / "s.jar";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string manifest = "MIDlet-Name: " + midlet_class + "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                 "MIDlet-1: " + midlet_class + ", , " + midlet_class +
                                 "\nMicroEdition-Profile: MIDP-1.0\nMicroEdition-Configuration: CLDC-1.0\n";
    std::ofstream(dir / "manifest.mf", std::ios::binary) << manifest;
    std::string output;
    // The process number keeps parallel tests from writing the same file. The rename then puts a
    // complete jar in place at once, so no reader meets half of one.
    const fs::path temp = dir / ("s.jar." + std::to_string(::getpid()));
    if (Command(std::string(R740_JDK_BIN) + "/jar cfm " + Quote(temp.string()) + " " +
                    Quote((dir / "manifest.mf").string()) + " -C " + Quote(classes) + " .",
                output) != 0) {
        std::fprintf(stderr, "jar failed:\n%s\n", output.c_str());
        return s;
    }
    fs::rename(temp, jar, ec);
    const std::string bytes = ReadFile(jar);
    s.jar.assign(bytes.begin(), bytes.end());
    // Built after the jar, since MIDlet-Jar-Size must be its exact length. Name, version and
    // vendor repeat the manifest's, as MIDP wants them to match.
    const std::string jad = "MIDlet-Name: " + midlet_class + "\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Velto\r\n"
                            "MIDlet-Jar-URL: s.jar\r\nMIDlet-Jar-Size: " + std::to_string(s.jar.size()) + "\r\n";
    s.jad.assign(jad.begin(), jad.end());
    return s;
}

RunningSuite::RunningSuite(const Suite& suite, std::uint16_t display) {
    g_notes.clear();
    // Set before the install and the start, so that their notifications are collected too.
    jam_notify_sink_set(Sink);
    const std::uint32_t id =
        jam_suite_install(FS_APPLICATIONS, suite.jad.data(), static_cast<std::uint32_t>(suite.jad.size()),
                          suite.jar.data(), static_cast<std::uint32_t>(suite.jar.size()));
    if (id == JAM_NO_SUITE) return;
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    source->ops->SetFolder(source, id);
    // Throws away console text left from before this suite.
    kvm_port_console_take();
    app_ = jam_midlet_start(source, 5000, "", &start_result_);
    // A start takes two steps. If the second fails, the MIDlet made by the first is ended again.
    if (app_ && !jam_midlet_start_event(app_, display)) {
        jam_midlet_exit(&app_);
        app_ = 0;
    }
}

RunningSuite::~RunningSuite() {
    // The exit comes before the sink is removed, so what it notifies still reaches g_notes and its
    // records are freed.
    if (app_) jam_midlet_exit(&app_);
    jam_notify_sink_set(nullptr);
}

bool RunningSuite::ended() const {
    for (const Notification& n : g_notes)
        if (n.type == JAM_NOTIFY_ENDED) return true;
    return false;
}

bool RunningSuite::Run(const std::function<bool()>& done, std::uint32_t limit_ms) {
    if (!app_) return false;
    const std::int64_t end = kt::now_us() + static_cast<std::int64_t>(limit_ms) * 1000;
    for (;;) {
        // Waiting messages go first; the VM gets a slice only when the queue is empty.
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        console_ += kvm_port_console_take();
        // Asked before the end and the time limit, so a condition met by the very last slice still
        // counts.
        if (done()) return true;
        if (ended() || kt::now_us() > end) return false;
        // Without a started VM no port timer may be due, and the receive below would wait without
        // end; the tick brings a message.
        if (!kvm_port_started()) os_timer_start(kTickTimer, 1);
        const SimWord word = os_msg_receive();
        jam_java_timer_expired(word);  // other words are not the manager's
    }
}

bool RunningSuite::RunToEnd(std::uint32_t limit_ms) {
    return Run([this] { return ended(); }, limit_ms);
}

bool RunningSuite::Key(int type, std::int32_t value) { return app_ && jam_key_event(app_, type, &value); }

std::string RunningSuite::TakeConsole() {
    console_ += kvm_port_console_take();
    std::string out;
    // The swap empties console_, so the next call returns only newer text.
    out.swap(console_);
    return out;
}

const std::vector<Notification>& RunningSuite::notifications() const { return g_notes; }

}  // namespace ui_test
