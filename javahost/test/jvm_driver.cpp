/*
 * Boots a Java VM inside the test process, binds native functions to a Java class and turns the
 * result of the driver's run() into an exit code. A boot test goes from the scratch folder through
 * the optional preparation to the VM, whose driver calls back into the native checks. Those checks
 * and the preparation hook sit in globals, because a JNI native gets no context pointer, so both
 * must be set before the VM starts. A further helper runs the same program again as a child
 * process for tests that need several boots.
 */
#include "jvm_driver.h"

#include "host/leak_check.h"

#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "start_url_app.h"

std::string JvmTestScratch(const char* prefix, const char* ini) {
    // mkdtemp replaces the six X characters in place, so the string's own buffer is handed over
    // and then holds the real path.
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return std::string();
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/config/r740");
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // anything can read them.
    std::ofstream(dir + "/config/r740/simulation.ini") << ini;
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("R740_WINDOW", "off", 1);
    ::unsetenv("R740_OPTIONS");
    if (::chdir(dir.c_str()) != 0) return std::string();
    return dir;
}

JvmDriverRun JvmRunDriver(int argc, char** argv, const char* nativeClass, const JNINativeMethod* natives,
                          int count, const char* driverClass) {
    JvmDriverRun result;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLASSPATH LIBRARY\n", argv[0]);
        return result;
    }
    // The options below point into these two strings, so both must live until JNI_CreateJavaVM has
    // returned.
    std::string classPath = std::string("-Djava.class.path=") + argv[1];
    std::string library = std::string("-Dr740.library=") + argv[2];
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {library.data(), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Djava.awt.headless=true"), nullptr},
        // A test's VM lives for one scenario and mostly waits on the phone:
        // one serial collector and only the first compiler tier, as the
        // console host runs.
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char*>("-XX:TieredStopAtLevel=1"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    // With JNI_FALSE an option the VM does not know makes its creation fail instead of being
    // skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&result.jvm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot create the Java VM\n");
        result.jvm = nullptr;
        return result;
    }
    // Each lookup runs only when the one before it succeeded. A failed one leaves a Java exception
    // pending, which is printed further down, and `failures` keeps its initial 1.
    jclass holder = env->FindClass(nativeClass);
    jclass driver = holder ? env->FindClass(driverClass) : nullptr;
    jmethodID run = driver ? env->GetStaticMethodID(driver, "run", "()I") : nullptr;
    // The natives are bound before run() is called, since the driver would otherwise meet unlinked
    // methods.
    if (run && env->RegisterNatives(holder, natives, count) == JNI_OK) result.failures = env->CallStaticIntMethod(driver, run);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        // A thrown exception leaves no usable return value, so a 0 beside one is turned into a
        // failure.
        if (result.failures == 0) result.failures = 1;
    }
    std::fflush(stdout);
    return result;
}

JNIEnv* JvmCurrentEnv() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count != 1) return nullptr;
    JNIEnv* env = nullptr;
    return vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_OK ? env : nullptr;
}

bool JvmCallThrew(JNIEnv* env, std::ostringstream& problems, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    problems << what << " threw\n";
    return true;
}

namespace {

std::vector<JvmPhoneCheck> g_phone_checks;
bool (*g_prepare)(const std::string&) = nullptr;

jstring JNICALL PhoneChecks(JNIEnv* env, jclass) {
    std::ostringstream problems;
    // The checks share one stream and run to the end even when an early one finds a problem; the
    // string is empty when none wrote anything.
    for (JvmPhoneCheck check : g_phone_checks) check(problems);
    return env->NewStringUTF(problems.str().c_str());
}

// Whether the phone's start-URL application took the host URL within `ms`.
jboolean JNICALL StartUrlTaken(JNIEnv* env, jclass, jstring url, jint ms) {
    const std::string wanted = JvmString(env, url);
    return StartUrlApp_WaitHostUrlForTest(wanted, ms < 0 ? 0 : static_cast<std::uint32_t>(ms)) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

std::string JvmString(JNIEnv* env, jstring s) {
    const char* chars = s ? env->GetStringUTFChars(s, nullptr) : nullptr;
    // The characters are copied before their release, after which JNI's pointer is no longer
    // valid.
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

void JvmBootTestPrepare(bool (*prepare)(const std::string& scratch)) { g_prepare = prepare; }

void JvmBootTestRun(int argc, char** argv, const char* prefix, const char* ini,
                    std::initializer_list<JvmPhoneCheck> checks, std::initializer_list<JNINativeMethod> extra) {
    // Filled before the VM starts, because phoneChecks reads the list from inside the driver's
    // run.
    g_phone_checks.assign(checks);
    std::vector<JNINativeMethod> natives = {
        {const_cast<char*>("phoneChecks"), const_cast<char*>("()Ljava/lang/String;"),
         reinterpret_cast<void*>(PhoneChecks)},
        {const_cast<char*>("startUrlTaken"), const_cast<char*>("(Ljava/lang/String;I)Z"),
         reinterpret_cast<void*>(StartUrlTaken)},
    };
    natives.insert(natives.end(), extra.begin(), extra.end());
    const std::string scratch = JvmTestScratch(prefix, ini);
    if (scratch.empty()) std::_Exit(2);
    if (g_prepare && !g_prepare(scratch)) std::_Exit(2);
    const JvmDriverRun run = JvmRunDriver(argc, argv, "com/velto/vrx/test/BootTest", natives.data(),
                                          static_cast<int>(natives.size()), "com/velto/vrx/test/BootTest");
    std::error_code ec;
    // The error code overload reports a failed removal in `ec` instead of throwing, so cleaning up
    // cannot change the verdict.
    std::filesystem::remove_all(scratch, ec);
    std::fflush(stdout);
    host::leak_check();
    // _Exit runs no destructors or atexit handlers and flushes no streams, which is why stdout is
    // flushed above.
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}

int JvmBootPhase(char** argv, const char* phase_variable, const char* phase, int limit_seconds) {
    std::printf("--- %s boot\n", phase);
    // Flushed before the fork so that this heading precedes the child's output when stdout is a
    // file or pipe.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::setenv(phase_variable, phase, 1);
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    int status = 0;
    // With WNOHANG, waitpid answers 0 while the child still runs. After a kill the second,
    // blocking wait reaps the child, so no zombie stays behind.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            std::printf("the %s boot did not end within %d s\n", phase, limit_seconds);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child ended by a signal has no exit code and gives -1; one whose exec failed gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
