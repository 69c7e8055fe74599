// The keys typed in the phone's editor are the editor's, pressed and
// released: a Canvas whose 1 key opens a TextBox in the editor hears the key
// events made on it and none of those made in the editor (the digits typed,
// the soft keys of its options), also when the key that chose the box's
// command is released only once the Canvas shows again. The Canvas notes
// every key event it gets; its 0 key prints them and ends the MIDlet.
#include <jni.h>

#include <filesystem>
#include <string>

#include "host_probe.h"
#include "java_launcher_deleg.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

namespace {

const char kKeys[] =
    "import javax.microedition.lcdui.*;\n"
    "import javax.microedition.midlet.MIDlet;\n"
    "\n"
    "public class Keys extends MIDlet implements CommandListener {\n"
    "    private final Command done = new Command(\"Done\", Command.OK, 1);\n"
    "    private final StringBuffer heard = new StringBuffer();\n"
    "    private Pad pad;\n"
    "    private TextBox box;\n"
    "\n"
    "    class Pad extends Canvas {\n"
    "        protected void paint(Graphics g) {\n"
    "            g.setColor(0xFFFFFF);\n"
    "            g.fillRect(0, 0, getWidth(), getHeight());\n"
    "            g.setColor(0);\n"
    "            g.fillRect(10, 10, 20, 20);\n"
    "        }\n"
    "        protected void keyPressed(int key) { note(\"p\", key); }\n"
    "        protected void keyReleased(int key) { note(\"r\", key); }\n"
    "        protected void keyRepeated(int key) { note(\"t\", key); }\n"
    "    }\n"
    "\n"
    "    void note(String kind, int key) {\n"
    "        synchronized (heard) {\n"
    "            heard.append(' ').append(kind).append(key);\n"
    "        }\n"
    "        if (!kind.equals(\"p\")) return;\n"
    "        if (key == '1') {\n"
    "            synchronized (heard) { heard.append(\" edit\"); }\n"
    "            Display.getDisplay(this).setCurrent(box);\n"
    "        } else if (key == '0') {\n"
    "            System.out.println(\"keys\" + heard);\n"
    "            notifyDestroyed();\n"
    "        }\n"
    "    }\n"
    "\n"
    "    protected void startApp() {\n"
    "        if (pad != null) return;\n"
    "        pad = new Pad();\n"
    "        box = new TextBox(\"Note\", \"\", 10, TextField.NUMERIC);\n"
    "        box.addCommand(done);\n"
    "        box.setCommandListener(this);\n"
    "        Display.getDisplay(this).setCurrent(pad);\n"
    "        System.out.println(\"pad shown\");\n"
    "    }\n"
    "\n"
    "    protected void pauseApp() {}\n"
    "\n"
    "    protected void destroyApp(boolean unconditional) {}\n"
    "\n"
    "    public void commandAction(Command c, Displayable d) {\n"
    "        if (c != done) return;\n"
    "        synchronized (heard) { heard.append(\" done\"); }\n"
    "        Display.getDisplay(this).setCurrent(pad);\n"
    "        System.out.println(\"typed \" + box.getString());\n"
    "    }\n"
    "}\n";

// The key notices the launcher heard since the check began, P (press) or R
// (release) with the phone's key code.
std::string LauncherKeys() {
    std::string out;
    for (const JavaLauncherNotice& n : java_launcher_deleg_notices())
        if (n.code == PNL_KEY_PRESSED || n.code == PNL_KEY_RELEASED)
            out += std::string(n.code == PNL_KEY_PRESSED ? " P" : " R") + std::to_string(static_cast<unsigned>(n.second));
    return out;
}

// Whether the display comes to show the golden `name`; with no golden yet
// (a new picture being made) the road goes on to make the next ones.
bool Step(std::ostringstream& problems, const char* name) {
    return Shows(problems, name) || !std::filesystem::exists(GoldenDir() + "/" + name);
}

}  // namespace

void CheckEditorReleases(std::ostringstream& problems) {
    using host_probe::Key;
    using host_probe::Press;
    const std::string jar = PackMidlet(problems, "editor_keys", "Keys", kKeys,
                                       "MIDlet-Name: Keys\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                       "MIDlet-1: Keys, , Keys\nMicroEdition-Profile: MIDP-1.0\n"
                                       "MicroEdition-Configuration: CLDC-1.0\n");
    if (jar.empty()) return;
    host_probe::Load(problems, "file://" + jar);
    if (!Printed(problems, "pad shown") || !Step(problems, "release_pad.png")) return;
    java_launcher_deleg_notices_clear();
    // 5 on the canvas is the canvas's. 1 shows the box in the editor; it is
    // released once the editor shows (the release is the box's).
    Press(5);
    Key(1, true);
    if (!Step(problems, "release_editor.png")) return;
    Key(1, false);
    // 4 and 2 typed; the options opened, and their first entry, Done,
    // chosen with the left soft key, which is let go only once the canvas
    // shows again.
    Press(4);
    Press(2);
    if (!Step(problems, "release_editor_42.png")) return;
    Press(host_probe::kKeyLeftSoft);
    if (!Step(problems, "release_options.png")) return;
    Key(host_probe::kKeyLeftSoft, true);
    const bool back = Printed(problems, "typed 42") && Step(problems, "release_pad.png");
    Key(host_probe::kKeyLeftSoft, false);
    if (!back) return;
    // 7, then 0 on the canvas again: the canvas prints what it heard.
    Press(7);
    Press(10);
    if (!Printed(problems, "keys ")) return;
    const std::string heard = MidletPrintedRest("keys");
    const char* const kHeard = " p53 r53 p49 edit done p55 r55 p48";
    if (heard != kHeard)
        problems << "the canvas heard [" << heard << "], not [" << kHeard << "]; the launcher heard ["
                 << LauncherKeys() << "]\n";
    if (MidletClosed(JvmCurrentEnv(), nullptr, kWaitMs) != JNI_TRUE)
        problems << "the launcher's panel did not close after the MIDlet ended\n";
}

}  // namespace midlet_dev
