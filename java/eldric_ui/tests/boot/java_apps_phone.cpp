/*
 * Builds small MIDlet suites with the JDK and Python, and boots the Java phone with the
 * applications manager in the UI group and a recorder in the menu server's place. RunJavaAppsPhone
 * registers that recorder before the boot; during the steps Activate sends in its name and
 * MenuMessages reads what it received. An icon has to be written before the suite that packs it.
 */
#include "java_apps_phone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "cm_commgr.h"
#include "fs.h"
#include "object_recorder.h"
#include "pmm.h"
#include "user_setting.h"

namespace java_apps_test {

namespace {

constexpr int kMenuSlot = 0;

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

// Draws a 32 x 32 image, larger than the suite list's 17 x 17 limit, with a transparent
// background. Kind 0 is a disc, 1 a square, any other value a triangle. The colour must give three
// components, as the opaque alpha is appended.
bool WriteIcon(const std::string& path, const std::string& rgb, int kind) {
    const std::string shape = kind == 0   ? "d.ellipse((2, 2, 29, 29), fill=c)"
                              : kind == 1 ? "d.rectangle((4, 4, 27, 27), fill=c)"
                                          : "d.polygon([(16, 2), (30, 29), (2, 29)], fill=c)";
    const std::string script = "from PIL import Image, ImageDraw, ImageColor\n"
                               "im = Image.new('RGBA', (32, 32), (0, 0, 0, 0))\n"
                               "d = ImageDraw.Draw(im)\n"
                               "c = ImageColor.getrgb('" + rgb + "') + (255,)\n" + shape + "\n"
                               "im.save('" + path + "')\n";
    const std::string file = path + ".py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python reads it.
    std::ofstream(file) << script;
    return Run(std::string(R740_PYTHON3) + " " + file);
}

java_test::SuiteFiles MakeNamedSuite(const std::string& dir, const std::string& cls, const std::string& name,
                                     const std::string& icon, const std::string& attributes) {
    std::filesystem::create_directories(dir + "/classes/icons");
    std::filesystem::copy_file(std::string(R740_MIDLET_DIR) + "/" + cls + ".java", dir + "/" + cls + ".java",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(Run(std::string(R740_JDK_BIN "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath ") +
                    R740_CLASSLIB_DIR + " -d " + dir + "/classes " + dir + "/" + cls + ".java"));
    std::filesystem::copy_file(icon, dir + "/classes/icons/icon.png", std::filesystem::copy_options::overwrite_existing);
    // Manifest and descriptor share these lines, so name, version and vendor agree in both, as
    // MIDP requires. The extra attributes go into the descriptor only.
    const std::string common = "MIDlet-Name: " + name + "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n" +
                               "MIDlet-Icon: /icons/icon.png\nMIDlet-1: " + name + ", /icons/icon.png, " + cls +
                               "\nMicroEdition-Profile: MIDP-2.0\nMicroEdition-Configuration: CLDC-1.0\n";
    std::ofstream(dir + "/m.mf") << common;
    const std::string jar = dir + "/" + cls + ".jar";
    EXPECT_TRUE(Run(std::string(R740_JDK_BIN "/jar cfm ") + jar + " " + dir + "/m.mf -C " + dir + "/classes ."));
    // The archive must exist by now, since its size is written here. Non-empty attributes must end
    // with a newline, or the next key would run into them.
    std::string jad = common + attributes + "MIDlet-Jar-URL: " + cls + ".jar\nMIDlet-Jar-Size: " +
                      std::to_string(std::filesystem::file_size(jar)) + "\n";
    std::string crlf;
    for (char c : jad) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    java_test::SuiteFiles f{dir + "/" + cls + ".jad", jar};
    std::ofstream(f.jad, std::ios::binary) << crlf;
    return f;
}

void RunJavaAppsPhone(const std::function<void(java_test::JavaPhone&)>& steps, const PhoneSetup& setup) {
    java_test::JavaPhone::Options options;
    options.ui_members = {kManager};
    options.core_lo_objects = {kMenuServer};
    options.before_boot = [setup] {
        object_recorder::Clear();
        ASSERT_NE(object_recorder::Register(kMenuSlot, kMenuServer, kMenuResource), COMMMGR_NOT_REGISTERED_INDEX);
        if (setup.links_setting >= 0) {
            // The manager reads the setting when the UI group starts it.
            pmm_init();
            ASSERT_EQ(user_setting_set(1), 0);
            ASSERT_EQ(user_setting_field_set(22, 0, 0, static_cast<std::uint8_t>(setup.links_setting)), 0);
            // Starts at 9 so that a read which leaves it untouched does not pass for a stored 0 or
            // 1.
            std::uint8_t v = 9;
            ASSERT_EQ(user_setting_get(22, 0, &v), 0);
            ASSERT_EQ(v, setup.links_setting);
        }
    };
    java_test::JavaPhone::RunPhone(steps, options);
}

// The item number travels high byte first in bytes 2 and 3: item 32 gives 0, 32 and item 0x0123
// gives 1, 0x23.
void Activate(std::uint16_t item, std::uint8_t type) {
    object_recorder::SendFrom(object_recorder::Object(kMenuSlot), kMenuResource, kManager,
                              {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), type, 0, 0,
                               0});
}

std::vector<std::vector<std::uint8_t>> MenuMessages() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const object_recorder::Message& m : object_recorder::Messages(kMenuSlot)) out.push_back(m.payload);
    return out;
}

const GDI_DISPLAY& Lcd() { return gdi_lcd_disp; }

// Returns -1 when the folder cannot be counted, which keeps a failure apart from an empty folder's
// 0.
int SuiteCount() {
    std::uint32_t count = 0;
    return fs_child_count(FS_APPLICATIONS, 0, &count) == FS_OK ? static_cast<int>(count) : -1;
}

}  // namespace java_apps_test
