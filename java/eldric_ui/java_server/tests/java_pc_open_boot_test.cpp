// A suite opened from the PC in a booted phone, as the host opens a
// descriptor file: its path becomes the last loaded location, the
// start-URL application on the UI task installs it into a fresh "MIDLET"
// folder of the RAM drive (with the host's record store mirror of the
// launched name as its container) and hands the folder to the Java
// launcher, whose panel shows the MIDlet and takes the phone's keys. The
// MIDlet ends itself and the launcher closes; a second open of the same
// file starts it again from a fresh folder, and the widget's exit request
// ends it through destroyApp. A MIDlet that shows nothing is opened without
// waiting for its first display update.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "wgt_java.h"

namespace java_pc_open_boot_test {

namespace {

using java_test::JavaPhone;

// Prints its start, each key's code and its destroy; '#' ends it.
const char kEcho[] =
    "import javax.microedition.lcdui.*;\n"
    "public class PcEcho extends javax.microedition.midlet.MIDlet {\n"
    " protected void startApp() {\n"
    "  Display.getDisplay(this).setCurrent(new Canvas() {\n"
    "   protected void paint(Graphics g) { g.setColor(0xFFFFFF); g.fillRect(0, 0, getWidth(), getHeight()); }\n"
    "   protected void keyPressed(int key) {\n"
    "    System.out.println(\"echo key \" + key);\n"
    "    if (key == KEY_POUND) notifyDestroyed();\n"
    "   }\n"
    "  });\n"
    "  System.out.println(\"echo started\");\n"
    " }\n"
    " protected void pauseApp() {}\n"
    " protected void destroyApp(boolean u) { System.out.println(\"echo destroyed\"); }\n}\n";

// Shows nothing: prints, waits for its destroy.
const char kQuiet[] =
    "public class PcQuiet extends javax.microedition.midlet.MIDlet {\n"
    " protected void startApp() { System.out.println(\"quiet started\"); }\n"
    " protected void pauseApp() {}\n"
    " protected void destroyApp(boolean u) { System.out.println(\"quiet destroyed\"); }\n}\n";

// The bytes of the container the install put beside the suite in its
// folder; empty when there is none.
std::string ContainerOf(std::uint32_t folder) {
    const std::uint32_t id = SimFindFileOfType(SIM_FILE_RECORD_STORE, folder);
    if (id == SIM_NO_FILE) return {};
    std::uint32_t size = 0;
    if (fs_file_size_get(id, &size) != FS_OK) return {};
    std::string bytes(size, '\0');
    if (size && fs_file_data_get(id, 0, size, bytes.data()) != FS_OK) return {};
    return bytes;
}

TEST(JavaPcOpenBoot, ADescriptorOpenedFromThePcIsInstalledWithItsMirrorLaunchedAndEnds) {
    PmmTestFolder folder;
    // A file name of its own: the mirror root is shared by every test.
    const java_test::SuiteFiles echo =
        java_test::MakeSuite(folder.path + "/echo", "PcEcho", kEcho, false, {}, "pc_open_echo");
    const java_test::SuiteFiles quiet =
        java_test::MakeSuite(folder.path + "/quiet", "PcQuiet", kQuiet, false, {}, "pc_open_quiet");
    if (HasFailure()) return;
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        // A mirror of the launched name becomes the container of the
        // suite's folder.
        java_test::RemoveMirror(echo.jad);
        const std::string mirror = java_test::MirrorFolder(echo.jad);
        EXPECT_EQ(mirror.substr(mirror.size() - std::string("/jam-apps/pc_open_echo.jad").size()),
                  "/jam-apps/pc_open_echo.jad");
        std::filesystem::create_directories(mirror);
        std::ofstream(mirror + "/RMS", std::ios::binary) << "mirrored records";

        ASSERT_TRUE(phone.OpenFromPc(echo.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("echo started"); }, "the MIDlet's start"));
        const std::vector<std::uint32_t> launched = phone.LaunchedFromPc();
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(ContainerOf(launched[0]), "mirrored records");
        EXPECT_EQ(phone.Codes().front(), JAVA_NOTE_START_SENT);

        // The launcher's keys reach the MIDlet; '#' ends it, the launcher
        // closes its panel.
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("echo key 53"); }, "'5'"));
        phone.Key('#');
        ASSERT_TRUE(phone.WaitEnded());
        EXPECT_FALSE(phone.Printed("echo destroyed")) << "its own end runs no destroyApp";
        EXPECT_TRUE(phone.Close());

        // Opened again, the suite runs from a fresh folder; without a mirror
        // the folder has no container.
        java_test::RemoveMirror(echo.jad);
        EXPECT_FALSE(std::filesystem::exists(mirror));
        phone.ClearOut();
        ASSERT_TRUE(phone.OpenFromPc(echo.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("echo started"); }, "the second start"));
        ASSERT_EQ(phone.LaunchedFromPc().size(), 2u);
        EXPECT_EQ(ContainerOf(phone.LaunchedFromPc()[1]), "");
        // Asked to exit, it runs destroyApp and ends; the launcher closes.
        ASSERT_TRUE(phone.Exit(5000));
        EXPECT_TRUE(phone.Printed("echo destroyed"));
        EXPECT_TRUE(phone.Close());

        // A MIDlet that shows nothing is not reported running before its
        // exit: the open waits for the suite running in the manager.
        phone.ClearOut();
        ASSERT_TRUE(phone.OpenFromPc(quiet.jad, false));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("quiet started"); }, "the quiet start"));
        EXPECT_FALSE(phone.Noted(JAVA_NOTE_STARTED));
        ASSERT_TRUE(phone.Exit(5000));
        EXPECT_TRUE(phone.Printed("quiet destroyed"));
        EXPECT_TRUE(phone.Close());
    });
    java_test::RemoveMirror(echo.jad);
    java_test::RemoveMirror(quiet.jad);
}

}  // namespace

}  // namespace java_pc_open_boot_test
