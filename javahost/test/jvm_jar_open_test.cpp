// A bare JAR opened from the host as a file, as a developer opens one: the
// phone booted through the Java host in a Java VM of its own, on fresh
// folders and without the window (JarOpenTest.java). The start-URL
// application installs the JAR into a fresh "MIDLET" folder with a
// descriptor made from its manifest and the Java launcher shows it; the
// natives are the MIDlet road's (what the launcher was given, what the
// MIDlet printed, whether its panel is gone, the Java zone).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "host/leak_check.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"

int main(int argc, char** argv) {
    const std::string scratch = JvmTestScratch("r740-jaropen", "");
    if (scratch.empty()) std::_Exit(2);
    // The driver's own classes come after the host's test classes it uses.
    std::string classes = argc == 3 ? std::string(argv[1]) + ":" + R740_JAR_OPEN_TEST_JAR : std::string();
    char* args[] = {argv[0], classes.data(), argc == 3 ? argv[2] : nullptr, nullptr};
    const JNINativeMethod natives[] = {R740_MIDLET_ROAD_NATIVES};
    const JvmDriverRun run = JvmRunDriver(argc == 3 ? 3 : argc, argc == 3 ? args : argv, "com/velto/vrx/test/JarOpenTest",
                                          natives, static_cast<int>(std::size(natives)),
                                          "com/velto/vrx/test/JarOpenTest");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    std::fflush(stdout);
    host::leak_check();
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}
