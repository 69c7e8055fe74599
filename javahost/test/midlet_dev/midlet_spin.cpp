// A MIDlet that spins in a loop for three seconds of its clock after the 5
// key, while a timer of the UI task (100 ticks, started once the MIDlet says
// it spins) runs: the phone's timers go on under a busy MIDlet, so the timer
// fires while the MIDlet still spins. Only that order is checked, on the
// Java clock: the timer's expiry lies between the spin's start and its end.
// How late such a timer comes is java_task_bench's figure, not this check's.
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cm_timer.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "kvm_port.h"
#include "midlet_dev/midlet_dev.h"
#include "ooc.h"

namespace midlet_dev {

namespace {

const char kSpin[] =
    "import javax.microedition.lcdui.*;\n"
    "import javax.microedition.midlet.MIDlet;\n"
    "\n"
    "public class Spin extends MIDlet {\n"
    "    class Board extends Canvas {\n"
    "        protected void paint(Graphics g) {}\n"
    "        protected void keyPressed(int key) {\n"
    "            if (key != KEY_NUM5) return;\n"
    "            new Thread() {\n"
    "                public void run() {\n"
    "                    long from = System.currentTimeMillis();\n"
    "                    System.out.println(\"spinning \" + from);\n"
    "                    int x = 1;\n"
    "                    while (System.currentTimeMillis() - from < 3000) x = x * 31 + 7;\n"
    "                    System.out.println(\"spun \" + System.currentTimeMillis() + \" \" + (x & 1));\n"
    "                    notifyDestroyed();\n"
    "                }\n"
    "            }.start();\n"
    "        }\n"
    "    }\n"
    "\n"
    "    protected void startApp() {\n"
    "        Display.getDisplay(this).setCurrent(new Board());\n"
    "        System.out.println(\"spin ready\");\n"
    "    }\n"
    "\n"
    "    protected void pauseApp() {}\n"
    "\n"
    "    protected void destroyApp(boolean unconditional) {}\n"
    "}\n";

// The timer's client on the UI task: the Java clock at the expiry.
std::atomic<bool> g_fired{false};
std::atomic<std::int64_t> g_fired_at{0};
OocWord Expired(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_fired_at.store(kvm_port_time_ms());
    g_fired.store(true);
    return 0;
}
const OocEvent kTimerEvents[] = {{CM_TIMER_EXPIRY, Expired}, {0, nullptr}};
const OocClass kTimerClient = {&kTimerClient, nullptr, kTimerEvents, 1, sizeof(OocObject), "spin_timer_client"};
OocObject g_client = {&kTimerClient};

std::int64_t Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

void CheckSpinningMidlet(std::ostringstream& problems) {
    const std::string jar = PackMidlet(problems, "spin", "Spin", kSpin,
                                       "MIDlet-Name: Spin\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                       "MIDlet-1: Spin, , Spin\nMicroEdition-Profile: MIDP-1.0\n"
                                       "MicroEdition-Configuration: CLDC-1.0\n");
    if (jar.empty()) return;
    host_probe::Load(problems, "file://" + jar);
    if (!Printed(problems, "spin ready")) return;
    host_probe::Press(5);
    if (!Printed(problems, "spinning ")) return;
    const std::int64_t from = Number(MidletPrintedRest("spinning "));

    // The UI task's timer, started while the MIDlet spins.
    std::uint32_t timer = 0;
    g_fired.store(false);
    if (!OnUiTask([&timer] {
            timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, &g_client);
            if (timer) CM_Timer_Start(timer, 100);
        }) ||
        !timer) {
        problems << "the UI task's timer did not start\n";
        return;
    }
    if (!JvmWaitFor([] { return g_fired.load(); }, kWaitMs)) problems << "the UI task's timer did not fire\n";
    if (!Printed(problems, "spun ")) return;
    const std::int64_t to = Number(MidletPrintedRest("spun "));
    const std::int64_t at = g_fired_at.load();
    if (g_fired.load() && !(from < at && at < to))
        problems << "the UI task's timer fired at " << at << " ms, outside the spin from " << from << " to " << to
                 << " ms\n";
    OnUiTask([timer] { CM_Timer_Delete(timer); });

    if (MidletClosed(JvmCurrentEnv(), nullptr, kWaitMs) != JNI_TRUE) {
        problems << "the launcher's panel did not close after the MIDlet ended\n";
        return;
    }
    const char* idle = std::getenv("R740_MIDLET_DEV_REGISTERED");
    const std::string registered = idle ? idle : "";
    const std::size_t slash = registered.rfind('/');
    if (slash != std::string::npos)
        host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

}  // namespace midlet_dev
