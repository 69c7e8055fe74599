/*
 * Finds a Java runtime's libjvm.so, loads it while running, creates a VM inside this process and
 * calls a Java main through JNI. Create and CreateConsole differ in the argument list only; both
 * go through Build, which sets ready_ as its last step, so that RunMain refuses a launcher whose
 * set-up stopped early. The JNI environment in env_ belongs to the thread that created the VM, so
 * RunMain has to be called on that same thread.
 */
#include "JavaLauncher.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/settings.h"

namespace {

constexpr char kJreKey[] = "HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment";

// Symbolic links are followed, so a link to a library counts as a file.
bool IsFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The VM library of a Java home: lib/server/libjvm.so (lib/<arch>/server on
// older layouts).
std::string JvmOfHome(const std::string& home) {
    for (const char* relative : {"/lib/server/libjvm.so", "/jre/lib/server/libjvm.so", "/lib/amd64/server/libjvm.so",
                                 "/jre/lib/amd64/server/libjvm.so"}) {
        if (IsFile(home + relative)) return home + relative;
    }
    return std::string();
}

// The Java home of the `java` found on the PATH.
std::string HomeOfPathJava() {
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    std::string list = path;
    std::size_t start = 0;
    // With "/a:/b" (size 5) the passes start at 0 and 3; start then becomes 6, which ends the
    // loop.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        const std::string candidate = dir + "/java";
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        char resolved[PATH_MAX];
        // The java on the PATH is often a link; the home can be derived only from its real place,
        // as /opt/x from /opt/x/bin/java.
        if (!::realpath(candidate.c_str(), resolved)) continue;
        // <home>/bin/java
        std::filesystem::path home = std::filesystem::path(resolved).parent_path().parent_path();
        return home.string();
    }
    return std::string();
}

// A JDK 17 among the installed ones, when there is one.
std::string InstalledJdk17() {
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/jvm", ec)) {
        const std::string name = entry.path().filename().string();
        // "java-17-openjdk" passes by the first test, a name starting with "jdk-17" by the second.
        if (name.find("-17-") == std::string::npos && name.rfind("jdk-17", 0) != 0) continue;
        const std::string jvm = JvmOfHome(entry.path().string());
        if (!jvm.empty()) return jvm;
    }
    return std::string();
}

// Looks at the whole path, so the name of the Java home's folder decides, not the library itself.
bool IsJdk17(const std::string& path) { return path.find("-17-") != std::string::npos || path.find("jdk-17") != std::string::npos; }

}  // namespace

std::string JavaLauncher::ReadRuntimeLib(const std::string& parentKey, const std::string& versionName) {
    const std::string key = versionName.empty() ? parentKey : parentKey + "\\" + versionName;
    const std::string value = host::registry_read(key, "RuntimeLib");
    // A value of 255 bytes or more counts as absent, and the search goes on as if none were
    // stored.
    return value.size() < 255 ? value : std::string();
}

std::string JavaLauncher::FindJre() {
    // A usable JAVA_HOME is taken whatever its version; the preference for 17 applies only to the
    // java on the PATH.
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
        const std::string jvm = JvmOfHome(home);
        if (!jvm.empty()) return jvm;
    }
    std::string jvm = JvmOfHome(HomeOfPathJava());
    if (!jvm.empty() && !IsJdk17(jvm)) {
        const std::string jdk17 = InstalledJdk17();
        if (!jdk17.empty()) return jdk17;
    }
    if (!jvm.empty()) return jvm;
    jvm = RuntimeLibOfStore(kJreKey);
    if (jvm.empty()) jvm = InstalledJdk17();
    return jvm;
}

std::string JavaLauncher::RuntimeLibOfStore(const std::string& key) {
    // A name that does not fit 256 bytes with its terminator is not read.
    constexpr std::size_t kNameLimit = 256;
    std::string jvm;
    const std::string version = host::registry_read(key, "CurrentVersion");
    if (!version.empty() && version.size() < kNameLimit) jvm = ReadRuntimeLib(key, version);
    if (!jvm.empty()) return jvm;
    // The greatest version entry in byte order ("1.4" above "1.3.1" above
    // "1.10"); with none, the key's own value.
    std::string greatest;
    for (const std::string& name : host::registry_subkeys(key)) {
        if (name.size() >= kNameLimit) continue;
        if (greatest.empty() || greatest.compare(name) < 0) greatest = name;
    }
    return ReadRuntimeLib(key, greatest);
}

JavaLauncher::CreateJavaVM JavaLauncher::LoadJvm(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_GLOBAL
    // offers the VM's symbols to libraries loaded afterwards.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) return nullptr;
    // The library stays loaded for the life of the process.
    return reinterpret_cast<CreateJavaVM>(::dlsym(library, "JNI_CreateJavaVM"));
}

JavaLauncher::JavaLauncher(JavaLauncher&& other) noexcept
    : env_(other.env_), vm_(other.vm_), mainClass_(other.mainClass_), mainMethod_(other.mainMethod_),
      arguments_(other.arguments_), ready_(other.ready_) {
    // The VM passes to the new object; with vm_ null, destroying the moved-from launcher does not
    // touch it.
    other.vm_ = nullptr;
    other.mainMethod_ = nullptr;
    other.ready_ = false;
}

JavaLauncher::~JavaLauncher() {
    // Waits for the VM's other non-daemon threads (the host's windows).
    if (vm_ && mainMethod_) vm_->DestroyJavaVM();
}

void JavaLauncher::Build(const std::vector<std::string>& options, const std::vector<std::string>& arguments) {
    std::string path = FindJre();
    // A name without a slash makes dlopen search the system's library path.
    if (path.empty()) path = "libjvm.so";
    CreateJavaVM create = LoadJvm(path);
    if (!create) {
        std::fprintf(stderr, "Could not resolve %s\n", path.c_str());
        return;
    }
    std::vector<JavaVMOption> vmOptions;
    // The VM options only point into the strings of `options`, which must stay unchanged until
    // create returns.
    for (const std::string& option : options) vmOptions.push_back({const_cast<char*>(option.c_str()), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // Lets a VM that does not know one of the -X options start all the same.
    args.ignoreUnrecognized = JNI_TRUE;
    const jint result = create(&vm_, reinterpret_cast<void**>(&env_), &args);
    if (result < 0) {
        std::fprintf(stderr, "Can't create JVM. Error: %ld\n", static_cast<long>(result));
        vm_ = nullptr;
        return;
    }
    jstring empty = env_->NewStringUTF("");
    jclass stringClass = env_->FindClass("java/lang/String");
    arguments_ = stringClass ? env_->NewObjectArray(static_cast<jsize>(arguments.size()), stringClass, empty) : nullptr;
    if (!arguments_) {
        std::fprintf(stderr, "Out of memory\n");
        return;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Arguments pass as UTF-16 strings: the UTF-8 text decoded.
        const std::u16string wide = std::filesystem::path(arguments[i]).u16string();
        // The length counts UTF-16 units, so a character outside the basic plane counts as two.
        jstring text = env_->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
        if (!text) {
            std::fprintf(stderr, "Out of memory\n");
            return;
        }
        env_->SetObjectArrayElement(arguments_, static_cast<jsize>(i), text);
        // The array keeps the string alive; dropping the local reference keeps a long command line
        // from piling them up.
        env_->DeleteLocalRef(text);
    }
    mainClass_ = nullptr;
    mainMethod_ = nullptr;
    ready_ = true;
}

JavaLauncher JavaLauncher::Create(const std::vector<std::string>& options, int argc, char** argv,
                                  const std::string& baseName) {
    // Run as Tool_debug with the argument x, main receives "Tool" and "x".
    std::vector<std::string> arguments{baseName};
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    JavaLauncher launcher;
    launcher.Build(options, arguments);
    return launcher;
}

JavaLauncher JavaLauncher::CreateConsole(const std::vector<std::string>& options, int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    JavaLauncher launcher;
    launcher.Build(options, arguments);
    return launcher;
}

// The class and method are looked up once and kept; className uses slashes between packages.
int JavaLauncher::RunMain(const char* className) {
    if (!ready_) return 1;
    if (!mainClass_) {
        mainClass_ = env_->FindClass(className);
        if (!mainClass_) {
            // A failed lookup leaves an exception pending, which must be cleared before further
            // JNI calls.
            env_->ExceptionClear();
            std::fprintf(stderr, "Can't locate the %s class. Exiting...\n", className);
            return 1;
        }
    }
    if (!mainMethod_) {
        // The signature stands for one String[] parameter and a void result.
        mainMethod_ = env_->GetStaticMethodID(mainClass_, "main", "([Ljava/lang/String;)V");
        if (!mainMethod_) {
            env_->ExceptionClear();
            std::fprintf(stderr, "Can't locate the main method. Exiting...\n");
            return 1;
        }
    }
    env_->CallStaticVoidMethod(mainClass_, mainMethod_, arguments_);
    // The call itself returns no status, so an exception thrown by main shows only through this
    // check.
    if (env_->ExceptionCheck()) {
        env_->ExceptionDescribe();
        env_->ExceptionClear();
        return 1;
    }
    return 0;
}

std::string LauncherProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    return std::filesystem::path(path).parent_path().string();
}

std::string LauncherBaseName(const std::string& fileName) {
    // The last underscore wins over a dot: "my_tool.bin" gives "my".
    std::size_t cut = fileName.rfind('_');
    if (cut == std::string::npos) cut = fileName.rfind('.');
    return cut == std::string::npos ? fileName : fileName.substr(0, cut);
}
