// The application manager: the suite's record, its start, events, timers,
// exit, chain and the natives of MIDletManager, JavaEventGenerator, Jam and
// ResourceInputStream.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam.h"
#include "jam_attr_text.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "java_display.h"
#include "kvm.h"
#include "kvm_port.h"
#include "os.h"
#include "os_mem.h"
#include "vm_interface.h"

namespace {

// The record stores (registered by the natives' library).
JamRmsHooks g_rms{};

void RmsClose(int save) {
    if (g_rms.close_all) g_rms.close_all(save);
}

constexpr std::size_t kChainClassMax = 128;
constexpr std::size_t kResourceNameMax = 255;

struct AppRecord {
    std::uint16_t app;
    std::uint16_t display;
    std::uint32_t exit_timeout;
    std::uint32_t spare;
    std::uint32_t exiting;
    std::uint32_t chain_count;
    std::uint32_t chain_read, chain_write;
    SimClassPathSource* source;
    char* attr_text;  // a tracked block
    std::uint32_t chain_suite[2];
    char* chain_class[2];
    std::uint8_t flags;
};

struct Slot {
    void (*callback)(int, int, int);
    int type, subtype, value;
};

struct Jam {
    bool initialised = false;
    int records = 0;
    AppRecord* app = nullptr;
    std::uint32_t used = 0;  // slot bits
    Slot slots[JAM_TIMER_SLOTS] = {};
    std::uint32_t transitory = JAM_NO_SUITE;
    bool texts_taken = false;  // the exception texts of this run
    JamNotifySink sink = nullptr;
};
Jam g_jam;

void Trace(const char* text) {
    if (!kvm_port_trace("traceevents")) return;
    std::fputs(text, stdout);
    std::fflush(stdout);
    kvm_port_trace_seen(text);
}

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text);
    auto* out = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (out) std::memcpy(out, text, n + 1);
    return out;
}

JamExitRecord* NewExitRecord(int reason, int value, const char* text1, const char* text2) {
    auto* r = static_cast<JamExitRecord*>(os_block_alloc(sizeof(JamExitRecord)));
    if (!r) return nullptr;
    *r = JamExitRecord{reason, value, CopyText(text1), CopyText(text2)};
    return r;
}

bool Notify(int type, void* record) {
    if (g_jam.sink && g_jam.app) return g_jam.sink(g_jam.app->app, type, record);
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) jam_exit_record_free(static_cast<JamExitRecord*>(record));
    else os_block_dealloc(record);
    return false;
}

// ---- Timer slots ----

void SlotFree(int slot) {
    g_jam.used &= ~(1u << slot);
    kvm_port_timer_stop(slot);
}

void SlotsStop() {
    for (int i = 0; i < JAM_TIMER_SLOTS; ++i)
        if (g_jam.used & (1u << i)) SlotFree(i);
}

// ---- Start and end ----

void JamStart() {
    g_jam.initialised = true;
    jam_mem_init(JAM_MEM_LIMIT);
    // The console ring is the manager's own, as the record is: a chain
    // frees the ended suite's memory without it.
    jam_mem_app_set(0);
    kvm_port_console_open();
    jam_mem_app_set(JAM_APP_ID);
    g_jam.used = 0;
    g_jam.transitory = JAM_NO_SUITE;
}

void JamEnd() {
    SlotsStop();
    kvm_port_console_close();
    jam_mem_free_all();
    jam_mem_init(0);
    g_jam.initialised = false;
}

void DeleteTransitory(std::uint32_t next) {
    if (g_jam.transitory == JAM_NO_SUITE || next == g_jam.transitory) return;
    fs_entry_delete(g_jam.transitory);
    g_jam.transitory = JAM_NO_SUITE;
}

// Ends the VM of the record (the record stays).
void EndVm(std::uint32_t next_suite) {
    AppRecord* a = g_jam.app;
    DeleteTransitory(next_suite);
    if (a && a->attr_text) {
        jam_mem_untrack_free(a->attr_text);
        a->attr_text = nullptr;
    }
    kvm_port_stop_vm();
    Trace("Midlet exit event\n");
}

// "pkg/Name" or "pkg.Name" as "pkg.Name".
std::string Dotted(const char* cls) {
    std::string out = cls;
    for (char& c : out)
        if (c == '/') c = '.';
    return out;
}

// Whether a "MIDlet-<n>" entry of the attribute text (n from 1 up to the
// first gap, as MIDletManager reads them) names the class.
bool NamesMidlet(const char* text, const std::string& dotted) {
    for (int n = 1; n <= 99; ++n) {
        const std::string key = "MIDlet-" + std::to_string(n);
        char* entry = jam_jad_get_attribute_text(text, key.c_str(), 0);
        if (!entry) return false;
        os_block_dealloc(entry);
        char* cls = jam_jad_get_attribute_text(text, key.c_str(), 3);
        const bool same = cls && dotted == cls;
        os_block_dealloc(cls);
        if (same) return true;
    }
    return false;
}

// Starts the VM on the record's suite. A chained class that one of the
// suite's MIDlet entries names has no main of its own: MIDletManager starts
// it as that MIDlet. Any other chained class is the main class itself.
// Whether the last launch got as far as the VM's start (whose text then
// tells why a refused start was refused).
bool g_vm_start_tried = false;

int Launch(const char* main_class, const char* argument, const char* chained = nullptr) {
    g_vm_start_tried = false;
    AppRecord* a = g_jam.app;
    int status = 0;
    char* text = jam_suite_attr_text_get(a->source, &status);
    if (!text) return KVM_PORT_NO_ATTRIBUTES;
    a->attr_text = static_cast<char*>(jam_mem_track(text, static_cast<std::uint32_t>(std::strlen(text) + 1)));
    if (!a->attr_text) return KVM_PORT_NO_MEMORY;
    g_jam.texts_taken = false;
    std::string name;
    if (chained && *chained) {
        name = Dotted(chained);
        if (NamesMidlet(a->attr_text, name)) {
            main_class = JAM_MAIN_CLASS;
            argument = name.c_str();
        } else {
            for (char& c : name)
                if (c == '.') c = '/';
            main_class = name.c_str();
            argument = nullptr;
        }
    }
    g_vm_start_tried = true;
    return kvm_port_start_vm(0, a->app, a->source, main_class ? main_class : JAM_MAIN_CLASS, argument);
}

void ExitTimeout(int, int, int);

// The exit timer: (6, 2, 0) after the exit timeout, at least 100 ms.
void ExitTimerStart() {
    const std::uint32_t t = g_jam.app->exit_timeout < JAM_EXIT_TIMEOUT_MIN ? JAM_EXIT_TIMEOUT_MIN : g_jam.app->exit_timeout;
    jam_event_post(ExitTimeout, t, JAM_EVENT_PORT, 2, 0);
}

void VmStopped(int code, const char* text, const char* extra);

// An exit asked for, with its reason and texts.
void ExitRequest(int reason, int value, const char* text1, const char* text2) {
    AppRecord* a = g_jam.app;
    if (!a) return;
    if (a->exiting) {
        RmsClose(0);
        jam_event_cancel(JAM_EVENT_PORT, 2, 0);
        VmStopped(KVM_PORT_FORCED, "", nullptr);
        return;
    }
    ExitTimerStart();
    if (a->chain_count) return;
    a->exiting = 1;
    Notify(JAM_NOTIFY_EXIT_BEGIN, NewExitRecord(reason, value, text1, text2));
}

void ExitTimeout(int, int, int) {
    if (g_jam.app) VmStopped(KVM_PORT_FORCED, "", nullptr);
}

// The chain entry due next: its suite and class, false when none.
bool ChainNext(std::uint32_t* suite, const char** cls) {
    AppRecord* a = g_jam.app;
    if (!a || a->chain_count == 0) return false;
    const std::uint32_t i = a->chain_read;
    *suite = a->chain_suite[i];
    *cls = a->chain_class[i];
    a->chain_read ^= 1;
    --a->chain_count;
    return true;
}

void ChainClear() {
    AppRecord* a = g_jam.app;
    if (!a) return;
    for (char*& c : a->chain_class) {
        os_block_dealloc(c);
        c = nullptr;
    }
    a->chain_count = 0;
    a->chain_read = a->chain_write = 0;
}

void VmStopped(int code, const char* text, const char* extra) {
    AppRecord* a = g_jam.app;
    if (!a) return;
    jam_event_cancel(JAM_EVENT_PORT, 2, 0);
    std::uint32_t suite = 0;
    const char* cls = nullptr;
    if (ChainNext(&suite, &cls)) {
        EndVm(suite);
        jam_mem_free_app(a->app);
        a->source->ops->SetFolder(a->source, suite);
        if (Launch(JAM_MAIN_CLASS, nullptr, cls) == KVM_PORT_OK) {
            kvm_port_resume(a->app);
            // The first slice runs from the task loop, outside this guard.
            // The loop runs slices after its messages only: the port's
            // 1 ms wake-up brings it back.
            kvm_port_timer_start(KVM_PORT_WAKEUP_SLOT, 1);
            return;
        }
        ChainClear();
    }
    JamExitRecord* record = nullptr;
    if (!a->exiting) {
        a->exiting = 1;
        Notify(JAM_NOTIFY_EXIT_BEGIN, NewExitRecord(code == KVM_PORT_EXIT ? 1 : 2, 0, text, extra));
    } else if (code == KVM_PORT_RMS_FAILED) {
        record = NewExitRecord(2, 0, text, extra);
    }
    kvm_port_suspend(a->app);
    Notify(JAM_NOTIFY_ENDED, record);
}

// "java.lang.IllegalArgumentException" -> "Illegal Argument".
std::string Readable(const char* class_name) {
    std::string name = class_name ? class_name : "";
    const std::size_t dot = name.find_last_of("./");
    if (dot != std::string::npos) name = name.substr(dot + 1);
    const std::string suffix = "Exception";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && std::isupper(static_cast<unsigned char>(name[i])) && std::islower(static_cast<unsigned char>(name[i - 1])))
            out += ' ';
        out += name[i];
    }
    if (out.size() > JAM_READABLE_NAME_MAX) out = out.substr(0, JAM_READABLE_NAME_MAX - 3) + "...";
    return out;
}

std::string FullText(const char* class_name, const char* message) {
    std::string out = std::string(class_name ? class_name : "") + "\n";
    for (const char* m = message ? message : ""; *m; ++m) out += *m;
    if (out.size() > JAM_EXCEPTION_TEXT_MAX) out = out.substr(0, JAM_EXCEPTION_TEXT_MAX - 3) + "...";
    return out;
}

// ---- Natives ----

kvm::Ref NewString(const char* text) { return kvm::vm_string_new(text, std::strlen(text)); }

void GetAppProperty(kvm::NativeCall& call) {
    const kvm::Ref name = call.ref_arg(0);
    if (!name) return call.raise("java/lang/NullPointerException");
    const std::string key = kvm::vm_string_contents_get(name);
    char* value = g_jam.app ? jam_jad_get_attribute_text(g_jam.app->attr_text, key.c_str(), 0) : nullptr;
    if (!value) return call.return_ref(0);
    const std::size_t n = std::strlen(value);
    auto* copy = static_cast<char*>(jam_mem_alloc(static_cast<std::uint32_t>(n + 1)));
    if (copy) std::memcpy(copy, value, n + 1);
    os_block_dealloc(value);
    if (!copy) return;
    const kvm::Ref s = kvm::vm_string_new(copy, n);
    jam_mem_free(copy);
    call.return_ref(s);
}

void ExitInternal(kvm::NativeCall& call) {
    if (call.int_arg(0) != 0) return vm_error_exit("Unexpected exit", KVM_PORT_FATAL);
    RmsClose(1);
    kvm::vm_error_raise(KVM_PORT_EXIT);
}

void RequestIndicator(kvm::NativeCall& call) {
    auto* r = static_cast<JamUiRecord*>(os_block_alloc(sizeof(JamUiRecord)));
    if (!r) return;
    *r = JamUiRecord{{call.int_arg(0), call.int_arg(1)}, 0, nullptr};
    jam_ui_notify(JAM_NOTIFY_INDICATOR, r);
}

void NotifyExitBeginNormal(kvm::NativeCall&) { ExitRequest(1, 0, nullptr, nullptr); }

void NotifyExitBeginError(kvm::NativeCall& call) {
    if (g_jam.texts_taken) return;
    g_jam.texts_taken = true;
    const kvm::Ref t = call.ref_arg(0);
    std::string cls = "java.lang.Throwable", message;
    if (t) {
        cls = kvm_port_class_name_of(t);
        message = kvm_port_message_of(t);
    }
    ExitRequest(2, 0, Readable(cls.c_str()).c_str(), FullText(cls.c_str(), message.c_str()).c_str());
}

void NotifyStartOrExit(kvm::NativeCall& call) {
    const bool start = call.int_arg(0) != 0;
    if (start) {
        auto* r = static_cast<JamUiRecord*>(os_block_alloc(sizeof(JamUiRecord)));
        if (!r) return;
        *r = JamUiRecord{{call.int_arg(1), 0}, 0, nullptr};
        jam_ui_notify(JAM_NOTIFY_MIDLET_START, r);
    } else {
        jam_ui_notify(JAM_NOTIFY_MIDLET_EXIT, nullptr);
    }
}

void GenerateEvent(kvm::NativeCall& call) {
    const std::int32_t delay = call.int_arg(0);
    const int type = call.int_arg(1), subtype = call.int_arg(2), value = call.int_arg(3);
    if (call.int_arg(4)) jam_event_cancel(type, subtype, value);
    jam_event_post(nullptr, delay < 1 ? 1 : static_cast<std::uint32_t>(delay), type, subtype, value);
}

// Array (byte[]) and its length from the arguments, checked.
bool ArrayArg(kvm::NativeCall& call, unsigned slot, const std::uint8_t** data, std::uint32_t* length) {
    const kvm::Ref array = call.ref_arg(slot);
    const std::int32_t n = call.int_arg(slot + 1);
    *data = nullptr;
    *length = 0;
    if (!array) return n == 0;
    if (n < 0 || static_cast<std::uint32_t>(n) > kvm::vm_array_length(array)) return false;
    *data = kvm::vm_array_elements(array);
    *length = static_cast<std::uint32_t>(n);
    return true;
}

std::uint32_t Install(kvm::NativeCall& call, std::uint32_t parent) {
    const std::uint8_t* jad = nullptr;
    const std::uint8_t* jar = nullptr;
    std::uint32_t jad_length = 0, jar_length = 0;
    // Lengths beyond what the checks accept are refused before anything is
    // stored (a store that big would end the suite for want of memory).
    if (!ArrayArg(call, 0, &jad, &jad_length) || !ArrayArg(call, 2, &jar, &jar_length) ||
        jad_length > JAM_JAD_BYTES_MAX || jar_length > static_cast<std::uint32_t>(JAM_JAR_SIZE_MAX)) {
        call.raise("java/io/IOException");
        return JAM_NO_SUITE;
    }
    // Copies: the store may allocate in the VM's heap no more, but the
    // arrays must not move while the file services copy them.
    std::string jad_copy(reinterpret_cast<const char*>(jad ? jad : reinterpret_cast<const std::uint8_t*>("")), jad_length);
    std::string jar_copy(reinterpret_cast<const char*>(jar ? jar : reinterpret_cast<const std::uint8_t*>("")), jar_length);
    const std::uint32_t suite =
        jam_suite_install(parent, reinterpret_cast<const std::uint8_t*>(jad_copy.data()), jad_length,
                          reinterpret_cast<const std::uint8_t*>(jar_copy.data()), jar_length);
    if (suite == JAM_NO_SUITE) {
        call.raise("java/io/IOException");
        return JAM_NO_SUITE;
    }
    const std::uint32_t jad_id = SimFindFileOfType(JAM_FILE_JAD, suite);
    const std::uint32_t jar_id = SimFindFileOfType(JAM_FILE_JAR, suite);
    if (jam_jad_validate(jad_id, nullptr) != JAM_JAD_VALID || jam_jar_validate(jad_id, jar_id, nullptr) != JAM_JAR_VALID) {
        fs_entry_delete(suite);
        call.raise("java/io/IOException");
        return JAM_NO_SUITE;
    }
    return suite;
}

void InstallAppl(kvm::NativeCall& call) { Install(call, FS_APPLICATIONS); }

// One transitory suite at a time: a new one takes the place of the last,
// which is deleted from the RAM drive (nothing else would delete it). While
// a chain names the stored one (to be launched, or running), a new one is
// refused and nothing is stored.
void InstallTransitoryAppl(kvm::NativeCall& call) {
    const AppRecord* a = g_jam.app;
    if (g_jam.transitory != JAM_NO_SUITE && a && a->chain_count && a->chain_suite[0] == g_jam.transitory)
        return call.raise("java/io/IOException");
    const std::uint32_t suite = Install(call, FS_TEMP_MEMORY);
    if (suite == JAM_NO_SUITE) return;
    if (g_jam.transitory != JAM_NO_SUITE) fs_entry_delete(g_jam.transitory);
    g_jam.transitory = suite;
}

void ChainAndReturn(kvm::NativeCall& call) {
    const kvm::Ref name = call.ref_arg(0);
    jam_flag_set(0, call.int_arg(2) != 0);
    if (!name) return call.raise("java/lang/NullPointerException");
    const std::string cls = kvm::vm_string_contents_get(name);
    if (cls.size() > kChainClassMax) return call.raise("java/lang/IndexOutOfBoundsException");
    AppRecord* a = g_jam.app;
    if (!a || g_jam.transitory == JAM_NO_SUITE || a->chain_count) return;
    a->chain_suite[0] = g_jam.transitory;
    a->chain_class[0] = CopyText(cls.c_str());
    a->chain_suite[1] = a->source->ops->GetFolder(a->source);
    a->chain_class[1] = nullptr;
    a->chain_count = 2;
    a->chain_read = 0;
    a->chain_write = 0;
}

void SetWire(kvm::NativeCall&) { jam_flag_set(1, true); }
void SetAir(kvm::NativeCall&) { jam_flag_set(1, false); }
void IsSetAir(kvm::NativeCall& call) { call.return_int(jam_flag_get(1) ? 0 : 1); }

// ResourceInputStream: a handle is a byte[] of the resource, read with a
// position kept in its first four bytes.
void ResourceOpen(kvm::NativeCall& call) {
    const kvm::Ref name = call.ref_arg(0);
    if (!name) return call.raise("java/lang/NullPointerException");
    const char* text = kvm::vm_string_contents_get(name);
    const std::size_t n = std::strlen(text);
    // A name longer than the copy's room is not found.
    const kvm::Ref handle = n > kResourceNameMax ? 0 : kvm_port_resource_open(text);
    if (!handle) return call.raise("java/io/IOException");
    call.return_ref(handle);
}

const kvm::NativeMethod kManager[] = {
    {"s_getAppProperty", "(Ljava/lang/String;)Ljava/lang/String;", GetAppProperty},
    {"s_exitInternal", "(I)V", ExitInternal},
    {"s_requestIndicator", "(II)V", RequestIndicator},
    {"s_notifyExitBeginNormal", "()V", NotifyExitBeginNormal},
    {"s_notifyExitBeginError", "(Ljava/lang/Throwable;)V", NotifyExitBeginError},
    {"s_notifyStartOrExitMIDlet", "(ZI)V", NotifyStartOrExit},
};
const kvm::NativeMethod kGenerator[] = {{"s_generateEventInternal", "(IIIIZ)V", GenerateEvent}};
const kvm::NativeMethod kJamNatives[] = {
    {"install_appl", "([BI[BI)V", InstallAppl},
    {"install_transitory_appl", "([BI[BI)V", InstallTransitoryAppl},
    {"chain_and_return", "(Ljava/lang/String;II)V", ChainAndReturn},
    {"http_media_set_wire", "()V", SetWire},
    {"http_media_set_air", "()V", SetAir},
    {"is_set_air", "()I", IsSetAir},
};
const kvm::NativeMethod kResource[] = {{"open", "(Ljava/lang/String;)Ljava/lang/Object;", ResourceOpen}};

const kvm::NativeTable kManagerTable = {"com/velto/mid/impl/ujx/ui/MIDletManager", kManager, std::size(kManager)};
const kvm::NativeTable kGeneratorTable = {"com/velto/mid/impl/ujx/ui/JavaEventGenerator", kGenerator,
                                          std::size(kGenerator)};
const kvm::NativeTable kJamTable = {"com/velto/mid/impl/ujx/jam/Jam", kJamNatives, std::size(kJamNatives)};
const kvm::NativeTable kResourceTable = {"com/sun/midp/io/ResourceInputStream", kResource, std::size(kResource)};
const kvm::NativeTable* const kTables[] = {&kManagerTable, &kGeneratorTable, &kJamTable, &kResourceTable};

// The first zone selection or repaint of the MIDlet tells the UI it runs,
// from whichever task makes it: a zone selection of the widget's runs in
// the widget's task, and the notice goes to the widget through that task's
// mailbox, after the selection, with the Java server as its sender.
void PaintHook(std::uint32_t) {
    if (!g_jam.app) return;
    Notify(JAM_NOTIFY_RUNNING, nullptr);
}

const char* KeyName(std::int32_t key) {
    static const char* const kNum[] = {"KEY_NUM0", "KEY_NUM1", "KEY_NUM2", "KEY_NUM3", "KEY_NUM4",
                                       "KEY_NUM5", "KEY_NUM6", "KEY_NUM7", "KEY_NUM8", "KEY_NUM9"};
    if (key >= '0' && key <= '9') return kNum[key - '0'];
    switch (key) {
    case '#': return "KEY_POUND";
    case '*': return "KEY_STAR";
    case -10: return "KEY_SEND";
    case -7: return "KEY_SOFTKEY2";
    case -6: return "KEY_SOFTKEY1";
    case -4: return "KEY_RIGHT_ARROW";
    case -3: return "KEY_LEFT_ARROW";
    case -2: return "KEY_DOWN_ARROW";
    case -1: return "KEY_UP_ARROW";
    default: return "";
    }
}

}  // namespace

void jam_exit_record_free(JamExitRecord* record) {
    if (!record) return;
    os_block_dealloc(record->text1);
    os_block_dealloc(record->text2);
    os_block_dealloc(record);
}

void jam_notify_sink_set(JamNotifySink sink) { g_jam.sink = sink; }

const kvm::NativeTable* const* jam_native_tables(std::size_t* count) {
    *count = std::size(kTables);
    return kTables;
}

// ---- Life cycle ----

namespace {
// The VM's text of the last refused start (jam_start_failure_text).
char g_start_failure[512];
}  // namespace

const char* jam_start_failure_text() { return g_start_failure; }

std::uint16_t jam_midlet_start(SimClassPathSource* source, std::uint32_t exit_timeout, const char* argument,
                               int* start_result) {
    int dummy = 0;
    if (!start_result) start_result = &dummy;
    if (!g_jam.initialised) JamStart();
    if (g_jam.app) {
        // The slot is taken: the source is the manager's all the same.
        SimClassPathSourceDestroy(&source);
        *start_result = KVM_PORT_NOT_STARTED;
        return 0;
    }
    // The record is the manager's own: a chained suite's memory goes
    // without it.
    jam_mem_app_set(0);
    auto* a = static_cast<AppRecord*>(jam_mem_alloc(sizeof(AppRecord)));
    jam_mem_app_set(JAM_APP_ID);
    if (!a) {
        SimClassPathSourceDestroy(&source);
        *start_result = KVM_PORT_NO_MEMORY;
        if (g_jam.records == 0) JamEnd();
        return 0;
    }
    std::memset(a, 0, sizeof *a);
    a->app = JAM_APP_ID;
    a->exit_timeout = exit_timeout;
    a->source = source;
    g_jam.app = a;
    ++g_jam.records;
    if (g_rms.launched) g_rms.launched();
    const int result = Launch(JAM_MAIN_CLASS, argument);
    *start_result = result;
    const char* why = result != KVM_PORT_OK && g_vm_start_tried ? kvm_port_text() : "";
    std::snprintf(g_start_failure, sizeof g_start_failure, "%s", why ? why : "");
    if (result != KVM_PORT_OK) {
        std::uint16_t id = a->app;
        jam_midlet_exit(&id);
        return 0;
    }
    return a->app;
}

bool jam_midlet_start_event(std::uint16_t app, std::uint16_t display) {
    AppRecord* a = g_jam.app;
    if (!a || a->app != app) return false;
    Trace("Midlet start event\n");
    a->display = display;
    java_display_paint_hook_set(display, PaintHook, 0);
    kvm_port_resume(app);
    return true;
}

bool jam_key_event(std::uint16_t app, int type, std::int32_t* value) {
    AppRecord* a = g_jam.app;
    if (!a || a->app != app || !value) return false;
    char line[64];
    switch (type) {
    case 1:
    case 2:
    case 3: {
        static const char* const kWhat[] = {"press", "repeat", "release"};
        std::snprintf(line, sizeof line, "Key %s event: %s\n", kWhat[type - 1], KeyName(*value));
        Trace(line);
        return jam_event_post(nullptr, 0, JAM_EVENT_KEY, type, *value) == -2;
    }
    case 4: return jam_event_post(nullptr, 0, JAM_EVENT_SYSTEM, 3, 0) == -2;
    case 5: return jam_event_post(nullptr, 0, JAM_EVENT_SYSTEM, 2, 0) == -2;
    case 6:
        a->exit_timeout = static_cast<std::uint32_t>(*value);
        if (!a->exiting) jam_event_post(nullptr, 0, JAM_EVENT_SYSTEM, 1, static_cast<int>(a->exit_timeout));
        ExitRequest(1, 0, nullptr, nullptr);
        return true;
    case 7: return jam_event_post(nullptr, 0, JAM_EVENT_SYSTEM, 4, 0) == -2;
    default: return false;
    }
}

void jam_midlet_exit(std::uint16_t* app) {
    AppRecord* a = g_jam.app;
    if (!a || !app || *app != a->app) return;
    jam_event_cancel(JAM_EVENT_PORT, 2, 0);
    EndVm(JAM_NO_SUITE);
    ChainClear();
    SimClassPathSourceDestroy(&a->source);
    jam_mem_free(a);
    g_jam.app = nullptr;
    *app = 0;
    if (--g_jam.records == 0) JamEnd();
}

bool jam_run_vm_slice() {
    if (g_rms.before_slice) g_rms.before_slice();
    if (!g_jam.initialised || !g_jam.app) return false;
    const int code = kvm_port_run();
    if (code == KVM_PORT_YIELD) return true;
    if (code == KVM_PORT_NOT_STARTED) return false;
    VmStopped(code, kvm_port_text(), nullptr);
    return false;
}

int jam_java_timer_expired(std::uintptr_t message) {
    if (message < KVM_PORT_FIRST_TIMER_MSG || message >= KVM_PORT_FIRST_TIMER_MSG + KVM_PORT_TIMER_SLOTS) return 0;
    const int slot = static_cast<int>(message - KVM_PORT_FIRST_TIMER_MSG);
    if (slot == KVM_PORT_WAKEUP_SLOT) {
        kvm_port_wakeup_expired();
        return 1;
    }
    if (!(g_jam.used & (1u << slot))) return 1;
    g_jam.used &= ~(1u << slot);
    const Slot s = g_jam.slots[slot];
    if (!s.callback) {
        if (kvm_port_started()) kvm::vm_event_queue_put(s.type, s.subtype, s.value);
        return 1;
    }
    struct Args {
        Slot s;
    } args{s};
    const int code = kvm_port_guard([](void* c) {
        const Slot& x = static_cast<Args*>(c)->s;
        x.callback(x.type, x.subtype, x.value);
    }, &args);
    if (code) VmStopped(code, kvm_port_text(), nullptr);
    return 1;
}

void jam_event_setup() {}

// ---- Services ----

int jam_event_post(void (*callback)(int, int, int), std::uint32_t delay, int type, int subtype, int value) {
    if (delay == 0) return kvm_port_started() && kvm::vm_event_queue_put(type, subtype, value) ? -2 : -1;
    for (int slot = 0; slot < JAM_TIMER_SLOTS; ++slot) {
        if (g_jam.used & (1u << slot)) continue;
        g_jam.used |= 1u << slot;
        g_jam.slots[slot] = Slot{callback, type, subtype, value};
        kvm_port_timer_start(slot, delay);
        return slot;
    }
    return -1;
}

bool jam_event_cancel(int type, int subtype, int value) {
    bool freed = false;
    for (int slot = 0; slot < JAM_TIMER_SLOTS; ++slot) {
        const Slot& s = g_jam.slots[slot];
        if ((g_jam.used & (1u << slot)) && s.type == type && s.subtype == subtype && s.value == value) {
            SlotFree(slot);
            freed = true;
        }
    }
    if (kvm_port_started()) kvm::vm_event_queue_remove(type, subtype, value);
    return freed;
}

int jam_ui_notify(int type, void* record) {
    if (!g_jam.app) {
        if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) jam_exit_record_free(static_cast<JamExitRecord*>(record));
        else os_block_dealloc(record);
        return 0;
    }
    if (type == JAM_NOTIFY_REPAINT) {
        Trace("Repaint event\n");
        const auto* r = static_cast<const JamUiRecord*>(record);
        const int done = r ? java_display_repaint(g_jam.app->display, r->length, r->word[0] >> 16, r->word[0] & 0xFFFF,
                                                  r->word[1] >> 16, r->word[1] & 0xFFFF)
                           : java_display_repaint(g_jam.app->display, 0, 0, 0, 0, 0);
        os_block_dealloc(record);
        return done;
    }
    if (type == JAM_NOTIFY_EXIT_BEGIN) {
        auto* r = static_cast<JamExitRecord*>(record);
        ExitRequest(r ? r->reason : 1, r ? r->value : 0, r ? r->text1 : nullptr, r ? r->text2 : nullptr);
        jam_exit_record_free(r);
        return 1;
    }
    return Notify(type, record) ? 1 : 0;
}

bool jam_midlet_info_get(int selector, void* out) {
    AppRecord* a = g_jam.app;
    if (!a || !out) return false;
    switch (selector) {
    case 0: return java_display_info_get(a->display, static_cast<JavaDisplayInfo*>(out));
    case 1: {
        std::uint32_t keys = 0;
        const bool ok = java_display_soft_keys_get(a->display, &keys);
        *static_cast<std::uint32_t*>(out) = keys;
        return ok;
    }
    case 2: *static_cast<std::uint32_t*>(out) = a->exit_timeout; return true;
    case 3: *static_cast<std::uint32_t*>(out) = a->source->ops->GetFolder(a->source); return true;
    case 4: *static_cast<std::uint32_t*>(out) = a->source->ops->FindFile(a->source, SIM_CLASS_PATH_FIND_DESCRIPTOR); return true;
    case 5: *static_cast<const char**>(out) = a->attr_text; return true;
    default: return false;
    }
}

void jam_flag_set(int bit, bool on) {
    if (!g_jam.app || bit < 0 || bit > 1) return;
    if (on) g_jam.app->flags |= static_cast<std::uint8_t>(1u << bit);
    else g_jam.app->flags &= static_cast<std::uint8_t>(~(1u << bit));
}

const char* jam_flag_get(int bit) {
    return g_jam.app && bit >= 0 && bit <= 1 && (g_jam.app->flags & (1u << bit)) ? "yes" : nullptr;
}

bool jam_initialised() { return g_jam.initialised; }

void jam_rms_hooks_set(const JamRmsHooks& hooks) { g_rms = hooks; }

std::uint8_t jam_current_midlet_state_get() { return g_jam.app ? static_cast<std::uint8_t>(g_jam.app->app) : 255; }

const char* jam_attribute_text() { return g_jam.app ? g_jam.app->attr_text : nullptr; }

void jam_uncaught_exit(const char* class_name, const char* message) {
    AppRecord* a = g_jam.app;
    if (!a || g_jam.texts_taken) return;
    g_jam.texts_taken = true;
    if (!a->exiting) jam_event_post(nullptr, 0, JAM_EVENT_SYSTEM, 1, static_cast<int>(a->exit_timeout));
    ExitRequest(2, 0, Readable(class_name).c_str(), FullText(class_name, message).c_str());
}

void jam_vm_stopped(int code, const char* text, const char* extra) { VmStopped(code, text, extra); }

void jam_readable_name(const char* class_name, char* out, std::size_t size) {
    std::snprintf(out, size, "%s", Readable(class_name).c_str());
}
