// Dorvane: starts the emulator's Java front end, which opens the emulator
// window.
#include <cstdio>
#include <filesystem>
#include <string>

#include "JavaLauncher.h"

// Derives the Java options from the program's own folder, creates the VM through JavaLauncher and
// runs the emulator's main class. The base name of argv[0] goes in front of the command line's
// arguments. No program folder, a VM that is not ready or a failing main gives exit code 1.
int main(int argc, char** argv) {
    const std::string folder = LauncherProgramFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "Cannot find the program's folder\n");
        return 1;
    }
    const std::string fileName = std::filesystem::path(argc > 0 ? argv[0] : "Dorvane").filename().string();
    const std::vector<std::string> options = {
        "-Djava.security.policy=" + folder + "/java.policy",
        "-Djava.library.path=" + folder + "/",
        "-Djava.class.path=" + folder + "/rmicomm.jar",
        "-Djava.rmi.server.codebase=file://" + folder + "/rmicomm.jar",
        "-Duser.dir=" + folder + "/",
    };
    JavaLauncher launcher = JavaLauncher::Create(options, argc, argv, LauncherBaseName(fileName));
    if (!launcher.Ready()) return 1;
    return launcher.RunMain("com/velto/vrx/emulator/Emulator") == 0 ? 0 : 1;
}
