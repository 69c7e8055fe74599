// The README's recipe for compiling a MIDlet, as a developer follows it:
//   - The commands are the first code block of the README's section
//     "Compiling a MIDlet", read from the README itself; its two folders
//     (the lines "jdk=" and "run=") become the build's JDK and run folder,
//     the rest runs as written, in /bin/sh -e, in a fresh folder holding a
//     small Canvas MIDlet Hello.java written here.
//   - They compile it against the run folder's lib/r740-midp.jar for class
//     file version 51.0, the newest our VM takes, and pack hello.jar and
//     hello.jad; javac says nothing beyond the warnings the README explains.
//   - hello.jad opened from the host installs the suite and the launcher
//     starts it: the MIDlet prints its line and its canvas shows (golden);
//     '#' ends it and the phone is back at the idle screen.
#include <jni.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

namespace {

// The MIDlet: a white board with a black frame, the word "Hello" and a
// green bar; it prints its line at each paint; '#' ends it.
const char kHello[] =
    "import javax.microedition.lcdui.Canvas;\n"
    "import javax.microedition.lcdui.Display;\n"
    "import javax.microedition.lcdui.Graphics;\n"
    "import javax.microedition.midlet.MIDlet;\n"
    "\n"
    "public class Hello extends MIDlet {\n"
    "    protected void startApp() {\n"
    "        final Hello midlet = this;\n"
    "        Display.getDisplay(this).setCurrent(new Canvas() {\n"
    "            protected void paint(Graphics g) {\n"
    "                g.setColor(0xFFFFFF);\n"
    "                g.fillRect(0, 0, getWidth(), getHeight());\n"
    "                g.setColor(0x000000);\n"
    "                g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);\n"
    "                g.drawString(\"Hello\", 10, 10, Graphics.TOP | Graphics.LEFT);\n"
    "                g.setColor(0x00A000);\n"
    "                g.fillRect(10, 40, getWidth() - 20, 10);\n"
    "                System.out.println(\"hello from the recipe \" + getWidth() + \"x\" + getHeight());\n"
    "            }\n"
    "            protected void keyPressed(int key) {\n"
    "                if (key == KEY_POUND) midlet.notifyDestroyed();\n"
    "            }\n"
    "        });\n"
    "    }\n"
    "    protected void pauseApp() {}\n"
    "    protected void destroyApp(boolean unconditional) {}\n"
    "}\n";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first code block (lines indented by four spaces) after the heading
// "## Compiling a MIDlet", without the indent; empty without one.
std::vector<std::string> RecipeLines(const std::string& readme) {
    std::istringstream in(readme);
    std::vector<std::string> block;
    std::string line;
    bool section = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (section) break;
            section = line == "## Compiling a MIDlet";
            continue;
        }
        if (!section) continue;
        if (line.rfind("    ", 0) == 0) {
            block.push_back(line.substr(4));
        } else if (!block.empty() && !line.empty()) {
            break;
        } else if (!block.empty()) {
            block.push_back("");
        }
    }
    while (!block.empty() && block.back().empty()) block.pop_back();
    return block;
}

// The recipe as a script: its "jdk=" and "run=" lines set to the build's
// folders. Empty (with the reason in `problems`) when a line is missing.
std::string Script(std::ostringstream& problems, const std::vector<std::string>& lines) {
    const std::string jdk = Env("R740_JDK_BIN"), run = Env("R740_RUN_DIR");
    bool setJdk = false, setRun = false;
    std::string script;
    for (const std::string& line : lines) {
        if (line.rfind("jdk=", 0) == 0) {
            script += "jdk=" + Quoted(jdk) + "\n";
            setJdk = true;
        } else if (line.rfind("run=", 0) == 0) {
            script += "run=" + Quoted(run) + "\n";
            setRun = true;
        } else {
            script += line + "\n";
        }
    }
    if (!setJdk || !setRun) {
        problems << "the README's recipe sets no " << (setJdk ? "run" : "jdk") << " folder:\n" << script;
        return "";
    }
    return script;
}

// The lines javac may print that the README explains: the obsolete source
// and target value 7, and their count.
bool Explained(const std::string& line) {
    return line.empty() || line.rfind("warning: [options] source value 7 is obsolete", 0) == 0 ||
           line.rfind("warning: [options] target value 7 is obsolete", 0) == 0 ||
           line.rfind("warning: [options] To suppress warnings about obsolete options, use -Xlint:-options.", 0) ==
               0 ||
           line == "3 warnings";
}

// The class file version of `path` as "major.minor".
std::string ClassVersion(const std::string& path) {
    const std::string data = FileText(path);
    if (data.size() < 8 || data.compare(0, 4, "\xCA\xFE\xBA\xBE") != 0) return "no class file";
    const auto u16 = [&](std::size_t at) {
        return (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
    };
    return std::to_string(u16(6)) + "." + std::to_string(u16(4));
}

bool Printed(const std::string& line) {
    JNIEnv* env = JvmCurrentEnv();
    if (!env) return false;
    jstring s = env->NewStringUTF(line.c_str());
    const bool got = MidletPrinted(env, nullptr, s, kWaitMs) == JNI_TRUE;
    env->DeleteLocalRef(s);
    return got;
}

// Compiles and packs the MIDlet in `dir` with the README's commands; whether
// hello.jad and hello.jar came of it.
bool Compile(std::ostringstream& problems, const std::string& dir) {
    const std::vector<std::string> lines = RecipeLines(FileText(Env("R740_README")));
    if (lines.empty()) {
        problems << "the README (" << Env("R740_README") << ") has no code block under \"## Compiling a MIDlet\"\n";
        return false;
    }
    const std::string script = Script(problems, lines);
    if (script.empty()) return false;
    std::ofstream(dir + "/recipe.sh") << script;
    std::ofstream(dir + "/Hello.java") << kHello;
    const std::string command = "cd " + Quoted(dir) + " && /bin/sh -e recipe.sh > recipe.log 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = FileText(dir + "/recipe.log");
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problems << "the README's recipe failed (status " << status << "):\n" << script << log;
        return false;
    }
    std::istringstream out(log);
    for (std::string line; std::getline(out, line);)
        if (!Explained(line)) problems << "the recipe printed a line the README does not explain: " << line << "\n";
    const std::string version = ClassVersion(dir + "/classes/Hello.class");
    if (version != "51.0") problems << "the recipe's Hello.class is of version " << version << ", not 51.0\n";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir + "/hello.jar", ec) ||
        !std::filesystem::is_regular_file(dir + "/hello.jad", ec)) {
        problems << "the recipe made no hello.jar and hello.jad:\n" << log;
        return false;
    }
    return true;
}

}  // namespace

void CheckCompileRecipe(std::ostringstream& problems) {
    char folder[] = "/tmp/r740-recipe-XXXXXX";
    if (!::mkdtemp(folder)) {
        problems << "no folder for the recipe\n";
        return;
    }
    const std::string dir = folder;
    if (Compile(problems, dir)) {
        host_probe::Load(problems, "file://" + dir + "/hello.jad");
        if (!MidletLaunched(nullptr, nullptr, kWaitMs))
            problems << "hello.jad opened from the host: the launcher shows no suite of a \"MIDLET\" folder\n";
        if (!Printed("hello from the recipe "))
            problems << "the recipe's MIDlet printed no \"hello from the recipe\"\n";
        Shows(problems, "recipe_hello.png");
        host_probe::Press(host_probe::kKeyHash);
        if (!MidletClosed(nullptr, nullptr, kWaitMs)) problems << "'#' did not end the recipe's MIDlet\n";
        const std::string registered = Env("R740_MIDLET_DEV_REGISTERED");
        const std::size_t slash = registered.rfind('/');
        if (slash != std::string::npos)
            host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace midlet_dev
