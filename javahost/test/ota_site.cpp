/*
 * Runs a Python server over a new temporary folder and answers the Java driver's questions about
 * the requests it logged. OtaSiteStart creates the folder and the process, OtaSiteUse selects the
 * site to read, and OtaSiteEnd stops the process and deletes the folder. The natives keep no copy
 * of the log: each call reads the file again through OtaSiteLog, so it sees the requests completed
 * by then.
 */
#include "ota_site.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "jvm_driver.h"
#include "page_site.h"

namespace {

// Borrowed, not copied: the OtaSite passed to OtaSiteUse must outlive the calls that read it.
// While this is null the log reads as empty.
const OtaSite* g_site = nullptr;

// Whatever is neither a header nor a body starts a request; the "END" lines never get here, as
// OtaSiteLog drops them.
bool IsRequestLine(const std::string& line) { return line.rfind("HEADER ", 0) != 0 && line.rfind("BODY ", 0) != 0; }

// HTTP header names ignore case. The casts matter because tolower is undefined for negative char
// values.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The lines of the nth request that began with `request` (its request line
// first); empty without.
std::vector<std::string> RequestAt(const std::string& request, int nth) {
    std::vector<std::string> out;
    int seen = -1;
    bool inside = false;
    for (const std::string& l : OtaSiteLog()) {
        if (IsRequestLine(l)) {
            if (inside) break;
            // Only equal lines advance the count, which starts at -1 so that the first match is
            // number 0. A negative nth matches nothing.
            if (l == request && ++seen == nth) inside = true;
        }
        if (inside) out.push_back(l);
    }
    return out;
}

jstring NewOrNull(JNIEnv* env, bool found, const std::string& text) {
    return found ? env->NewStringUTF(text.c_str()) : nullptr;
}

}  // namespace

OtaSite OtaSiteStart(const std::string& script) {
    OtaSite site;
    std::string folder = "/tmp/r740-otasite-XXXXXX";
    // mkdtemp writes the real name over the X's in place. On failure the pid stays -1 and the log
    // path empty, so OtaSiteEnd does nothing.
    if (!::mkdtemp(folder.data())) return site;
    site.folder = folder + "/site";
    site.log = folder + "/requests.log";
    std::filesystem::create_directories(site.folder);
    // Creates the empty log before the server runs.
    std::ofstream(site.log).flush();
    pid_t pid = -1;
    const std::string port = PythonServerStart({script, site.folder, site.log}, &pid);
    site.pid = pid;
    if (!port.empty()) site.base = "http://127.0.0.1:" + port + "/";
    return site;
}

void OtaSiteEnd(const OtaSite& site) {
    // kill with -1 would signal every process it may reach, hence the test. Waiting reaps the
    // child before its folder goes.
    if (site.pid > 0) {
        ::kill(site.pid, SIGTERM);
        ::waitpid(site.pid, nullptr, 0);
    }
    std::error_code ec;
    if (!site.log.empty()) std::filesystem::remove_all(std::filesystem::path(site.log).parent_path(), ec);
}

void OtaSiteUse(const OtaSite* site) { g_site = site; }

std::vector<std::string> OtaSiteLog() {
    std::vector<std::string> lines;
    if (!g_site) return lines;
    std::ifstream in(g_site->log, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whole requests only: the server may be writing the last one, and a
    // reader can see the start of a write before its end. Each request's
    // lines end with "END".
    std::size_t complete = 0;
    // For "GET /a", "HEADER Host: x", "END", "GET /b", complete is 2, so the resize below drops
    // "GET /b". A tail without a newline is never taken.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (line == "END") {
            complete = lines.size();
            continue;
        }
        lines.push_back(std::move(line));
    }
    lines.resize(complete);
    return lines;
}

jboolean JNICALL OtaSaw(JNIEnv* env, jclass, jstring line, jint ms) {
    const std::string wanted = JvmString(env, line);
    return JvmWaitFor(
               [&] {
                   for (const std::string& l : OtaSiteLog())
                       if (l == wanted) return true;
                   return false;
               },
               ms)
               ? JNI_TRUE
               : JNI_FALSE;
}

jstring JNICALL OtaLog(JNIEnv* env, jclass) {
    std::string text;
    for (const std::string& l : OtaSiteLog()) text += l + "\n";
    return env->NewStringUTF(text.c_str());
}

jint JNICALL OtaRequests(JNIEnv* env, jclass, jstring requestLine) {
    const std::string wanted = JvmString(env, requestLine);
    jint count = 0;
    for (const std::string& l : OtaSiteLog())
        if (l == wanted) ++count;
    return count;
}

jstring JNICALL OtaHeader(JNIEnv* env, jclass, jstring requestLine, jint nth, jstring name) {
    const std::string wanted = JvmString(env, name);
    for (const std::string& l : RequestAt(JvmString(env, requestLine), nth)) {
        if (l.rfind("HEADER ", 0) != 0) continue;
        // The name starts at 7, after "HEADER ": in "HEADER Host: x" the colon is at 11, giving
        // "Host" and "x". Of repeated headers the first wins.
        const std::size_t colon = l.find(": ", 7);
        if (colon != std::string::npos && SameName(l.substr(7, colon - 7), wanted))
            return NewOrNull(env, true, l.substr(colon + 2));
    }
    return nullptr;
}

jstring JNICALL OtaBody(JNIEnv* env, jclass, jstring requestLine, jint nth) {
    for (const std::string& l : RequestAt(JvmString(env, requestLine), nth))
        if (l.rfind("BODY ", 0) == 0) return NewOrNull(env, true, l.substr(5));
    return nullptr;
}
