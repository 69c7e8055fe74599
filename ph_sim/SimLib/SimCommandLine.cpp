// The command line: options that set properties, the start URL, the run
// directory, and the usage text.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "SimDevice.h"
#include "SimConfig.h"
#include "SimConfigInternal.h"
#include "SimTrace.h"
#include "host/settings.h"

namespace {

struct OptionRow {
    const char* option;
    const char* property;
};

// Options and the properties they set, compared without regard to case.
const OptionRow kOptions[] = {
    {"tracememoryallocation", "tracememoryallocation"},
    {"tracegc", "tracegc"},
    {"tracegcverbose", "tracegcverbose"},
    {"traceclassloading", "traceclassloading"},
    {"traceclassloadingverbose", "traceclassloadingverbose"},
    {"traceverifier", "traceverifier"},
    {"tracestackmaps", "tracestackmaps"},
    {"tracebytecodes", "tracebytecodes"},
    {"tracemethodcalls", "tracemethodcalls"},
    {"tracemethodcallsverbose", "tracemethodcallsverbose"},
    {"tracestackchunks", "tracestackchunks"},
    {"traceframes", "traceframes"},
    {"traceexceptions", "traceexceptions"},
    {"traceevents", "traceevents"},
    {"tracemonitors", "tracemonitors"},
    {"tracethreading", "tracethreading"},
    {"tracenetworking", "tracenetworking"},
    {"traceall", "traceall"},
    {"parent_port", "parent_port"},
    {"vm_port", "vm_port"},
    {"heapsize", "heapsize"},
    {"classpath", "classpath"},
    {"debugger", "debugger"},
    {"language", "language"},
    {"inbox", "inbox"},
    {"outbox", "outbox"},
    {"ontop", "ontop"},
    {"provisioning", "provisioning"},
    {"protocol", "protocol"},
    {"title", "title"},
    {"wap_gateway", "WapGatewayIPAddress"},
    {"http_proxy", "HttpProxy"},
    {"commandport", "commandPort"},
};
static_assert(sizeof kOptions / sizeof kOptions[0] == 33);

struct UsageRow {
    const char* option;
    const char* help;
};

// Exactly the options that the command line takes; the launchers have no
// options of their own.
const UsageRow kUsage[] = {
    {"help", "\t\t\tShow help on supported command line parameters and exit."},
    {"wap_gateway", "\t\tSpecifies the WAP gateway address and port number ."},
    {"language", "\t\tSpecifies the language."},
    {"ontop", "\t\t\tKeeps the simulator window always on top."},
    {"title", "\t\t\tSpecifies the SDK window name."},
    {"inbox", "\t\t\tSpecifies the path for the inbox directory."},
    {"outbox", "\t\t\tSpecifies the path for the outbox directory."},
    {"heapsize", "\t\t\tSpecifies the heap size available for MIDLets."},
    {"provisioning", "\t\tEnables MIDLET provisioning (emulates the actual phone MIDLET provisioning process)."},
    {"protocol", "\t\t\tSpecifies the communication protocol for midlets. HTTP and WAP are supported."},
    {"http_proxy", "\t\tSpecifies a HTTP proxy to use for HTTP networking ."},
    {"commandport", "\t\tSpecifies the UDP port of the command port (off when not given)."},
    {"parent_port",
     "\t\tSpecifies a TCP/IP port to which the simulator must connect and \n"
     "\t\t\texit from when the port is closed. This is used to detect when parent process\n"
     "\t\t\t(Java VM running the simulator wrapper) has exited.\n"
     "\t\t\tThen native SDK must also exit when it detects that the port has been closed."},
    {"classpath",
     "\t\tSpecifies the directories and JAR files to be searched for classes.\n"
     "\t\t\tMay include both library and application class directories and JAR packages."},
    {"vm_port", "\t\t\tTCP/IP port number between VM and debug proxy."},
    {"debugger", "\t\tRuns the application with debugging enabled."},
    {"tracememoryallocation", "\tEnable memory allocation trace."},
    {"tracegc", "\t\t\tEnable garbage collection trace."},
    {"tracegcverbose", "\t\tEnable verbose garbage collection trace."},
    {"traceclassloading", "\t\tEnable class loading trace."},
    {"traceclassloadingverbose", "\tEnable verbose class loading trace."},
    {"traceverifier", "\t\tEnable verifier trace."},
    {"tracestackmaps", "\t\tEnable stackmap trace."},
    {"tracebytecodes", "\t\tEnable bytecode trace."},
    {"tracemethodcalls", "\t\tEnable methodcall trace."},
    {"tracemethodcallsverbose", "\tEnable verbose methodcall trace."},
    {"tracestackchunks", "\t\tEnable stackchunk trace."},
    {"traceframes", "\t\tEnable frame trace."},
    {"traceexceptions", "\t\tEnable exception trace."},
    {"traceevents", "\t\tEnable event trace."},
    {"tracemonitors", "\t\tEnable monitor trace."},
    {"tracethreading", "\t\tEnable threading trace."},
    {"tracenetworking", "\t\tEnable networking trace."},
    {"traceall", "\t\t\tEnable all traces."},
};

constexpr std::size_t kWarningNameMax = 255;

const char* PropertyOfOption(const char* option) {
    for (const OptionRow& row : kOptions)
        if (::strcasecmp(row.option, option) == 0) return row.property;
    return nullptr;
}

// The source of the arguments.
std::mutex g_lineLock;
std::atomic<SimCommandLine*> g_line{nullptr};
bool g_testArgsSet = false;
std::vector<std::string> g_testArgs;

char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void FreeLine(SimCommandLine* line) {
    if (!line) return;
    std::free(line->uiStartUrl);
    std::free(line->startUrl);
    delete line;
}

std::string Basename(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExePath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    return buf;
}

std::vector<std::string> ProcessArgs() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\0', pos);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    return args;
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string Joined(const std::vector<std::string>& args, std::size_t first) {
    std::string all;
    for (std::size_t i = first; i < args.size(); ++i) {
        if (i > first) all += ' ';
        all += args[i];
    }
    return all;
}

// Applies the options in args[first..]; the last plain argument becomes the
// start URL.
void ParseOptions(SimCommandLine& line, const std::vector<std::string>& args, std::size_t first) {
    PhoneConfig* config = SimConfigGet();
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool last = i + 1 == args.size();
        if (arg.empty() || arg[0] != '-') {
            if (last) {
                std::free(line.startUrl);
                line.startUrl = CopyText(arg);
            }
            continue;
        }
        const char* name = arg.c_str() + 1;
        if (::strcasecmp(name, "help") == 0) {
            line.help = 1;
            continue;
        }
        const char* property = PropertyOfOption(name);
        if (!property) {
            std::string warning = "Device Warning: command line property not recognized: ";
            warning.append(name, std::min(std::strlen(name), kWarningNameMax));
            Device_Warning(warning.c_str());
            continue;
        }
        const int kind = config ? config->TypeOf(property) : SIM_PROP_TEXT;
        std::string value;
        if (kind == SIM_PROP_BOOL) {
            value = "true";
        } else if (!last) {
            value = args[++i];
        }
        SimConfigSetProperty(property, value.c_str());
    }
}

SimCommandLine* Parse() {
    SimCommandLine* line = new SimCommandLine();
    PhoneConfig* config = SimConfigGet();

    std::vector<std::string> args;
    bool testArgs;
    {
        std::lock_guard<std::mutex> lock(g_lineLock);
        testArgs = g_testArgsSet;
        if (testArgs) args = g_testArgs;
    }

    if (testArgs) {
        SimTrace("DEBUG: Commandline: %s\n", Joined(args, 0).c_str());
        // The program's path up to and including its last '/' is the run
        // directory.
        if (!args.empty()) {
            const std::size_t slash = args[0].rfind('/');
            if (slash != std::string::npos && config)
                config->SetProperty("rundir", args[0].substr(0, slash + 1).c_str());
        }
        ParseOptions(*line, args, 1);
        return line;
    }

    const std::string exe = ExePath();
    if (SimIsLauncherProgram(exe)) {
        // One of our launchers: its own arguments.
        args = ProcessArgs();
        SimTrace("DEBUG: Commandline: %s\n", Joined(args, 0).c_str());
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos && config) config->SetProperty("rundir", exe.substr(0, slash + 1).c_str());
        ParseOptions(*line, args, 1);
        return line;
    }

    // Loaded into another program (a Java VM, a test): the options come from
    // the environment, the run directory from R740_HOME or the settings store.
    const char* options = std::getenv("R740_OPTIONS");
    args = SimSplitOptions(options);
    SimTrace("DEBUG: Commandline: %s\n", options ? options : "");
    std::string home;
    if (const char* env = std::getenv("R740_HOME"); env && *env) {
        home = env;
    } else {
        home = host::registry_read("HKLM\\Software\\Velto\\Velto R740 SDK 1.0", "home");
    }
    if (!home.empty() && config) config->SetProperty("rundir", WithSlash(home).c_str());
    ParseOptions(*line, args, 0);
    return line;
}

}  // namespace

bool SimIsLauncherProgram(const std::string& exePath) {
    const std::string name = Basename(exePath);
    return name == "Dorvane" || name == "Dorvcon";
}

std::vector<std::string> SimSplitOptions(const char* text) {
    std::vector<std::string> args;
    if (!text) return args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(current);
    return args;
}

SimCommandLine* SimCommandLineGet() {
    SimCommandLine* line = g_line.load(std::memory_order_acquire);
    if (line) return line;
    // Parsing runs once; the lock also keeps a second caller waiting until
    // the first parse is complete.
    static std::mutex parseLock;
    std::lock_guard<std::mutex> lock(parseLock);
    line = g_line.load(std::memory_order_relaxed);
    if (!line) {
        line = Parse();
        g_line.store(line, std::memory_order_release);
    }
    return line;
}

std::uint8_t SimCommandLineStopRequested() { return SimCommandLineGet()->stop; }

void SimCommandLineSetArgs(const std::vector<std::string>& args) {
    {
        std::lock_guard<std::mutex> lock(g_lineLock);
        g_testArgsSet = true;
        g_testArgs = args;
    }
    FreeLine(g_line.exchange(nullptr));
}

void SimCommandLineDropForTest() {
    {
        std::lock_guard<std::mutex> lock(g_lineLock);
        g_testArgsSet = false;
        g_testArgs.clear();
    }
    FreeLine(g_line.exchange(nullptr));
}

void SimUsageText(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    std::string text = "The application supports the following arguments:\n\n";
    for (const UsageRow& row : kUsage) {
        text += '-';
        text += row.option;
        text += row.help;
        text += '\n';
    }
    if (text.size() >= size) text.resize(size - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}
