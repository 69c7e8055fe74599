// DeviceControl as a MIDlet meets it in a booted phone: a Canvas MIDlet
// compiled at test time sets and flashes the display light and runs the
// vibrator; the real light server, accessory server and energy management
// server and the call and profile server stand-ins run in the core low task
// beside the test. The light requests are seen where the light server takes
// them, byte for byte; the call and profile requests in the stand-ins'
// request views; the vibrator in the accessory server's state. The MIDlet
// prints each step and waits for a key where the test changes the device's
// state (a call, the charger, the display taken by another panel). Every
// wait is bounded and waits on what the MIDlet prints or on the state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "call_test_server.h"
#include "UPfServer.h"
#include "acc_server.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "device_natives.h"
#include "em_srv.h"
#include "jam.h"
#include "jam_jad.h"
#include "kmf_msg.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "light_server.h"
#include "panel.h"
#include "wgt_java.h"
#include "wgt_misc.h"

namespace java_device_boot_test {

namespace {

using java_test::JavaPhone;
using Bytes = std::vector<std::uint8_t>;

// A panel over the whole screen: it takes the display from the MIDlet.
const AttrWord kOpaque[] = {2, attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kCoverChildren[] = {
    {1, 0, &WidgetEmpty_Class.base, java_test::JAVA_PHONE_ZONE | PANEL_ZONE_LAST, 0, kOpaque, nullptr, 0}};
const PANEL_DEFINITION kCoverPanel = {kCoverChildren, nullptr, 824};

// The light control requests the light server took, without their
// transaction byte.
std::vector<Bytes> g_light;
void SeeLight(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (key == 0x3A05 && n >= 2) g_light.emplace_back(p + 1, p + n);
}

// A light control request after its transaction byte: display light, the
// mode, three zeros, two sub-blocks: the intensity and the timing.
Bytes Light(std::uint8_t mode, std::uint8_t level, std::uint8_t timing_mode = 2, std::uint8_t timing_time = 0) {
    return {0x05, 1, mode, 0, 0, 0, 2, 3, 4, level, 0, 5, 4, timing_mode, timing_time};
}

// The requests a stand-in took with this message id, without the
// transaction byte.
std::vector<Bytes> Taken(const std::vector<std::vector<std::uint8_t>>& all, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const auto& r : all)
        if (r.size() >= 2 && r[1] == id) out.emplace_back(r.begin() + 1, r.end());
    return out;
}

const char* const kDevice = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;
import com.velto.mid.ui.DeviceControl;

public class Device extends MIDlet implements Runnable {
    private final Object lock = new Object();
    private int keys;

    class Face extends Canvas {
        protected void paint(Graphics g) {
            g.setColor(0xFFFFFF);
            g.fillRect(0, 0, getWidth(), getHeight());
        }
        protected void keyPressed(int k) {
            synchronized (lock) {
                keys++;
                lock.notifyAll();
            }
        }
    }

    // Prints the step, then waits for the test's key.
    void next(String step) {
        int k;
        synchronized (lock) {
            k = keys;
        }
        System.out.println(step);
        synchronized (lock) {
            while (keys == k) {
                try {
                    lock.wait();
                } catch (InterruptedException e) {
                }
            }
        }
    }

    static final int STOP = 0, LIGHT = 1, FLASH = 2, VIBRA = 3;

    static String act(int what, int a, long b) {
        try {
            switch (what) {
            case STOP: DeviceControl.stopVibra(); break;
            case LIGHT: DeviceControl.setLights(a, (int) b); break;
            case FLASH: DeviceControl.flashLights(b); break;
            default: DeviceControl.startVibra(a, b); break;
            }
            return "ok";
        } catch (IllegalArgumentException e) {
            return "IllegalArgumentException";
        } catch (IllegalStateException e) {
            return "IllegalStateException";
        }
    }

    public void run() {
        System.out.println("stop never started " + act(STOP, 0, 0));
        System.out.println("light 0 5 " + act(LIGHT, 0, 5));
        System.out.println("light 0 0 " + act(LIGHT, 0, 0));
        System.out.println("light 1 50 " + act(LIGHT, 1, 50));
        System.out.println("light 0 101 " + act(LIGHT, 0, 101));
        System.out.println("flash " + act(FLASH, 0, 600000));
        System.out.println("light 0 40 in the flash " + act(LIGHT, 0, 40));
        System.out.println("flash end " + act(FLASH, 0, 0));
        System.out.println("available " + DeviceControl.isVibraAvailable());
        System.out.println("vibra " + act(VIBRA, 50, 0));
        next("accessory blocks");
        System.out.println("available now " + DeviceControl.isVibraAvailable());
        System.out.println("vibra now " + act(VIBRA, 50, 0));
        next("vibra running");
        System.out.println("vibra in the call " + act(VIBRA, 50, 0));
        next("call refused");
        System.out.println("vibra after the call " + act(VIBRA, 50, 0));
        System.out.println("light 0 60 " + act(LIGHT, 0, 60));
        next("before the cover");
        next("the end");
        notifyDestroyed();
    }

    private boolean started;

    // Called again when the MIDlet comes back to the foreground.
    protected void startApp() {
        if (started) return;
        started = true;
        Display.getDisplay(this).setCurrent(new Face());
        new Thread(this).start();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

TEST(JavaDeviceBoot, LightsFlashAndVibratorAgainstThePhonesServers) {
    java_test::TempFolder dir("device_boot");
    ASSERT_FALSE(dir.path.empty());
    const java_test::SuiteFiles suite = java_test::MakeSuite(dir.path + "/device", "Device", kDevice, false, {}, "device");
    eldric_ui::device_control_reset();
    g_light.clear();
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        // The servers in this task: energy first (the accessory server
        // looks it up), then the accessory, light, profile and call servers.
        em_srv_create(EM_SRV_OBJECT);
        CM_ComMgr_SetReady(em_srv_instance());
        void* light = LightServer_new(LIGHT_SERVER_OBJECT);
        ASSERT_NE(light, nullptr);
        ooc_send0(light, CL_START);
        void* acc = ACCServer_new(ZN_OBJ_ACCESSORY_SERV);
        ASSERT_NE(acc, nullptr);
        // Not started here (its detection needs the accessory task's
        // hardware), the accessory server is in its start-up mode, which
        // blocks the vibrator until it reports what it found.
        ASSERT_EQ(acc_server_view().mode, ACC_MODE_STARTUP);
        ASSERT_NE(upf_server_standin_create(), nullptr);
        ASSERT_NE(call_test_server_create(0x46), nullptr);
        upf_server_standin_reset();
        call_test_server_reset();
        upf_server_standin_setting_set(UPF_SETTING_VIBRATING_ALERT, 1);
        light_server_observer_set(SeeLight);

        const std::uint32_t id = phone.Install(suite);
        ASSERT_NE(id, JAM_NO_SUITE);
        ASSERT_TRUE(phone.Open(id));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("accessory blocks"); }, "the light steps, the states read"));

        // The light: a small level is raised to 13; 0 is off; light 1 and
        // a level over 100 are refused by the Java side and send nothing;
        // during a flash a level is only kept, and the flash's end brings
        // it back without waiting.
        const char* const lines[] = {"stop never started ok",
                                     "light 0 5 ok",
                                     "light 0 0 ok",
                                     "light 1 50 IllegalArgumentException",
                                     "light 0 101 IllegalArgumentException",
                                     "flash ok",
                                     "light 0 40 in the flash ok",
                                     "flash end ok",
                                     "available false",
                                     "vibra IllegalStateException"};
        for (const char* line : lines) EXPECT_TRUE(phone.Printed(line)) << line << "\n" << phone.Out();
        const std::vector<Bytes> light_steps = {Light(1, 13), Light(2, 0), Light(4, 100), Light(1, 40)};
        EXPECT_EQ(g_light, light_steps);

        // The device states were read once: the call list, the profile's
        // vibrating alert for the active profile.
        EXPECT_EQ(Taken(call_test_server_requests(), 0x20), (std::vector<Bytes>{{0x20}}));
        EXPECT_EQ(Taken(upf_server_standin_requests(), 0x01),
                  (std::vector<Bytes>{{0x01, 1, 1, 1, 4, 0xFF, UPF_SETTING_VIBRATING_ALERT}}));
        EXPECT_EQ(eldric_ui::device_control_view().block_flags & 0x0F, 0x08) << "only the accessory blocks";
        EXPECT_EQ(acc_server_view().vibra, 0);

        // The accessory server reports that nothing is plugged in: the
        // vibrator runs.
        std::uint8_t* none = CM_KMFMes_Alloc(4);
        ASSERT_NE(none, nullptr);
        std::memcpy(none, (const std::uint8_t[]){0, ACC_MODE_IND, ACC_MODE_NONE, 0}, 4);
        CM_ComMgr_SendInd(acc, none);
        ASSERT_TRUE(phone.Until([] { return (eldric_ui::device_control_view().block_flags & 0x0F) == 0; },
                                "the accessory's change heard"));
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("vibra running"); }, "the vibrator"));
        EXPECT_TRUE(phone.Printed("available now true")) << phone.Out();
        EXPECT_TRUE(phone.Printed("vibra now ok")) << phone.Out();
        EXPECT_NE(acc_server_view().vibra, 0) << "the accessory server runs the vibrator";

        // A call starts: the vibrator is refused.
        ASSERT_TRUE(call_test_server_call_indicate(true));
        ASSERT_TRUE(phone.Until([] { return (eldric_ui::device_control_view().block_flags & 0x01) != 0; },
                                "the call heard"));
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("call refused"); }, "the start during the call"));
        EXPECT_TRUE(phone.Printed("vibra in the call IllegalStateException")) << phone.Out();

        // The call ends; the charger's change heard twice leaves its bit as
        // it was.
        ASSERT_TRUE(call_test_server_call_indicate(false));
        ASSERT_TRUE(phone.Until([] { return (eldric_ui::device_control_view().block_flags & 0x01) == 0; },
                                "the call's end heard"));
        const std::uint8_t charger = eldric_ui::device_control_view().block_flags & 0x02;
        em_srv_state_ind_send(1);
        ASSERT_TRUE(phone.Until([charger] { return (eldric_ui::device_control_view().block_flags & 0x02) != charger; },
                                "the first charger change"));
        em_srv_state_ind_send(1);
        ASSERT_TRUE(phone.Until([charger] { return (eldric_ui::device_control_view().block_flags & 0x02) == charger; },
                                "the second charger change"));

        // Vibrating with a light level set, the MIDlet loses the display:
        // the vibrator goes off and the light returns to the phone's level
        // (on, 100, timing {1, 15}).
        g_light.clear();
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("before the cover"); }, "the vibrator again"));
        EXPECT_TRUE(phone.Printed("vibra after the call ok")) << phone.Out();
        EXPECT_TRUE(phone.Printed("light 0 60 ok")) << phone.Out();
        EXPECT_NE(acc_server_view().vibra, 0);
        ASSERT_TRUE(phone.OpenCover(kCoverPanel));
        ASSERT_TRUE(phone.Until([] { return acc_server_view().vibra == 0 && eldric_ui::device_control_view().background; },
                                "the vibrator off in the background"));
        ASSERT_TRUE(phone.Until([] { return g_light.size() >= 2; }, "the light's restore"));
        EXPECT_EQ(g_light, (std::vector<Bytes>{Light(1, 60), Light(1, 100, 1, 15)}));
        ASSERT_TRUE(phone.CloseCover());

        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("the end"); }, "the last step"));
        phone.Key('5');
        EXPECT_TRUE(phone.WaitEnded());
        EXPECT_TRUE(phone.Close());
        light_server_observer_set(nullptr);
        call_test_server_delete();
        upf_server_standin_delete();
        LightServer_delete();
        ACCServer_delete();
    });
}

}  // namespace

}  // namespace java_device_boot_test
