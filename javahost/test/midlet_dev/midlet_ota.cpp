// Over the air from a page: a suite compiled and packed by the JDK at test
// time lies on the site with its descriptor (install-notify to the site's
// /notify) and a page that links to it. The page is opened from the host,
// its link followed with the send key. The offer (name, version, the JAR's
// size, the vendor) is shown and accepted with the left soft key ("OK"), as
// a user does; nothing is fetched before. The JAR is fetched, the suite
// installed and reported ("900 Success"); the run query is shown and
// accepted the same way, and the suite starts. '#' ends it, and Java >
// Applications lists it and starts it again with the send key. The End key
// brings the idle screen back.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "jvm_confq.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

namespace {

using host_probe::Press;

// The MIDlet: a canvas with a green bar in a black frame; it counts its
// starts in a record store and prints the count when it starts and when '#'
// ends it.
const char kMidlet[] =
    "import javax.microedition.lcdui.Canvas;\n"
    "import javax.microedition.lcdui.Display;\n"
    "import javax.microedition.lcdui.Graphics;\n"
    "import javax.microedition.midlet.MIDlet;\n"
    "import javax.microedition.rms.RecordStore;\n"
    "\n"
    "public class Otter extends MIDlet {\n"
    "    private int starts = -1;\n"
    "    protected void startApp() {\n"
    "        try {\n"
    "            RecordStore store = RecordStore.openRecordStore(\"starts\", true);\n"
    "            store.addRecord(new byte[] {1}, 0, 1);\n"
    "            starts = store.getNumRecords();\n"
    "            store.closeRecordStore();\n"
    "        } catch (Exception e) {\n"
    "            System.out.println(\"record store: \" + e);\n"
    "        }\n"
    "        System.out.println(\"otter started \" + starts);\n"
    "        Display.getDisplay(this).setCurrent(new Pond(this));\n"
    "    }\n"
    "    protected void pauseApp() {}\n"
    "    protected void destroyApp(boolean unconditional) {}\n"
    "    void end() {\n"
    "        System.out.println(\"otter ending \" + starts);\n"
    "        notifyDestroyed();\n"
    "    }\n"
    "}\n"
    "\n"
    "class Pond extends Canvas {\n"
    "    private final Otter midlet;\n"
    "    Pond(Otter midlet) { this.midlet = midlet; }\n"
    "    protected void paint(Graphics g) {\n"
    "        g.setColor(0xFFFFFF);\n"
    "        g.fillRect(0, 0, getWidth(), getHeight());\n"
    "        g.setColor(0x000000);\n"
    "        g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);\n"
    "        g.setColor(0x00A000);\n"
    "        g.fillRect(10, 10, 60, 8);\n"
    "    }\n"
    "    protected void keyPressed(int key) {\n"
    "        if (key == KEY_POUND) midlet.end();\n"
    "    }\n"
    "}\n";

const char kAttributes[] =
    "MIDlet-Name: Otter\n"
    "MIDlet-Version: 1.2\n"
    "MIDlet-Vendor: Velto\n"
    "MIDlet-1: Otter, , Otter\n"
    "MicroEdition-Profile: MIDP-1.0\n"
    "MicroEdition-Configuration: CLDC-1.0\n";

const char kPage[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Games</title></head>\n"
    "<body><p><a href=\"otter.jad\">Otter</a></p></body></html>\n";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `command` in `dir` (bounded by timeout(1)); its output goes to
// `problems` when it fails.
bool Run(std::ostringstream& problems, const std::string& dir, const std::string& command) {
    const std::string log = dir + "/build.log";
    const std::string line = "cd '" + dir + "' && timeout 120 " + command + " >'" + log + "' 2>&1";
    if (std::system(line.c_str()) == 0) return true;
    problems << command << " failed:\n" << Slurp(log);
    return false;
}

// Compiles the MIDlet against the phone's classes and packs it as
// otter.jar into the site with its descriptor otter.jad; false when a step
// failed.
bool MakeSuite(std::ostringstream& problems, const std::string& work) {
    const std::string jdk = Env("R740_JDK_BIN"), classlib = Env("R740_CLASSLIB_DIR");
    if (jdk.empty() || classlib.empty()) {
        problems << "R740_JDK_BIN or R740_CLASSLIB_DIR is not set\n";
        return false;
    }
    std::filesystem::create_directories(work + "/classes");
    std::ofstream(work + "/Otter.java") << kMidlet;
    std::ofstream(work + "/m.mf") << kAttributes;
    if (!Run(problems, work,
             jdk + "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath '" + classlib +
                 "' -d classes Otter.java"))
        return false;
    const std::string jar = TheSite().folder + "/otter.jar";
    if (!Run(problems, work, jdk + "/jar cfm '" + jar + "' m.mf -C classes .")) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(jar, ec);
    if (ec) {
        problems << "no otter.jar\n";
        return false;
    }
    std::string jad = std::string(kAttributes) + "MIDlet-Jar-URL: otter.jar\nMIDlet-Jar-Size: " +
                      std::to_string(size) + "\nMIDlet-Install-Notify: " + TheSite().base + "notify\n";
    std::string crlf;
    for (char c : jad) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Put("otter.jad", crlf);
    return true;
}

bool LogHas(const std::string& line) {
    return JvmWaitFor([&] { return ServerLog().find(line) != std::string::npos; }, kWaitMs);
}

std::string Narrow(const std::u16string& t) {
    if (t.size() == 2 && t[0] == u'#') return "#" + std::to_string(static_cast<unsigned>(t[1]));
    std::string s;
    for (char16_t c : t) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

bool Printed(const char* line) {
    JNIEnv* env = JvmCurrentEnv();
    jstring text = env->NewStringUTF(line);
    const bool printed = MidletPrinted(env, nullptr, text, kWaitMs) == JNI_TRUE;
    env->DeleteLocalRef(text);
    return printed;
}

// The Java menu's pictures of the Java menu test, from the idle screen to
// the Java menu.
std::string MenuGoldens() { return GoldenDir() + "/../../golden"; }

bool ToJavaMenu(std::ostringstream& problems) {
    const std::string menus = MenuGoldens();
    Press(host_probe::kKeyLeftSoft);
    if (!host_probe::DisplayShows(problems, menus, "java_menu_main.png")) return false;
    for (int i = 0; i < 6; ++i) Press(host_probe::kKeyDown);
    if (!host_probe::DisplayShows(problems, menus, "java_menu_main_java.png")) return false;
    Press(host_probe::kKeyLeftSoft);
    return host_probe::DisplayShows(problems, menus, "java_menu_java.png");
}

// The End key and the idle screen with the network's name.
bool EndToIdle(std::ostringstream& problems) {
    const std::string registered = Env("R740_MIDLET_DEV_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    Press(host_probe::kKeyEnd);
    return host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

// Waits until the `nth` query is on the display; `shown` gets what it shows.
bool QueryShown(std::ostringstream& problems, int nth, const char* what, jvm_confq::Shown* shown) {
    if (JvmWaitFor([nth, shown] { return jvm_confq::Started() >= nth && (*shown = jvm_confq::OnDisplay()).showing; },
                   kWaitMs))
        return true;
    problems << what << " was not shown (" << jvm_confq::Started() << " queries)\n" << ServerLog();
    return false;
}

}  // namespace

void CheckOverTheAir(std::ostringstream& problems) {
    if (TheSite().base.empty()) return;
    char tmpl[] = "/tmp/r740-midlet-ota-XXXXXX";
    const char* work = ::mkdtemp(tmpl);
    if (!work) {
        problems << "no work folder\n";
        return;
    }
    const bool made = MakeSuite(problems, work);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    if (!made) return;
    const auto jarSize = std::filesystem::file_size(TheSite().folder + "/otter.jar", ec);
    Put("overrides.json", "{\"/games.html\": {\"type\": \"application/xhtml+xml\"}}");
    Put("games.html", kPage);
    const int queries = jvm_confq::Started();

    // The page, its link focused; the send key follows it.
    if (!host_probe::Open(problems, TheSite().base + "games.html", kWaitMs)) return;
    if (!Shows(problems, "ota_page.png")) return;
    Press(host_probe::kKeySend);
    if (!LogHas("GET /otter.jad")) {
        problems << "the descriptor was not asked for:\n" << ServerLog();
        return;
    }

    // The offer (name, version, the JAR's size in kB, the vendor) waits for
    // the user: nothing more is fetched until its "OK" (the left soft key).
    const std::uint64_t kb = (jarSize + 500) / 1000;
    const std::string offer = "Install Otter 1.2 (" + std::to_string(kb ? kb : 1) + " kB) from Velto?";
    jvm_confq::Shown asked;
    if (!QueryShown(problems, queries + 1, "the offer", &asked)) return;
    if (!Shows(problems, "ota_offer.png")) return;
    if (Narrow(asked.prompt) != offer || Narrow(asked.key_a) != "OK")
        problems << "the offer is \"" << Narrow(asked.prompt) << "\" over \"" << Narrow(asked.key_a)
                 << "\", not \"" << offer << "\" over \"OK\"\n";
    if (ServerLog().find("GET /otter.jar") != std::string::npos) problems << "the JAR was fetched before the offer was accepted\n";
    Press(host_probe::kKeyLeftSoft);

    // The run query of the installed suite (UI text 733: it went to
    // "applications"), accepted the same way: the suite starts.
    jvm_confq::Shown run;
    if (!QueryShown(problems, queries + 2, "the run query", &run)) return;
    if (!Shows(problems, "ota_run_query.png")) return;
    if (run.prompt_id != 733)
        problems << "the run query is \"" << Narrow(run.prompt) << "\", not UI text 733\n";
    Press(host_probe::kKeyLeftSoft);
    if (!Printed("otter started 1")) {
        problems << "the suite did not start after its install:\n" << ServerLog();
        return;
    }
    if (!Shows(problems, "ota_run.png")) return;
    if (jvm_confq::Started() != queries + 2)
        problems << (jvm_confq::Started() - queries) << " queries, not the offer and the run query\n";

    // The server got the descriptor, the JAR and the report, in that order.
    const std::string log = ServerLog();
    const std::size_t jad = log.find("GET /otter.jad\n"), jar = log.find("GET /otter.jar\n"),
                      post = log.find("POST /notify\n");
    if (jar == std::string::npos || post == std::string::npos || !(jad < jar && jar < post))
        problems << "the server did not get the descriptor, the JAR and the report in that order:\n" << log;
    else if (log.find("BODY \"900 Success\\r\\n\"", post) == std::string::npos)
        problems << "the report does not say 900 Success:\n" << log.substr(post);

    // '#' ends it; the browser shows the page again.
    Press(host_probe::kKeyHash);
    if (!Printed("otter ending 1") || MidletClosed(JvmCurrentEnv(), nullptr, kWaitMs) != JNI_TRUE) {
        problems << "'#' did not end the suite\n";
        return;
    }
    if (!Shows(problems, "ota_page.png")) return;

    // Java > Applications lists the suite; the send key starts it again.
    if (!EndToIdle(problems) || !ToJavaMenu(problems)) return;
    Press(host_probe::kKeyLeftSoft);
    if (!Shows(problems, "ota_list.png")) return;
    Press(host_probe::kKeySend);
    if (!Printed("otter started 2")) {
        problems << "the suite did not start from the list\n";
        return;
    }
    if (!Shows(problems, "ota_run.png")) return;
    Press(host_probe::kKeyHash);
    if (!Printed("otter ending 2") || MidletClosed(JvmCurrentEnv(), nullptr, kWaitMs) != JNI_TRUE) {
        problems << "'#' did not end the suite started from the list\n";
        return;
    }
    if (!Shows(problems, "ota_list.png")) return;
    // The End key walks back one application: the list lies over the Java
    // menu.
    Press(host_probe::kKeyEnd);
    if (!host_probe::DisplayShows(problems, MenuGoldens(), "java_menu_java.png")) return;
    EndToIdle(problems);
}

}  // namespace midlet_dev
