// Dorvcon: starts the emulator's command-line front end; the emulator runs
// without its window.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "JavaLauncher.h"

int main(int argc, char** argv) {
    std::fputs("Velto R740 SDK 1.0 is starting\n", stdout);
    std::fflush(stdout);
    // The console front end has no window.
    ::setenv("R740_WINDOW", "off", 1);
    const std::string folder = LauncherProgramFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "Cannot find the program's folder\n");
        return 1;
    }
    // The console host is small and mostly waits: one serial collector
    // instead of G1's threads and tables, only the first compiler tier, and
    // no class-data archive (its 12 MB mapping is resident; the few classes
    // the host loads take less). Measured one by one with
    // bench/dorvcon_resident.py.
    const std::vector<std::string> options = {
        "-XX:+UseSerialGC",
        "-XX:TieredStopAtLevel=1",
        "-Xshare:off",
        "-Djava.security.policy=" + folder + "/java.policy",
        "-Djava.library.path=" + folder + "/",
        "-Djava.class.path=" + folder + "/interface.jar",
        "-Duser.dir=" + folder + "/",
    };
    JavaLauncher launcher = JavaLauncher::CreateConsole(options, argc, argv);
    if (!launcher.Ready()) return 1;
    return launcher.RunMain("com/velto/vrx/cli/BCLI") == 0 ? 0 : 1;
}
