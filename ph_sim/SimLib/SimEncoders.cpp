/*
 * Registers the WML and SI document types and their token sets with the encoder library, starts
 * the script compiler, and runs a thread that ties this process to its parent. The constant texts
 * are joined from shared macros and collected in two tables with the same order, which
 * SimEncodersStart walks by index; its library calls can be replaced for tests. The watchdog is
 * separate: SimParentWatchdogStart needs a configured parent port and launches a detached thread
 * that connects to it, reads until the connection ends, then shuts the simulation down and exits.
 * The watchdog object exists to own the socket, and deleting it closes the connection.
 */
#include "SimEncoders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Pemba.h"
#include "SimConfig.h"
#include "SimulationStart.h"
#include "Tessaly.h"
#include "Vordex.h"
#include "host/thread.h"

namespace {

// Our own short document type definitions and token sets. The token codes
// are the WBXML assignments of the public WML and SI standards.
const char kWml10Id[] = "-//WAPFORUM//DTD WML 1.0//EN";
const char kWml11Id[] = "-//WAPFORUM//DTD WML 1.1//EN";
const char kWml12Id[] = "-//WAPFORUM//DTD WML 1.2//EN";
const char kWml13Id[] = "-//WAPFORUM//DTD WML 1.3//EN";
const char kSi10Id[] = "-//WAPFORUM//DTD SI 1.0//EN";

// Declarations shared by the four WML versions. This is a macro because adjacent string literals
// are joined at compile time, which lets sizeof give the length of the whole text later on.
#define WML_DTD_COMMON                                                              \
    "<!ENTITY % length \"CDATA\">\n"                                                \
    "<!ENTITY % vdata \"CDATA\">\n"                                                 \
    "<!ENTITY % HREF \"%vdata;\">\n"                                                \
    "<!ELEMENT wml (head?, template?, card+)>\n"                                    \
    "<!ELEMENT card (onevent*, timer?, (do | p)*)>\n"                               \
    "<!ATTLIST card id ID #IMPLIED title %vdata; #IMPLIED>\n"                       \
    "<!ELEMENT do (go | prev | noop | refresh)>\n"                                  \
    "<!ATTLIST do type CDATA #REQUIRED label %vdata; #IMPLIED>\n"                   \
    "<!ELEMENT go (postfield | setvar)*>\n"                                         \
    "<!ATTLIST go href %HREF; #REQUIRED method (post|get) \"get\">\n"               \
    "<!ELEMENT a (#PCDATA | br | img)*>\n"                                          \
    "<!ATTLIST a href %HREF; #REQUIRED title %vdata; #IMPLIED>\n"                   \
    "<!ELEMENT input EMPTY>\n"                                                      \
    "<!ATTLIST input name NMTOKEN #REQUIRED value %vdata; #IMPLIED>\n"              \
    "<!ELEMENT select (optgroup | option)+>\n"                                      \
    "<!ELEMENT option (#PCDATA | onevent)*>\n"

const char kWml10Dtd[] = "<!-- WML 1.0 -->\n" WML_DTD_COMMON;
const char kWml11Dtd[] = "<!-- WML 1.1 -->\n" WML_DTD_COMMON "<!ELEMENT p (#PCDATA | a | anchor | br)*>\n";
const char kWml12Dtd[] = "<!-- WML 1.2 -->\n" WML_DTD_COMMON "<!ELEMENT p (#PCDATA | a | anchor | br)*>\n"
                         "<!ATTLIST input accesskey %vdata; #IMPLIED>\n";
const char kWml13Dtd[] = "<!-- WML 1.3 -->\n" WML_DTD_COMMON "<!ELEMENT p (#PCDATA | a | anchor | br)*>\n"
                         "<!ATTLIST input accesskey %vdata; #IMPLIED>\n"
                         "<!ATTLIST img localsrc %vdata; #IMPLIED>\n";
// SI shares nothing with WML, so its definition is written out in full.
const char kSi10Dtd[] =
    "<!-- SI 1.0 -->\n"
    "<!ELEMENT si (indication, info?)>\n"
    "<!ELEMENT indication (#PCDATA)>\n"
    "<!ATTLIST indication href CDATA #IMPLIED si-id CDATA #IMPLIED\n"
    "  created CDATA #IMPLIED si-expires CDATA #IMPLIED\n"
    "  action (signal-none|signal-low|signal-medium|signal-high|delete) \"signal-medium\">\n"
    "<!ELEMENT info (item+)>\n"
    "<!ELEMENT item (#PCDATA)>\n"
    "<!ATTLIST item class NMTOKEN #REQUIRED>\n";

// Head of a token text: a line with a star, then the column titles of the tag section. The first
// letter of a later row tells its kind: T for a tag, A for an attribute, V for an attribute value,
// and C for an attribute of one given element.
#define WML_TOKENS_HEAD(version)                     \
    "* Token set of the WML " version " DTD\n"       \
    "\n"                                             \
    "  Name        Code  Handler\n"                  \
    "-----------------------------\n"

// Codes are hexadecimal without a prefix, so br is 0x26. Tags and attributes have separate code
// spaces in WBXML, which is why a number may appear in both sections.
#define WML_TAGS_COMMON                              \
    "T a           1C    default\n"                  \
    "T access      23    default\n"                  \
    "T b           24    default\n"                  \
    "T br          26    default\n"                  \
    "T card        27    card\n"                     \
    "T do          28    do\n"                       \
    "T go          2B    task\n"                     \
    "T head        2C    default\n"                  \
    "T img         2E    default\n"                  \
    "T input       2F    default\n"                  \
    "T meta        30    meta\n"                     \
    "T noop        31    task\n"                     \
    "T prev        32    task\n"                     \
    "T onevent     33    default\n"                  \
    "T option      35    option\n"                   \
    "T refresh     36    task\n"                     \
    "T select      37    default\n"                  \
    "T template    3B    default\n"                  \
    "T timer       3C    default\n"                  \
    "T setvar      3E    default\n"                  \
    "T wml         3F    default\n"

#define WML_ATTRS_COMMON                                           \
    "\n"                                                           \
    "  Name        Prefix         Code  Handler\n"                 \
    "--------------------------------------------\n"               \
    "A align       -              52    enum\n"                    \
    "A href        -              4A    vdata\n"                   \
    "A href        http://        4B    vdata\n"                   \
    "A href        https://       4C    vdata\n"                   \
    "A method      get            1B    enum\n"                    \
    "A method      post           1C    enum\n"                    \
    "A name        -              21    NMTOKEN\n"                 \
    "A title       -              36    CDATA\n"                   \
    "A type        -              37    CDATA\n"                   \
    "A type        accept         38    CDATA\n"                   \
    "A value       -              4D    vdata\n"                   \
    "A width       -              3F    length\n"                  \
    "\n"                                                           \
    "  Name        Code\n"                                         \
    "------------------\n"                                         \
    "V .com/       85\n"                                           \
    "V .edu/       86\n"                                           \
    "V .net/       87\n"                                           \
    "V .org/       88\n"                                           \
    "V accept      89\n"                                           \
    "V http://     8E\n"                                           \
    "V https://    90\n"                                           \
    "\n"                                                           \
    "  Name        Attribute      Handler\n"                       \
    "------------------------------------\n"                       \
    "C do          type           CDATA\n"                         \
    "C input       type           enum\n"

// Version 1.0 has no rows of its own.
const char kWml10Tokens[] = WML_TOKENS_HEAD("1.0") WML_TAGS_COMMON WML_ATTRS_COMMON;
// The rows for p and anchor stand between the two macros so that they fall into the tag section,
// before the attribute titles begin.
const char kWml11Tokens[] = WML_TOKENS_HEAD("1.1") WML_TAGS_COMMON
    "T p           20    default\n"
    "T anchor      22    default\n" WML_ATTRS_COMMON;
// The accesskey row follows the last section of the common part, so only its leading A marks it as
// an attribute.
const char kWml12Tokens[] = WML_TOKENS_HEAD("1.2") WML_TAGS_COMMON
    "T p           20    default\n"
    "T anchor      22    default\n" WML_ATTRS_COMMON
    "A accesskey   -              5E    vdata\n";
const char kWml13Tokens[] = WML_TOKENS_HEAD("1.3") WML_TAGS_COMMON
    "T p           20    default\n"
    "T anchor      22    default\n" WML_ATTRS_COMMON
    "A accesskey   -              5E    vdata\n"
    "A localsrc    -              60    vdata\n";
const char kSi10Tokens[] =
    "* Token set of the SI 1.0 DTD\n"
    "\n"
    "  Name        Code  Handler\n"
    "-----------------------------\n"
    "T si          05    default\n"
    "T indication  06    default\n"
    "T info        07    default\n"
    "T item        08    default\n"
    "\n"
    "  Name        Prefix         Code  Handler\n"
    "--------------------------------------------\n"
    "A action      signal-none    05    enum\n"
    "A action      signal-low     06    enum\n"
    "A action      signal-medium  07    enum\n"
    "A action      signal-high    08    enum\n"
    "A action      delete         09    enum\n"
    "A created     -              0A    si_DateTime\n"
    "A href        -              0B    si_HREF\n"
    "A href        http://        0C    si_HREF\n"
    "A href        http://www.    0D    si_HREF\n"
    "A href        https://       0E    si_HREF\n"
    "A href        https://www.   0F    si_HREF\n"
    "A si-expires  -              10    si_DateTime\n"
    "A si-id       -              11    CDATA\n"
    "A class       -              12    NMTOKEN\n"
    "\n"
    "  Name        Code\n"
    "------------------\n"
    "V .com/       85\n"
    "V .edu/       86\n"
    "V .net/       87\n"
    "V .org/       88\n";

// sizeof counts the terminating zero; the lengths handed over do not.
const WML_DocType kDocTypes[5] = {
    {kWml10Id, sizeof kWml10Dtd - 1, kWml10Dtd},
    {kWml11Id, sizeof kWml11Dtd - 1, kWml11Dtd},
    {kWml12Id, sizeof kWml12Dtd - 1, kWml12Dtd},
    {kWml13Id, sizeof kWml13Dtd - 1, kWml13Dtd},
    {kSi10Id, sizeof kSi10Dtd - 1, kSi10Dtd},
};
// The list is handed over without a count, so the null pointer at the end marks where it stops. A
// new document type needs a larger array here and in both tables.
const WML_DocType* const kDocTypeList[6] = {&kDocTypes[0], &kDocTypes[1], &kDocTypes[2],
                                            &kDocTypes[3], &kDocTypes[4], nullptr};

// A token text with its length, not counting the terminating zero.
struct TokenSet {
    std::uint32_t length;
    const char* text;
};
// Row n belongs to row n of kDocTypes. The start pairs them by index alone, so a different order
// would register tokens under the wrong public id.
const TokenSet kTokenSets[5] = {
    {sizeof kWml10Tokens - 1, kWml10Tokens}, {sizeof kWml11Tokens - 1, kWml11Tokens},
    {sizeof kWml12Tokens - 1, kWml12Tokens}, {sizeof kWml13Tokens - 1, kWml13Tokens},
    {sizeof kSi10Tokens - 1, kSi10Tokens},
};

std::mutex g_callsLock;
// Replacement library calls, guarded by g_callsLock. A null member means the real function is
// used.
SimEncoderCalls g_calls;

void ReportFailure(const char* message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
}

// The watchdog object and its socket are process-wide.
std::mutex g_watchdogLock;
// Created on first request and owned here; the pointer is read and changed under g_watchdogLock.
SimParentWatchdog* g_watchdog = nullptr;
// -1 while there is no socket. It is atomic because the watchdog thread stores it and the
// destructor takes it without the lock.
std::atomic<int> g_watchdogSocket{-1};
std::atomic<void (*)(int)> g_exit{nullptr};

// A setting that cannot be read counts as port 0, which means no watchdog.
std::int32_t ParentPort() {
    std::int32_t port = 0;
    if (SimConfigGet()->GetInt("parent_port", &port) != 0) return 0;
    return port;
}

}  // namespace

// Entries 0 to 3 are WML 1.0 to 1.3 and entry 4 is SI 1.0; any other number gives null.
const char* SimEncoderPublicId(int entry) {
    return entry >= 0 && entry < 5 ? kDocTypes[entry].publicId : nullptr;
}

void SimEncodersSetCallsForTest(const SimEncoderCalls& calls) {
    std::lock_guard<std::mutex> guard(g_callsLock);
    g_calls = calls;
}

void SimEncodersStart() {
    SimEncoderCalls calls;
    {
        std::lock_guard<std::mutex> guard(g_callsLock);
        // The calls are copied so that the library runs without the lock held. A replacement may
        // therefore set new calls itself without a deadlock; they take effect at the next start.
        calls = g_calls;
    }
    if (calls.startUp == nullptr) calls.startUp = WML_StartUp;
    if (calls.addCodepage == nullptr) calls.addCodepage = WML_AddCodepage;
    if (calls.compilerStart == nullptr) calls.compilerStart = WMLS_Startup;

    (void)PembaInit();
    // A failure here or below is only written to stderr. The remaining steps still run, so one
    // rejected token set does not keep the others from being registered.
    if (calls.startUp(0, kDocTypeList) != 0) ReportFailure("WML_StartUp() failed.");
    for (int n = 0; n < 5; ++n) {
        // The public id is the link between a token set and its document type, so both come from
        // the same row number. The document types are handed over first.
        if (calls.addCodepage(kDocTypes[n].publicId, kTokenSets[n].length, kTokenSets[n].text) !=
            0) {
            char message[40];
            // With a one-digit number the text takes 29 characters and its terminating zero, so it
            // fits the 40 bytes.
            std::snprintf(message, sizeof message, "WML_AddCodepage() (%d) failed.", n);
            ReportFailure(message);
        }
    }
    if (calls.compilerStart() != 0) ReportFailure("WMLS_Startup() failed.");
}

SimParentWatchdog::SimParentWatchdog() = default;

SimParentWatchdog::~SimParentWatchdog() {
    // The exchange takes the descriptor and leaves -1 in one step, so the same socket cannot be
    // closed twice from here.
    int fd = g_watchdogSocket.exchange(-1);
    if (fd >= 0) ::close(fd);
}

// Returns the existing object or creates it. The lock spans the check and the creation, so two
// threads asking at once get the same one.
SimParentWatchdog* SimParentWatchdogGet() {
    std::lock_guard<std::mutex> guard(g_watchdogLock);
    if (g_watchdog == nullptr) g_watchdog = new SimParentWatchdog();
    return g_watchdog;
}

// The pointer is taken out under the lock and deleted after it is released. A second call finds
// null, and deleting null does nothing.
void SimParentWatchdogDelete() {
    SimParentWatchdog* watchdog;
    {
        std::lock_guard<std::mutex> guard(g_watchdogLock);
        watchdog = g_watchdog;
        g_watchdog = nullptr;
    }
    delete watchdog;
}

void SimParentWatchdogSetExitForTest(void (*exitFn)(int)) { g_exit.store(exitFn); }

// False means no thread runs, either because no parent port is set or because the thread could not
// be started.
bool SimParentWatchdogStart(SimParentWatchdog*) {
    if (ParentPort() == 0) return false;
    host::Thread thread;
    if (!thread.start("parent_watchdog", SimParentWatchdogThread)) return false;
    // Nobody joins this thread; it ends on its own or takes the process with it.
    thread.detach();
    return true;
}

void SimParentWatchdogThread() {
    // The object must exist before the socket is stored, since its destructor is what closes the
    // socket.
    SimParentWatchdogGet();
    const std::int32_t port = ParentPort();
    // Close-on-exec keeps the socket out of programs this process may start; an inherited copy
    // would hold the connection open after this side closed it.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // Stored before connecting, so that deleting the watchdog after a failed connect also
        // closes the socket.
        g_watchdogSocket.store(fd);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // Only the low 16 bits are used: a setting of 70000 becomes port 4464.
        addr.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
        // The parent is looked for on this machine only.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            SimParentWatchdogDelete();  // runs on without a watchdog
            return;
        }
        // Whatever the parent sends is read and dropped, a byte every 500 ms.
        for (;;) {
            char byte;
            ssize_t got = ::recv(fd, &byte, 1, 0);
            // A signal that interrupts the read says nothing about the parent, so the read is
            // repeated.
            if (got < 0 && errno == EINTR) continue;
            // 0 means the parent closed the connection and -1 an error; both count as the parent
            // being gone.
            if (got != 1) break;
            // Pending bytes are read before the end of the connection shows, so ten of them delay
            // its detection by about five seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    // Closes the connection before the simulation is shut down.
    SimParentWatchdogDelete();
    SimShutdown();
    // Leaves other threads a short time to act on the shutdown before the process ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // _Exit does not flush the standard streams, so output still buffered would be lost without
    // these two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    void (*exitFn)(int) = g_exit.load();
    // A test's function has to keep control, for example by ending the thread; if it returns, the
    // process ends on the next line.
    if (exitFn != nullptr) exitFn(0);
    // Ends the process without static destructors or exit handlers, which could otherwise destroy
    // objects that other threads are still using.
    std::_Exit(0);
}
