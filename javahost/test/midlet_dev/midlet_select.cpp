// A MIDlet's screens worked with the select key (host key id 29, the phone's
// 0xE00C, MIDP's -5): a Form whose TextField is opened with select and typed
// "Ann" by multi-tap in the phone's editor, then a List whose item is chosen
// with select. The MIDlet is compiled by the JDK against the class library
// and packed at test time, opened from the host as a bare JAR and ends
// itself after the choice; it prints what it got.
#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

namespace {

const char kPick[] =
    "import javax.microedition.lcdui.*;\n"
    "import javax.microedition.midlet.MIDlet;\n"
    "\n"
    "public class Pick extends MIDlet implements CommandListener, ItemStateListener {\n"
    "    private final Command next = new Command(\"Next\", Command.SCREEN, 1);\n"
    "    private Form form;\n"
    "    private TextField name;\n"
    "    private List drinks;\n"
    "\n"
    "    protected void startApp() {\n"
    "        if (form != null) return;\n"
    "        form = new Form(\"Guest\");\n"
    "        name = new TextField(\"Name\", \"\", 16, TextField.ANY);\n"
    "        form.append(name);\n"
    "        form.addCommand(next);\n"
    "        form.setCommandListener(this);\n"
    "        form.setItemStateListener(this);\n"
    "        drinks = new List(\"Drink\", List.IMPLICIT, new String[] {\"Tea\", \"Milk\", \"Juice\"}, null);\n"
    "        drinks.setCommandListener(this);\n"
    "        Display.getDisplay(this).setCurrent(form);\n"
    "        System.out.println(\"form shown\");\n"
    "    }\n"
    "\n"
    "    protected void pauseApp() {}\n"
    "\n"
    "    protected void destroyApp(boolean unconditional) {}\n"
    "\n"
    "    public void itemStateChanged(Item item) {\n"
    "        if (item == name) System.out.println(\"name \" + name.getString());\n"
    "    }\n"
    "\n"
    "    public void commandAction(Command c, Displayable d) {\n"
    "        if (c == next) {\n"
    "            Display.getDisplay(this).setCurrent(drinks);\n"
    "            System.out.println(\"list shown\");\n"
    "        } else if (c == List.SELECT_COMMAND) {\n"
    "            System.out.println(\"picked \" + drinks.getString(drinks.getSelectedIndex()));\n"
    "            notifyDestroyed();\n"
    "        }\n"
    "    }\n"
    "}\n";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::string PackMidlet(std::ostringstream& problems, const std::string& folder, const std::string& name,
                       const std::string& source, const std::string& manifest) {
    const std::string jdk = Env("R740_JDK_BIN"), classlib = Env("R740_CLASSLIB_DIR");
    if (jdk.empty() || classlib.empty()) {
        problems << "no R740_JDK_BIN or R740_CLASSLIB_DIR\n";
        return {};
    }
    const std::string dir = TheSite().folder + "/" + folder;
    std::filesystem::create_directories(dir + "/classes");
    Put(folder + "/" + name + ".java", source);
    Put(folder + "/m.mf", manifest);
    // From the folder itself: a check before may have left the process in
    // a folder it removed.
    const std::string javac = "cd " + dir + " && " + jdk + "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath " + classlib +
                              " -d " + dir + "/classes " + dir + "/" + name + ".java";
    if (std::system((javac + " > " + dir + "/javac.log 2>&1").c_str()) != 0) {
        problems << "javac refused " << name << ".java (" << dir << "/javac.log)\n";
        return {};
    }
    const std::string jar = dir + "/" + name + ".jar";
    const std::string pack = "cd " + dir + " && " + jdk + "/jar cfm " + jar + " " + dir + "/m.mf -C " + dir + "/classes .";
    if (std::system((pack + " > /dev/null 2>&1").c_str()) != 0 || !std::filesystem::is_regular_file(jar)) {
        problems << "jar could not pack " << name << ".jar\n";
        return {};
    }
    return jar;
}

bool Printed(std::ostringstream& problems, const std::string& line) {
    JNIEnv* env = JvmCurrentEnv();
    if (!env) {
        problems << "no JNI environment\n";
        return false;
    }
    jstring text = env->NewStringUTF(line.c_str());
    const bool printed = MidletPrinted(env, nullptr, text, kWaitMs) == JNI_TRUE;
    env->DeleteLocalRef(text);
    if (!printed) problems << "the MIDlet did not print \"" << line << "\"\n";
    return printed;
}

void CheckSelectKey(std::ostringstream& problems) {
    using host_probe::Press;
    const std::string jar = PackMidlet(problems, "select", "Pick", kPick,
                                       "MIDlet-Name: Pick\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                       "MIDlet-1: Pick, , Pick\nMicroEdition-Profile: MIDP-1.0\n"
                                       "MicroEdition-Configuration: CLDC-1.0\n");
    if (jar.empty()) return;
    host_probe::Load(problems, "file://" + jar);
    if (!Printed(problems, "form shown") || !Shows(problems, "select_form.png")) return;

    // Select on the focused field opens the phone's editor (small letters
    // first): "Ann" by multi-tap, # switching to capitals and back, the
    // right key ending each letter; the send key accepts it.
    Press(host_probe::kKeySelect);
    if (!Shows(problems, "select_editor.png")) return;
    for (const int key : {host_probe::kKeyHash, 2, host_probe::kKeyHash, 6, 6, host_probe::kKeyRight, 6, 6,
                          host_probe::kKeyRight})
        Press(key);
    if (!Shows(problems, "select_editor_ann.png")) return;
    Press(host_probe::kKeySend);
    if (!Printed(problems, "name Ann") || !Shows(problems, "select_form_ann.png")) return;

    // The form's command on the left soft key shows the list; down and
    // select choose its second item, and the MIDlet ends.
    Press(host_probe::kKeyLeftSoft);
    if (!Printed(problems, "list shown") || !Shows(problems, "select_list.png")) return;
    Press(host_probe::kKeyDown);
    if (!Shows(problems, "select_list_milk.png")) return;
    Press(host_probe::kKeySelect);
    if (!Printed(problems, "picked Milk")) return;
    if (MidletClosed(JvmCurrentEnv(), nullptr, kWaitMs) != JNI_TRUE) {
        problems << "the launcher's panel did not close after the MIDlet ended\n";
        return;
    }
    const std::string idle = Env("R740_MIDLET_DEV_REGISTERED");
    const std::size_t slash = idle.rfind('/');
    if (slash != std::string::npos) host_probe::DisplayShows(problems, idle.substr(0, slash), idle.c_str() + slash + 1);
}

}  // namespace midlet_dev
