// The natives of a MIDlet's HTTP connection over the phone's own HTTP stack:
// the wap Protocol (one of 8 connection slots per connection object, the
// load and the received body), the http Protocol (method, properties, the
// response's code, message and headers, the counters) and
// NetworkConnectionBase.
//
// All of them drive one Java loader delegate through a small client layer
// of synchronous events. A native that finds no answer yet leaves its
// provisional result, and its thread waits until the delegate has the
// response or an error (java_conn_wake); the Java half then calls again.
#include "conn_natives.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "SimStatusCounters.h"
#include "http_mem.h"
#include "jam.h"
#include "java_loader_deleg.h"
#include "java_api_ops.h"
#include "kvm_port.h"
#include "native_fields.h"
#include "ooc.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;
using kvm::Ref;

constexpr int kSlots = 8;
constexpr std::size_t kNameLimit = 39;    // characters of a request property's name
constexpr std::size_t kValueLimit = 512;  // characters of its value
constexpr std::int32_t kReadAgain = -2;
constexpr int kStateExitBegun = 4;
constexpr int kStateNoSuite = 0;
constexpr const char* kIoException = "java/io/IOException";
constexpr const char* kBoundsException = "java/lang/IndexOutOfBoundsException";
// The blocks of the header reads: a name of up to kHeaderLimit characters,
// its terminator and room for a UCS-2 copy; a value and its terminator.
constexpr std::uint32_t kNameBlock = 515;
constexpr std::uint32_t kValueBlock = 256;
constexpr std::uint32_t kHeaderLimit = 255;

// A slot names its connection object without keeping it: a connection the
// MIDlet drops without close() gives its slot back when the collector finds
// it dead (Collected), as close() would.
struct Slot {
    Ref object = 0;  // the connection, while the slot is used (no root)
    std::int32_t size = 0;
    std::int32_t position = 0;
    std::uint8_t* data = nullptr;  // the loader's allocator
};

struct Client {
    void* delegate = nullptr;
    bool slots_initialised = false;
    bool reopen = false;
    bool error_pending = false;
    bool connection_open = false;
    // open0 found the loader of an earlier connection still ending: the
    // thread waits, and the new loader is made once that one has gone.
    bool create_pending = false;
    int current = -1;
    Slot slots[kSlots];
    JavaWaiter waiter;
    std::uint32_t vm = 0;  // the VM the slots and roots belong to
};
Client g_client;

// The String class's fields, per VM.
struct StringFields {
    std::uint32_t vm = 0;
    std::uintptr_t value = 0, offset = 0, count = 0;
};
StringFields g_string;

// The shared empty text of the header reads.
char g_empty_text[1] = {0};

// ---- The client layer over the delegate ----

void LoaderGone();
void java_loader_close();

// 1 with a loader; 2 while the loader of an earlier connection is still
// ending (the caller waits for it); 0 when none can be made.
int java_loader_open(bool reopen) {
    java_loader_java_hooks_set({java_conn_wake, java_conn_error_set, LoaderGone});
    if (!g_client.delegate) {
        if (java_loader_delegate_exists()) return 2;
        g_client.delegate = java_loader_delegate_Create(nullptr);
    }
    if (!g_client.delegate) return 0;
    if (!ooc_send1(g_client.delegate, JAVA_LOADER_INIT, reopen ? 1 : 0)) {
        java_loader_close();
        return 0;
    }
    return 1;
}

// The loader of an earlier connection has gone: a waiting open0 gets its
// loader now (none: the connection's first response query fails).
void LoaderGone() {
    if (!g_client.create_pending) return;
    g_client.create_pending = false;
    if (java_loader_open(true) != 1) g_client.error_pending = true;
    java_conn_wake();
}

int java_loader_load(std::uint16_t* url) {
    if (!g_client.delegate || !url || !url[0]) {
        HTTP_Mem_Free(&url);
        return 0;
    }
    return static_cast<int>(ooc_send1(g_client.delegate, JAVA_LOADER_OPEN, ooc_ptr(url)));
}

void java_loader_close() {
    void* d = g_client.delegate;
    g_client.delegate = nullptr;
    if (d) ooc_send0(d, JAVA_LOADER_CLOSE);
}

void java_loader_set_method(const char* text) {
    if (g_client.delegate) ooc_send1(g_client.delegate, JAVA_LOADER_SET_METHOD, ooc_ptr(text));
}

void java_loader_write(const std::uint8_t* data, std::uint32_t length) {
    if (g_client.delegate) ooc_send2(g_client.delegate, JAVA_LOADER_WRITE, ooc_ptr(data), length);
}

void java_loader_take_body(std::uint8_t** data, std::uint32_t* size) {
    *data = nullptr;
    *size = 0;
    if (g_client.delegate) ooc_send2(g_client.delegate, JAVA_LOADER_TAKE_BODY, ooc_ptr(data), ooc_ptr(size));
}

void java_loader_set_property(const char* name, const char* value) {
    if (g_client.delegate) ooc_send2(g_client.delegate, JAVA_LOADER_ADD_HEADER, ooc_ptr(name), ooc_ptr(value));
}

std::int32_t java_loader_response_code() {
    return g_client.delegate ? static_cast<std::int32_t>(ooc_send0(g_client.delegate, JAVA_LOADER_GET_STATUS)) : 0;
}

const char* java_loader_response_message() {
    return g_client.delegate ? ooc_as<const char>(ooc_send0(g_client.delegate, JAVA_LOADER_GET_STATUS_TEXT)) : nullptr;
}

// "name: value" in a new block, the shared empty text for an empty name, or
// null when none was given.
char* HeaderText(std::uint16_t event) {
    if (!g_client.delegate) return nullptr;
    char name[kNameBlock] = {};
    char value[kValueBlock] = {};
    if (!ooc_send(g_client.delegate, event, ooc_ptr(name), ooc_ptr(value), kHeaderLimit)) return nullptr;
    name[kHeaderLimit] = 0;
    value[kHeaderLimit] = 0;
    if (!name[0]) return g_empty_text;
    const std::size_t n = std::strlen(name), v = std::strlen(value);
    auto* t = static_cast<char*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(n + 2 + v + 1)));
    if (!t) return nullptr;
    std::memcpy(t, name, n);
    t[n] = ':';
    t[n + 1] = ' ';
    std::memcpy(t + n + 2, value, v);
    t[n + 2 + v] = 0;
    return t;
}

char* java_loader_first_header() { return HeaderText(JAVA_LOADER_FIRST_HEADER); }
char* java_loader_next_header() { return HeaderText(JAVA_LOADER_NEXT_HEADER); }

void TextFree(char* t) {
    if (t && t != g_empty_text) HTTP_Mem_Free(&t);
}

// ---- Slots ----

// The slots and roots of an earlier VM are forgotten without touching it.
void FollowVm() {
    const std::uint32_t vm = kvm::vm_serial();
    if (g_client.vm == vm) return;
    for (Slot& s : g_client.slots) {
        HTTP_Mem_Free(&s.data);
        s = Slot{};
    }
    g_client.slots_initialised = false;
    g_client.reopen = false;
    g_client.connection_open = false;
    g_client.error_pending = false;
    g_client.create_pending = false;
    g_client.current = -1;
    g_client.vm = vm;
}

void SlotRelease(Slot& s) {
    HTTP_Mem_Free(&s.data);
    s = Slot{};
}

int SlotOf(Ref object) {
    if (!object) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (g_client.slots[i].object == object) return i;
    return -1;
}

void Collected(Ref* object) {
    if (g_client.vm != kvm::vm_serial() || !object) return;
    const int i = SlotOf(*object);
    if (i >= 0) SlotRelease(g_client.slots[i]);
}

void ReleaseAll() {
    for (Slot& s : g_client.slots) SlotRelease(s);
    g_client.current = -1;
}

// The thread waits for the delegate; the native's result stays provisional.
void Wait() { java_waiter_suspend(g_client.waiter); }

bool AppStateHandler(void*, std::uint32_t, void* sender, std::uint8_t*, std::uint16_t) {
    java_conn_app_state_handler(static_cast<int>(reinterpret_cast<std::uintptr_t>(sender)));
    return true;
}

// ---- Strings ----

bool BindString() {
    if (g_string.vm == kvm::vm_serial() && g_string.vm != 0) return true;
    kvm::ClassInfo* c = kvm::vm_class_get("java/lang/String");
    StringFields f;
    if (!eldric_api::field_offset(c, "value", "[C", f.value) || !eldric_api::field_offset(c, "offset", "I", f.offset) ||
        !eldric_api::field_offset(c, "count", "I", f.count))
        return false;
    f.vm = kvm::vm_serial();
    g_string = f;
    return true;
}

// The String's characters and a terminator in a new block of the loader's
// allocator; null for a damaged string or without memory.
std::uint16_t* Ucs2Copy(Ref s) {
    if (!s || !BindString()) return nullptr;
    Ref value;
    std::memcpy(&value, kvm::vm_object_address(s) + g_string.value, 4);
    const std::int32_t offset = eldric_api::field_int(s, g_string.offset);
    const std::int32_t count = eldric_api::field_int(s, g_string.count);
    if (!value || offset < 0 || count < 0 ||
        static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > kvm::vm_array_length(value))
        return nullptr;
    auto* out = static_cast<std::uint16_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(2 * (count + 1))));
    if (!out) return nullptr;
    if (count) std::memcpy(out, kvm::vm_array_elements(value) + 2 * offset, 2 * static_cast<std::size_t>(count));
    out[count] = 0;
    return out;
}

// UTF-8 text cut to `limit` characters (never inside one).
std::string CutUtf8(const char* text, std::size_t limit) {
    std::string out;
    std::size_t chars = 0;
    for (const char* p = text; *p; ++p) {
        const bool lead = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        if (lead && chars++ == limit) break;
        out.push_back(*p);
    }
    return out;
}

// A Java string of 8-bit (ISO-8859-1) text.
Ref NewLatin1String(const char* text) {
    std::string utf8;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | c >> 6));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return kvm::vm_string_new(utf8.data(), utf8.size());
}

Ref EmptyString() { return kvm::vm_string_new("", 0); }

bool BoundsBad(Ref buffer, std::int32_t off, std::int32_t len) {
    const auto length = static_cast<std::int64_t>(kvm::vm_array_length(buffer));
    return off < 0 || len < 0 || off > length || static_cast<std::int64_t>(off) + len > length;
}

// ---- wap Protocol ----

void Open0(NativeCall& call) {
    FollowVm();
    Ref self = call.ref_arg(0);
    kvm::vm_cleanup_register(&self, Collected);
    if (!g_client.reopen) {
        int state = kStateNoSuite;
        java_api_wait_state(AppStateHandler, nullptr, &state);
        if (state == kStateExitBegun || state == kStateNoSuite) return;
        for (Slot& s : g_client.slots) SlotRelease(s);
        g_client.slots_initialised = true;
    }
    int free = -1;
    for (int i = 0; i < kSlots && free < 0; ++i)
        if (!g_client.slots[i].object) free = i;
    if (free < 0) return call.raise(kIoException);
    Slot& s = g_client.slots[free];
    s = Slot{};
    s.object = self;
    g_client.current = free;
    const int opened = java_loader_open(g_client.reopen);
    if (opened == 0) {
        SlotRelease(s);
        g_client.current = -1;
        return call.raise(kIoException);
    }
    g_client.reopen = true;
    if (opened == 2) {
        g_client.create_pending = true;
        Wait();
    }
}

void Connect0(NativeCall& call) {
    FollowVm();
    std::uint16_t* url = Ucs2Copy(call.ref_arg(1));
    if (!url) return call.raise(kIoException);
    // The body of this load goes to this connection's slot.
    const int slot = SlotOf(call.ref_arg(0));
    if (slot >= 0) g_client.current = slot;
    g_client.error_pending = false;
    g_client.connection_open = true;
    if (java_loader_load(url) == 0) {
        g_client.connection_open = false;
        call.raise(kIoException);
    }
}

void Write0(NativeCall& call) {
    const Ref buffer = call.ref_arg(1);
    const std::int32_t off = call.int_arg(2), len = call.int_arg(3);
    call.return_int(len);
    if (!buffer) return call.raise("java/lang/NullPointerException");
    if (BoundsBad(buffer, off, len)) return call.raise(kBoundsException);
    if (len > 0) java_loader_write(kvm::vm_array_elements(buffer) + off, static_cast<std::uint32_t>(len));
}

void Read0(NativeCall& call) {
    FollowVm();
    const Ref buffer = call.ref_arg(1);
    const std::int32_t off = call.int_arg(2), len = call.int_arg(3);
    const int i = SlotOf(call.ref_arg(0));
    if (i < 0) return call.return_int(-1);
    Slot& s = g_client.slots[i];
    if (s.size == 0) {
        SlotRelease(s);
        // Read before the response: the thread waits for it. With the
        // response there already nothing would wake it: the end at once.
        if (java_loader_response_code() != 0 || !g_client.connection_open) return call.return_int(-1);
        call.return_int(kReadAgain);
        return Wait();
    }
    std::int32_t result;
    if (buffer) {
        if (BoundsBad(buffer, off, len)) {
            call.return_int(0);
            return call.raise(kBoundsException);
        }
        const std::int32_t n = std::min(len, s.size - s.position);
        if (n > 0) std::memcpy(kvm::vm_array_elements(buffer) + off, s.data + s.position, static_cast<std::size_t>(n));
        s.position += n;
        result = n;
    } else {
        result = s.data[s.position++];
    }
    if (s.position >= s.size) SlotRelease(s);
    call.return_int(result);
}

void Close0(NativeCall& call) {
    FollowVm();
    const int i = SlotOf(call.ref_arg(0));
    if (i >= 0) SlotRelease(g_client.slots[i]);
}

// ---- http Protocol ----

void SetRequestMethod0(NativeCall& call) {
    const Ref method = call.ref_arg(1);
    if (!method) return call.raise("java/lang/NullPointerException");
    java_loader_set_method(kvm::vm_string_contents_get(method));
}

void SetRequestProperty0(NativeCall& call) {
    const Ref name = call.ref_arg(1), value = call.ref_arg(2);
    if (!name || !value) return call.raise("java/lang/NullPointerException");
    // The VM's text buffer is shared: the name is copied before the value is read.
    const std::string n = CutUtf8(kvm::vm_string_contents_get(name), kNameLimit);
    const std::string v = CutUtf8(kvm::vm_string_contents_get(value), kValueLimit);
    java_loader_set_property(n.c_str(), v.c_str());
}

bool ErrorPending(NativeCall& call) {
    if (!g_client.error_pending) return false;
    g_client.error_pending = false;
    call.raise(kIoException);
    return true;
}

void GetResponseCode0(NativeCall& call) {
    const std::int32_t r = java_loader_response_code();
    call.return_int(r);
    if (ErrorPending(call)) return;
    if (r == 0) {
        // Nothing can come without a delegate or a load.
        if (!g_client.delegate || !g_client.connection_open) return call.raise(kIoException);
        Wait();
    }
}

void GetResponseMessage0(NativeCall& call) {
    const char* text = java_loader_response_message();
    const Ref s = text ? NewLatin1String(text) : EmptyString();
    call.return_ref(s);
    if (ErrorPending(call)) return;
    if (!text) {
        if (!g_client.delegate || !g_client.connection_open) return call.raise(kIoException);
        Wait();
    }
}

void GetFirstHeaderEntry0(NativeCall& call) {
    FollowVm();
    char* t = java_loader_first_header();
    if (!t && java_loader_response_code() == 0 && g_client.delegate && g_client.connection_open) {
        call.return_ref(EmptyString());
        return Wait();
    }
    // The response is here (a header read that failed ends the headers):
    // the body goes to the current slot.
    if (g_client.current >= 0) {
        Slot& s = g_client.slots[g_client.current];
        if (s.object) {
            HTTP_Mem_Free(&s.data);
            std::uint8_t* data = nullptr;
            std::uint32_t size = 0;
            java_loader_take_body(&data, &size);
            s.data = data;
            s.size = static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFF));
            s.position = 0;
            if (s.size == 0) SlotRelease(s);
        }
    }
    call.return_ref(t ? NewLatin1String(t) : EmptyString());
    TextFree(t);
}

void GetNextHeaderEntry0(NativeCall& call) {
    char* t = java_loader_next_header();
    call.return_ref(t ? NewLatin1String(t) : EmptyString());
    TextFree(t);
}

void LoaderStop0(NativeCall&) {
    java_loader_close();
    g_client.connection_open = false;
}

void AddRequest0(NativeCall&) { SimJavaHttpRequestCount(1); }
void AddResponse0(NativeCall&) { SimJavaHttpResponseCount(1); }

void InitializeInternal(NativeCall&) {}

const kvm::NativeMethod kWapMethods[] = {
    {"open0", "(Ljava/lang/String;IZ)V", Open0},
    {"connect0", "(Ljava/lang/String;)V", Connect0},
    {"write0", "([BII)I", Write0},
    {"read0", "([BII)I", Read0},
    {"close0", "()V", Close0},
};
const kvm::NativeTable kWapTable = {"com/velto/mid/impl/ujx/io/protocol/internal/wap/Protocol", kWapMethods,
                                    sizeof kWapMethods / sizeof kWapMethods[0]};

const kvm::NativeMethod kHttpMethods[] = {
    {"setRequestMethod0", "(Ljava/lang/String;)V", SetRequestMethod0},
    {"setRequestProperty0", "(Ljava/lang/String;Ljava/lang/String;)V", SetRequestProperty0},
    {"getResponseCode0", "()I", GetResponseCode0},
    {"getResponseMessage0", "()Ljava/lang/String;", GetResponseMessage0},
    {"getFirstHeaderEntry0", "()Ljava/lang/String;", GetFirstHeaderEntry0},
    {"getNextHeaderEntry0", "()Ljava/lang/String;", GetNextHeaderEntry0},
    {"loaderstop0", "()V", LoaderStop0},
    {"AddRequest0", "()V", AddRequest0},
    {"AddResponse0", "()V", AddResponse0},
};
const kvm::NativeTable kHttpTable = {"com/sun/midp/io/j2me/http/Protocol", kHttpMethods,
                                     sizeof kHttpMethods / sizeof kHttpMethods[0]};

const kvm::NativeMethod kNetworkMethods[] = {
    {"initializeInternal", "()V", InitializeInternal},
};
const kvm::NativeTable kNetworkTable = {"com/sun/cldc/io/NetworkConnectionBase", kNetworkMethods, 1};

}  // namespace

void conn_natives_add(Tables& tables) {
    tables.push_back(&kWapTable);
    tables.push_back(&kHttpTable);
    tables.push_back(&kNetworkTable);
}

}  // namespace eldric_ui

using eldric_ui::g_client;

void java_conn_wake() {
    // A VM error while waking ends the suite as the application manager
    // ends it for any other, not the delegate that called.
    const int code = kvm_port_guard(
        [](void*) {
            if (eldric_ui::java_waiter_waiting(g_client.waiter)) eldric_ui::java_waiter_resume(g_client.waiter);
        },
        nullptr);
    if (code) jam_vm_stopped(code, kvm_port_text(), nullptr);
}

void java_conn_error_set() { g_client.error_pending = true; }

bool java_conn_open() { return g_client.connection_open; }

void java_conn_app_state_handler(int state) {
    using namespace eldric_ui;
    if (state != kStateExitBegun) return;
    java_loader_close();
    if (g_client.vm == kvm::vm_serial()) ReleaseAll();
    g_client.slots_initialised = false;
    g_client.reopen = false;
    g_client.connection_open = false;
    g_client.create_pending = false;
}
