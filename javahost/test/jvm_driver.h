// Runs a Java-side test driver in a Java VM of the test program's own: a
// scratch folder for the emulator's configuration, state and data, then the
// VM with the Java host on its class path, the driver's natives registered
// and its static int run() called.
#pragma once

#include <jni.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>

// Creates the scratch folder (a fresh configuration, state and data folder,
// the runtime's settings file holding `ini`, no window, no options from the
// environment) and makes it the current folder. Empty on failure.
std::string JvmTestScratch(const char* prefix, const char* ini);

struct JvmDriverRun {
    JavaVM* jvm = nullptr;  // null when the VM could not be created
    int failures = 1;       // the driver's result; 1 when it could not run or threw
};

// Usage: PROGRAM CLASSPATH LIBRARY. Registers `natives` on `nativeClass` and
// calls `driverClass`.run().
JvmDriverRun JvmRunDriver(int argc, char** argv, const char* nativeClass, const JNINativeMethod* natives,
                          int count, const char* driverClass);

// One check of the running phone: what it finds wrong goes to `problems`.
// The JNI environment of the calling thread in the process's one Java VM;
// null when there is no VM or the thread is not attached to it.
JNIEnv* JvmCurrentEnv();
// Whether the last JNI call threw: the exception is described, cleared and
// noted in `problems` as "`what` threw".
bool JvmCallThrew(JNIEnv* env, std::ostringstream& problems, const char* what);
// The Java string as UTF-8 (modified UTF-8, as JNI gives it); empty for null.
std::string JvmString(JNIEnv* env, jstring s);

// A program that boots the phone more than once (a later boot on the data
// folder an earlier one left) runs itself again for each boot: this runs
// the program (`argv`) as a child with the environment variable
// `phase_variable` set to `phase` and answers its exit code, or -1 when it
// was ended at `limit_seconds`.
int JvmBootPhase(char** argv, const char* phase_variable, const char* phase, int limit_seconds);

using JvmPhoneCheck = void (*)(std::ostringstream& problems);

// The whole run of a program that boots the phone with the driver BootTest
// and checks the running phone through its native phoneChecks, which runs
// `checks` in order: the scratch folder (`prefix`, `ini`), the driver, the
// folder removed; then the process ends (the phone's threads run for its
// life): 0 when every check passed, 1 when one failed, 2 when no VM could run.
// `extra` are natives of BootTest that only this program has.
// A program's own preparation of the scratch folder, run by JvmBootTestRun
// once the folder is made and is the current folder, before the VM starts
// (e.g. a run folder or options of its own); false stops the run (exit 2).
void JvmBootTestPrepare(bool (*prepare)(const std::string& scratch));
[[noreturn]] void JvmBootTestRun(int argc, char** argv, const char* prefix, const char* ini,
                                 std::initializer_list<JvmPhoneCheck> checks,
                                 std::initializer_list<JNINativeMethod> extra = {});

// Waits in steps of 5 ms until `done` holds; false once `limit_ms` passed.
template <class Pred>
bool JvmWaitFor(Pred done, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs `check`; what it finds wrong goes to `problems` and is printed at once
// (a run cut short by its time limit still tells it), after `label` when
// one is given.
template <class Check>
void JvmToldCheck(std::ostringstream& problems, Check check, const char* label = nullptr) {
    std::ostringstream found;
    check(found);
    if (!found.str().empty()) std::printf("%s%s%s", label ? label : "", label ? ": " : "", found.str().c_str());
    std::fflush(stdout);
    problems << found.str();
}
// A booted program's checks by name, in the order they run.
struct JvmNamedCheck {
    const char* name;
    JvmPhoneCheck check;
};
// Runs `checks` in order, each told as JvmToldCheck tells it; with the
// environment variable `only` set (names joined by commas), only those
// named.
template <std::size_t N>
void JvmToldChecks(std::ostringstream& problems, const JvmNamedCheck (&checks)[N], const char* only) {
    const char* named = std::getenv(only);
    const std::string list = "," + std::string(named ? named : "") + ",";
    for (const JvmNamedCheck& c : checks) {
        if (list != ",," && list.find(std::string(",") + c.name + ",") == std::string::npos) continue;
        JvmToldCheck(problems, c.check, c.name);
    }
}
// The same as a check of its own.
template <JvmPhoneCheck check>
void JvmTold(std::ostringstream& problems) {
    JvmToldCheck(problems, check);
}
