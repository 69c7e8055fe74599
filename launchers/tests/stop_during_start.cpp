// A launcher of the stop test's host (com.velto.vrx.test.StopDuringStart):
// the same Java VM start, main call and VM end as Dorvane and Dorvcon, so
// that the process ends, or does not, exactly as theirs would. The class
// path and the emulator library come from the build.
#include <string>
#include <vector>

#include "JavaLauncher.h"

int main(int argc, char** argv) {
    const std::vector<std::string> options = {
        "-Djava.class.path=" R740_STOP_TEST_CLASS_PATH,
        "-Dr740.library=" R740_STOP_TEST_LIBRARY,
        "-Djava.awt.headless=true",
    };
    JavaLauncher launcher = JavaLauncher::CreateConsole(options, argc, argv);
    if (!launcher.Ready()) return 1;
    return launcher.RunMain("com/velto/vrx/test/StopDuringStart") == 0 ? 0 : 1;
}
