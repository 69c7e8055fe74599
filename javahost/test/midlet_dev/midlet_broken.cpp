// Broken suites refused with their reasons: a table of suites, each made
// at test time (a MIDlet compiled by the JDK's javac, packed by its jar
// tool with the case's manifest as it is written, the descriptor beside
// it), on the OTA site; the host's browser opens each descriptor's URL, the
// download query is taken, and the phone refuses the suite: the
// install-notify report the server hears (the descriptor names the site's
// /notify) carries the status line, the note the phone shows is the
// refusal's (one against its golden), and no suite folder is left behind
// in "applications", "games" or the download's work folders. Last, a
// suite whose MIDlet class is missing, and one with a class of version 52,
// are installed and show the VM's reason when they start.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jvm_confq.h"
#include "fs.h"
#include "host_probe.h"
#include "java_download_deleg.h"
#include "java_download_impl.h"
#include "jvm_driver.h"
#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Runs `command` with its output in `log`: whether it ended with 0.
bool Run(const std::string& command, const std::string& log) {
    return std::system((command + " >" + log + " 2>&1").c_str()) == 0;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The MIDlet every suite holds; none of them gets as far as running it.
const char* const kMidlet = R"(import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

public class Broken extends MIDlet {
    protected void startApp() {
        System.out.println("broken suite started");
        Display.getDisplay(this).setCurrent(new Canvas() {
            protected void paint(Graphics g) {
                g.setColor(0xFF0000);
                g.fillRect(0, 0, getWidth(), getHeight());
            }
        });
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean unconditional) {}
}
)";

// The attributes of a sound suite, as manifest and descriptor share them.
std::string Sound(const std::string& name = "Zeta", const std::string& version = "1.0",
                  const std::string& vendor = "Velto") {
    return "MIDlet-Name: " + name + "\nMIDlet-Version: " + version + "\nMIDlet-Vendor: " + vendor +
           "\nMIDlet-1: " + name + ", , Broken\nMicroEdition-Profile: MIDP-1.0\nMicroEdition-Configuration: CLDC-1.0\n";
}

// One broken suite: its manifest as written into the JAR (after
// "Manifest-Version: 1.0"), its descriptor's attributes (MIDlet-Jar-URL,
// MIDlet-Jar-Size and MIDlet-Install-Notify follow unless told), what the
// refusal is: the report's status line ("" none is posted) and the UI text
// of the phone's note.
struct Broken {
    const char* file;
    std::string manifest;
    std::string descriptor;
    long jar_size;         // -1: the JAR's own size
    bool jar_url;          // the descriptor names its JAR
    int pad_to;            // > 0: the descriptor padded to that many bytes
    const char* report;    // the install-notify body as the log has it, "" none
    std::uint16_t note;    // the note's UI text
    const char* golden;    // the note's picture, or null
};

// The suite folders: "applications", "games" and the download's work
// folders ("Temp" under "Temp_memory"), their entries' names a line each.
std::string Folders() {
    std::string text;
    const bool ran = OnUiTask([&text] {
        for (fs_id parent : {FS_APPLICATIONS, FS_GAMES, FS_TEMP_MEMORY}) {
            std::uint32_t count = 0;
            fs_id* ids = nullptr;
            if (fs_folder_list_sorted(parent, FS_SORT_NAME_UP, nullptr, &count, &ids) != FS_OK) {
                text += "(unreadable)\n";
                continue;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                void* block = nullptr;
                std::uint32_t size = 0;
                if (fs_entry_record_read(ids[i], FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) continue;
                if (size >= sizeof(fs_entry)) {
                    const auto* e = static_cast<const fs_entry*>(block);
                    text += std::to_string(parent) + "/";
                    for (unsigned k = 0; k < FS_NAME_UNITS && e->name[k]; ++k)
                        text.push_back(e->name[k] < 0x80 ? static_cast<char>(e->name[k]) : '?');
                    text += "\n";
                }
                fs_free(block);
            }
            if (ids) fs_free(ids);
        }
    });
    return ran ? text : "(the UI task did not answer)\n";
}

std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> notes;
    OnUiTask([&notes] { notes = java_download_deleg_notes(); });
    return notes;
}


// Makes the suite `b` in the site's folder from the classes in `classes`:
// whether it was made.
bool MakeSuite(std::ostringstream& problems, const std::string& work, const std::string& classes, const Broken& b) {
    const std::string jdk = Env("R740_JDK_BIN");
    const std::string dir = work + "/" + b.file;
    std::filesystem::create_directories(dir + "/META-INF");
    // The manifest goes in as it is written: the jar tool's own manifest
    // reader would refuse a line that is no header before the phone sees it.
    std::ofstream(dir + "/META-INF/MANIFEST.MF", std::ios::binary) << "Manifest-Version: 1.0\n" << b.manifest;
    const std::string jar = TheSite().folder + "/" + b.file + ".jar";
    if (!Run(jdk + "/jar cfM " + jar + " -C " + dir + " META-INF/MANIFEST.MF -C " + classes + " .", dir + "/jar.log")) {
        problems << b.file << ": the jar tool failed: " << Slurp(dir + "/jar.log") << "\n";
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(jar, ec);
    std::string jad = b.descriptor;
    if (b.jar_url) jad += "MIDlet-Jar-URL: " + std::string(b.file) + ".jar\n";
    jad += "MIDlet-Jar-Size: " + std::to_string(b.jar_size < 0 ? static_cast<long>(size) : b.jar_size) + "\n";
    jad += "MIDlet-Install-Notify: " + TheSite().base + "notify\n";
    std::string crlf;
    for (char c : jad) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (b.pad_to > 0) {
        const std::string head = "Velto-Filler: ";
        const long fill = b.pad_to - static_cast<long>(crlf.size() + head.size() + 2);
        if (fill < 1) {
            problems << b.file << ": the descriptor is already longer than " << b.pad_to << " bytes\n";
            return false;
        }
        crlf += head + std::string(static_cast<std::size_t>(fill), 'x') + "\r\n";
    }
    Put(std::string(b.file) + ".jad", crlf);
    return true;
}

std::string Joined(const std::vector<std::uint16_t>& notes) {
    std::string s;
    for (std::uint16_t n : notes) s += (s.empty() ? "" : " ") + std::to_string(n);
    return s.empty() ? "none" : s;
}

// Waits for `done`, saying "OK" with the left soft key, as the user does, to
// each of the download's questions shown meanwhile (the offer); false when
// `done` does not come. A `done` that counts answered queries asks that
// none is open: a query just started is not showing yet.
template <class Done>
bool AnsweringQueries(Done done) {
    return JvmWaitFor(
        [&] {
            if (done()) return true;
            if (!jvm_confq::Showing()) return false;
            host_probe::Press(host_probe::kKeyLeftSoft);
            JvmWaitFor([] { return !jvm_confq::Showing(); }, kWaitMs);
            return done();
        },
        kWaitMs);
}

// Opens the suite `b` from the host and follows the phone's refusal.
void Refused(std::ostringstream& problems, const Broken& b) {
    const std::string before = Folders();
    const std::size_t reports = NotifyReports().size();
    OnUiTask([] { java_download_deleg_views_clear(); });
    host_probe::Load(problems, TheSite().base + b.file + ".jad");
    // The refusal's note: the delegate waits for it to go.
    if (!AnsweringQueries([] { return DownloadState() == static_cast<int>(JavaDownloadState::STATE_Wait_For_Note_Response); })) {
        problems << b.file << ": no note is shown (the delegate's state " << DownloadState() << ")\n"
                 << DownloadTraces() << ServerLog();
        return;
    }
    const std::vector<std::uint16_t> notes = Notes();
    if (notes.size() != 1 || notes[0] != b.note)
        problems << b.file << ": the note is UI text " << b.note << ", not " << Joined(notes) << "\n";
    if (b.golden) Shows(problems, b.golden);
    // The note's soft key ends it; the delegate ends its run.
    host_probe::Press(host_probe::kKeyRightSoft);
    if (!JvmWaitFor([] { return DownloadState() == 0; }, kWaitMs))
        problems << b.file << ": the download does not end after its note (state " << DownloadState() << ")\n";
    const std::vector<std::string> now = NotifyReports();
    if (*b.report) {
        if (now.size() != reports + 1 || now.back() != b.report)
            problems << b.file << ": the report is " << b.report << ", the server heard "
                     << (now.size() > reports ? now.back() : std::string("none")) << "\n";
    } else if (now.size() != reports) {
        problems << b.file << ": no report is posted, the server heard " << now.back() << "\n";
    }
    const std::string after = Folders();
    if (after != before) problems << b.file << ": the suite folders were\n" << before << "and are\n" << after;
}

// Whether the display comes back to the registered idle screen.
bool Idle(std::ostringstream& problems) {
    const std::string registered = Env("R740_MIDLET_DEV_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    if (slash == std::string::npos) {
        problems << "no picture of the registered idle screen\n";
        return false;
    }
    return host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

// A suite whose MIDlet class is not in its JAR: the checks take it (they
// do not look into the classes), it is installed and started, and the VM's
// reason shows: the launcher's query, then in its details the exception
// with the class that could not be found.
void MissingClass(std::ostringstream& problems, const std::string& work, const std::string& classes) {
    std::string attributes = Sound("Eta");
    attributes.replace(attributes.find(", , Broken"), 10, ", , Missing");
    const Broken missing{"missing", attributes, attributes, -1, true, 0, "", 0, nullptr};
    if (!MakeSuite(problems, work, classes, missing)) return;
    const std::size_t reports = NotifyReports().size();
    const int queries = jvm_confq::Started();
    host_probe::Load(problems, TheSite().base + "missing.jad");
    // The offer and the run query, each answered "OK".
    AnsweringQueries([&] { return NotifyReports().size() > reports && jvm_confq::Started() >= queries + 2 && !jvm_confq::Open(); });
    if (!Shows(problems, "broken_missing_class.png")) {
        problems << "missing: the delegate's traces:\n" << DownloadTraces();
        return;
    }
    const std::vector<std::string> now = NotifyReports();
    if (now.size() != reports + 1 || now.back() != R"("900 Success\r\n")")
        problems << "missing: the suite is reported installed, the server heard "
                 << (now.size() > reports ? now.back() : std::string("none")) << "\n";
    // The left soft key opens the details; End goes back to the query,
    // whose right soft key ends the suite.
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!Shows(problems, "broken_missing_details.png")) return;
    host_probe::Press(host_probe::kKeyEnd);
    if (!Shows(problems, "broken_missing_class.png")) return;
    host_probe::Press(host_probe::kKeyRightSoft);
    Idle(problems);
}

// A suite with a class of version 52 (javac's -target 8) beside its MIDlet:
// installed (900), but the VM refuses to start it; the launcher's query
// says the application could not be started, and its details name the
// class and its version.
bool LaterClass(std::ostringstream& problems, const std::string& work, const std::string& classes) {
    const std::string later = work + "/later-classes";
    std::filesystem::create_directories(later);
    std::ofstream(work + "/Later.java") << "public class Later {\n    public static int seven() { return 7; }\n}\n";
    if (!Run(Env("R740_JDK_BIN") + "/javac -nowarn -Xlint:-options -source 8 -target 8 -bootclasspath " +
                 Env("R740_CLASSLIB_DIR") + " -d " + later + " " + work + "/Later.java",
             work + "/javac8.log")) {
        problems << "later: the class of version 52 does not compile: " << Slurp(work + "/javac8.log") << "\n";
        return false;
    }
    std::error_code ec;
    std::filesystem::copy(classes, later, std::filesystem::copy_options::recursive, ec);
    const Broken b{"later", Sound("Theta"), Sound("Theta"), -1, true, 0, "", 0, nullptr};
    if (ec || !MakeSuite(problems, work, later, b)) return false;
    const std::size_t reports = NotifyReports().size();
    const int queries = jvm_confq::Started();
    host_probe::Load(problems, TheSite().base + "later.jad");
    AnsweringQueries([&] { return NotifyReports().size() > reports && jvm_confq::Started() >= queries + 2 && !jvm_confq::Open(); });
    if (!Shows(problems, "broken_later_class.png")) {
        problems << "later: the delegate's traces:\n" << DownloadTraces();
        return false;
    }
    const std::vector<std::string> now = NotifyReports();
    if (now.size() != reports + 1 || now.back() != R"("900 Success\r\n")")
        problems << "later: the suite is reported installed, the server heard "
                 << (now.size() > reports ? now.back() : std::string("none")) << "\n";
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!Shows(problems, "broken_later_details.png")) return false;
    host_probe::Press(host_probe::kKeyEnd);
    if (!Shows(problems, "broken_later_class.png")) return false;
    host_probe::Press(host_probe::kKeyRightSoft);
    return Idle(problems);
}

}  // namespace

// The download delegate's state and whether its progress panel is open (0
// and false when there is no delegate); -1 when the UI task did not answer.
int DownloadState(bool* panel) {
    int state = -1;
    bool open = false;
    if (!OnUiTask([&state, &open] {
            void* d = java_download_deleg_instance();
            state = d ? java_download_deleg_state(d) : 0;
            open = d && java_download_deleg_panel() != 0;
        }))
        return -1;
    if (panel) *panel = open;
    return state;
}

std::string DownloadTraces() {
    std::string text;
    OnUiTask([&text] {
        for (const std::string& t : java_download_deleg_traces()) text += "  " + t + "\n";
    });
    return text;
}

// The install-notify bodies the server heard, in order.
std::vector<std::string> NotifyReports() {
    std::vector<std::string> bodies;
    bool post = false;
    for (const std::string& line : OtaSiteLog()) {
        if (line.rfind("POST /notify", 0) == 0) post = true;
        else if (post && line.rfind("BODY ", 0) == 0) {
            bodies.push_back(line.substr(5));
            post = false;
        } else if (!line.empty() && line.rfind("HEADER ", 0) != 0) post = false;
    }
    return bodies;
}

void CheckBrokenSuites(std::ostringstream& problems) {
    if (TheSite().base.empty()) {
        problems << "no OTA site\n";
        return;
    }
    // The download's questions are shown: each is answered "OK" with its
    // key, as the user answers them, so that every suite gets as far as its
    // check.
    const std::string work = JvmTestScratch("r740-broken", "");
    const std::string classes = work + "/classes";
    std::filesystem::create_directories(classes);
    std::ofstream(work + "/Broken.java") << kMidlet;
    if (!Run(Env("R740_JDK_BIN") + "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath " +
                 Env("R740_CLASSLIB_DIR") + " -d " + classes + " " + work + "/Broken.java",
             work + "/javac.log")) {
        problems << "the MIDlet does not compile: " << Slurp(work + "/javac.log") << "\n";
        return;
    }
    const std::string sound = Sound();
    const char* const k906 = R"("906 Invalid Descriptor\r\n")";
    const Broken table[] = {
        // The manifest lacks MIDlet-Name.
        {"noname", "MIDlet-Version: 1.0\nMIDlet-Vendor: Velto\nMIDlet-1: Zeta, , Broken\n", sound, -1, true, 0, k906,
         744, nullptr},
        // A version of words, in the manifest and the descriptor alike.
        {"words", Sound("Zeta", "one point oh"), Sound("Zeta", "one point oh"), -1, true, 0, k906, 744, nullptr},
        // A manifest line that is no header.
        {"noheader", sound + "this line is no header\n", sound, -1, true, 0, k906, 744, nullptr},
        // A profile the phone does not have.
        {"midp9", "MIDlet-Name: Zeta\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\nMIDlet-1: Zeta, , Broken\n"
                  "MicroEdition-Profile: MIDP-9.0\n",
         sound, -1, true, 0, k906, 740, nullptr},
        // MIDlet-Jar-Size 99 for a JAR of some thousand bytes.
        {"size99", sound, sound, 99, true, 0, R"("904 JAR size mismatch\r\n")", 744, "broken_size_note.png"},
        // A configuration the phone does not have.
        {"cldc11", "MIDlet-Name: Zeta\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\nMIDlet-1: Zeta, , Broken\n"
                   "MicroEdition-Configuration: CLDC-1.1\n",
         sound, -1, true, 0, k906, 740, nullptr},
        // The manifest's vendor differs from the descriptor's.
        {"vendor", Sound("Zeta", "1.0", "Other"), sound, -1, true, 0, R"("905 Attribute Mismatch\r\n")", 744, nullptr},
        // The manifest names no MIDlet.
        {"nomidlet", "MIDlet-Name: Zeta\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n", sound, -1, true, 0, k906, 744,
         nullptr},
        // The descriptor's checks: they refuse before the JAR is fetched,
        // and the phone reports nothing of a descriptor it did not take.
        {"novendor", sound, "MIDlet-Name: Zeta\nMIDlet-Version: 1.0\nMIDlet-1: Zeta, , Broken\n", -1, true, 0, "", 744,
         nullptr},
        {"nourl", sound, sound, -1, false, 0, "", 744, nullptr},
        {"bigjar", sound, sound, 65537, true, 0, "", 742, nullptr},
        {"bigdata", sound, sound + "MIDlet-Data-Size: 20481\n", -1, true, 0, "", 742, nullptr},
        {"bigjad", sound, sound, -1, true, 5001, "", 742, nullptr},
    };
    for (const Broken& b : table) {
        if (!MakeSuite(problems, work, classes, b)) continue;
        Refused(problems, b);
    }
    MissingClass(problems, work, classes);
    const bool idle = LaterClass(problems, work, classes);
    // None of the JARs of the descriptors refused was fetched.
    const std::string log = ServerLog();
    for (const char* file : {"novendor", "nourl", "bigjar", "bigdata", "bigjad"})
        if (log.find(std::string("GET /") + file + ".jar") != std::string::npos)
            problems << file << ": its JAR was fetched\n";
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    // The idle screen again where the last case could not get there.
    if (!idle) {
        host_probe::Press(host_probe::kKeyEnd);
        Idle(problems);
    }
}

}  // namespace midlet_dev
