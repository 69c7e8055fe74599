// Starts a main class of the Java host in a Java VM loaded from an installed
// Java runtime, through the JNI invocation interface.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

class JavaLauncher {
public:
    // The GUI form: element 0 of main's String[] is `baseName`, then argv[1..].
    static JavaLauncher Create(const std::vector<std::string>& options, int argc, char** argv,
                               const std::string& baseName);
    // The console form: main's String[] is argv[1..].
    static JavaLauncher CreateConsole(const std::vector<std::string>& options, int argc, char** argv);
    JavaLauncher(JavaLauncher&& other) noexcept;
    JavaLauncher(const JavaLauncher&) = delete;
    JavaLauncher& operator=(const JavaLauncher&) = delete;
    virtual ~JavaLauncher();

    // True when the VM was created and the argument array built.
    bool Ready() const { return ready_; }
    // 0 when main was called and returned normally; 1 when the class or its
    // main is missing, or main threw.
    int RunMain(const char* className);

    // The VM library: JAVA_HOME, else the java on the PATH (a JDK 17 is
    // preferred where one is installed), else the settings store's Java
    // runtime entry (RuntimeLibOfStore), else an installed JDK 17.
    static std::string FindJre();
    // The "RuntimeLib" of the version entry that `key` names as its
    // "CurrentVersion"; when there is none or it has no "RuntimeLib", that of
    // the greatest version entry in byte order; with no version entries,
    // `key`'s own. Empty when the value is not there.
    static std::string RuntimeLibOfStore(const std::string& key);
    // The "RuntimeLib" value of one version entry of the settings store.
    static std::string ReadRuntimeLib(const std::string& parentKey, const std::string& versionName);
    using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);
    static CreateJavaVM LoadJvm(const std::string& path);

private:
    JavaLauncher() = default;
    void Build(const std::vector<std::string>& options, const std::vector<std::string>& arguments);

    JNIEnv* env_ = nullptr;
    JavaVM* vm_ = nullptr;
    jclass mainClass_ = nullptr;
    jmethodID mainMethod_ = nullptr;
    jobjectArray arguments_ = nullptr;
    bool ready_ = false;
};

// The folder of the running program (from /proc/self/exe), without a
// trailing slash; empty when it cannot be read.
std::string LauncherProgramFolder();
// Tool_debug -> Tool, Tool.bin -> Tool, a_b_c -> a_b; otherwise the name.
std::string LauncherBaseName(const std::string& fileName);
