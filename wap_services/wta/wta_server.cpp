#include "wta_server.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "text.h"
#include "wta_controllers.h"
#include "wtai_library.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kCommonMessage = 0xF0;
constexpr std::uint8_t kCommonNotIdentified = 0x01;
constexpr std::uint8_t kCommonVersionReq = 0x02;
constexpr std::uint8_t kCommonVersionResp = 0x03;
constexpr std::size_t kVersionRespSize = 137;
// 27 characters and the terminator.
constexpr char kBanner[] = "WTA_Manager_Server WTAI 1.9";
static_assert(sizeof kBanner == 28);

WTA_Manager_Server g_server;
bool g_created = false;

WTA_Manager_Server* S(void* o) { return static_cast<WTA_Manager_Server*>(o); }
WTA_Message_Dispatcher* D(void* o) { return static_cast<WTA_Message_Dispatcher*>(o); }

// A sender of this device: a local object or a proxy of device 0.
bool FromHere(void* sender) {
    if (!sender) return false;
    return !CL_IsProxy(sender) || (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

// Two references to the same object: the same pointer, or proxies with the
// same link address.
bool SameObject(void* a, void* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    if (!CL_IsProxy(a) || !CL_IsProxy(b)) return false;
    return ooc_send0(a, CL_ADDRESS) == ooc_send0(b, CL_ADDRESS);
}

void Trace(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    wtai_trace(text);
}

// ---- Common message ----

void SendReply(WTA_Manager_Server* s, void* to, const std::uint8_t* bytes, std::size_t n) {
    if (!to) return;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return;
    std::memcpy(m, bytes, n);
    ConnLayer_SendResponse(to, s, m);
}

void NotIdentified(WTA_Manager_Server* s, void* to, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t answer[8] = {p[0], kCommonMessage, kCommonNotIdentified, p[1], 0,
                                    static_cast<std::uint8_t>(n > 2 ? p[2] : 0), 0, 0};
    SendReply(s, to, answer, sizeof answer);
}

void Common(WTA_Manager_Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t sub = n > 2 ? p[2] : 0;
    if (sub == kCommonNotIdentified) return;
    if (sub == kCommonVersionReq) {
        std::uint8_t answer[kVersionRespSize] = {p[0], kCommonMessage, kCommonVersionResp, 0, 0, 1, 1, 2, 9,
                                                 static_cast<std::uint8_t>(sizeof kBanner)};
        std::memcpy(answer + 10, kBanner, sizeof kBanner);
        SendReply(s, sender, answer, sizeof answer);
        return;
    }
    NotIdentified(s, sender, p, n);
}

// ---- Dispatcher ----

void* Duplicate(void* sender) { return sender ? ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)) : nullptr; }
void Release(void* reference) {
    if (reference) ooc_send0(reference, CL_RELEASE);
}

WTA_Ui_Controller* Ui(WTA_Message_Dispatcher* d) { return static_cast<WTA_Ui_Controller*>(d->uiController); }
WTA_Telephony_Controller* Tel(WTA_Message_Dispatcher* d) {
    return static_cast<WTA_Telephony_Controller*>(d->telController);
}

void ClientSet(WTA_Message_Dispatcher* d, void* client) {
    if (d->uiController) wta_ui_controller_client_set(Ui(d), client);
    if (d->telController) wta_tel_controller_client_set(Tel(d), client);
}

void Register(WTA_Message_Dispatcher* d, void* sender) {
    // The client gets addresses of this device in its requests.
    if (!FromHere(sender)) {
        wtai_trace("UI client of another device refused");
        return;
    }
    void* client = Duplicate(sender);
    if (!client) return;
    if (d->uiClient) {
        ClientSet(d, nullptr);
        Release(d->uiClient);
    }
    d->uiClient = client;
    ClientSet(d, client);
}

void Unregister(WTA_Message_Dispatcher* d, void* sender, std::uint8_t transaction) {
    ClientSet(d, nullptr);
    Release(d->uiClient);
    d->uiClient = nullptr;
    if (!sender) return;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (!m) return;
    m[0] = transaction;
    m[1] = WTA_MSG_UI_UNREGISTER_RESP;
    ConnLayer_SendWithResource(sender, d->server, WTA_SERVER_RESOURCE, m);
}

// A copy of the URI of a URL request, when it is terminated within the
// payload; null otherwise or without memory.
ucs2_char* UriOf(const std::uint8_t* p, std::uint32_t n) {
    for (std::uint32_t at = WTAI_URL_REQ_URI_OFFSET; at + 1 < n; at += 2) {
        ucs2_char c;
        std::memcpy(&c, p + at, sizeof c);
        if (c != 0) continue;
        const std::uint32_t bytes = at - WTAI_URL_REQ_URI_OFFSET;
        auto* uri = static_cast<ucs2_char*>(os_block_alloc(bytes + sizeof(ucs2_char)));
        if (!uri) return nullptr;
        std::memcpy(uri, p + WTAI_URL_REQ_URI_OFFSET, bytes);
        uri[bytes / 2] = 0;
        return uri;
    }
    wtai_trace("URL request not terminated");
    return nullptr;
}

void UrlRequest(WTA_Message_Dispatcher* d, void* sender, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t transaction = p[0];
    ucs2_char* name = nullptr;
    ucs2_char** components = nullptr;
    if (ucs2_char* uri = UriOf(p, n)) {
        components = wtai_uri_parse(uri, &name);
        os_block_dealloc(uri);
    }
    CM_KMFMes_Free(p);
    void* requester = Duplicate(sender);
    if (components && wtai_library_id(components[0]) == WTAI_LIB_PUBLIC && d->library) {
        wta_lib_start_url(d->library, requester, components, name, transaction);
        return;
    }
    wtai_string_list_free(components);
    if (d->refusedRequester || !d->uiController) {
        // One refused request waits for its note at a time: this one is
        // answered at once.
        wta_send_url_response(d->server, requester, WTAI_RESULT_INVALID_URL, name, transaction);
        Release(requester);
        if (name) os_block_dealloc(name);
        return;
    }
    d->refusedRequester = requester;
    d->refusedName = name;
    d->refusedTransaction = transaction;
    WtaUiData note{};
    note.strings[0] = TEXT_ID(WTAI_TEXT_INVALID);
    note.count = 1;
    note.value = 0;
    wta_ui_request(Ui(d), d, WTA_UI_NOTE, &note);
}

void ScriptRequest(WTA_Message_Dispatcher* d, void* sender, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t transaction = p[0];
    std::uint16_t library = 0, function = 0;
    if (n >= WTAI_SCRIPT_REQ_LIST_OFFSET) {
        std::memcpy(&library, p + WTAI_SCRIPT_REQ_LIBRARY_OFFSET, sizeof library);
        std::memcpy(&function, p + WTAI_SCRIPT_REQ_FUNCTION_OFFSET, sizeof function);
    }
    ucs2_char** args = wtai_script_args_read(p, n);
    CM_KMFMes_Free(p);
    void* requester = Duplicate(sender);
    if (args && library == WTAI_LIB_PUBLIC && d->library) {
        wta_lib_start_script(d->library, requester, function, args, transaction);
        return;
    }
    if (!args) wtai_trace("script request malformed");
    wta_send_script_response(d->server, requester, WTAI_RESULT_INVALID_SCRIPT, transaction);
    Release(requester);
    wtai_string_list_free(args);
}

// The UI's answer to the dispatcher's note of a refused URL request.
OocWord NoteDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WTA_Message_Dispatcher* d = D(o);
    if (!d->refusedRequester) return 0;
    wta_send_url_response(d->server, d->refusedRequester, WTAI_RESULT_INVALID_URL, d->refusedName,
                          d->refusedTransaction);
    Release(d->refusedRequester);
    if (d->refusedName) os_block_dealloc(d->refusedName);
    d->refusedRequester = nullptr;
    d->refusedName = nullptr;
    d->refusedTransaction = 0;
    return 0;
}

OocWord DispatcherConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WTA_Message_Dispatcher_Class, o, id, a1, a2, a3);
    WTA_Message_Dispatcher* d = D(o);
    d->server = ooc_as<void>(a2);
    d->uiClient = nullptr;
    d->refusedRequester = nullptr;
    d->refusedName = nullptr;
    d->refusedTransaction = 0;
    d->library = static_cast<WTAI_Public_Library*>(ooc_new(&WTAI_Public_Library_Class, nullptr, ooc_ptr(d), 0));
    d->telController = WTA_Telephony_Controller_new(d, d->server);
    d->uiController = WTA_Ui_Controller_new(d, d->server);
    return ooc_ptr(o);
}

OocWord DispatcherFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WTA_Message_Dispatcher* d = D(o);
    Release(d->uiClient);
    d->uiClient = nullptr;
    Release(d->refusedRequester);
    d->refusedRequester = nullptr;
    if (d->refusedName) os_block_dealloc(d->refusedName);
    d->refusedName = nullptr;
    if (d->telController) ooc_send0(d->telController, OOC_DELETE);
    if (d->uiController) ooc_send0(d->uiController, OOC_DELETE);
    if (d->library) ooc_send0(d->library, OOC_DELETE);
    d->telController = d->uiController = nullptr;
    d->library = nullptr;
    return ooc_send_super(&WTA_Message_Dispatcher_Class, o, id, a1, a2, a3);
}

const OocEvent kDispatcherEvents[] = {
    {OOC_CONSTRUCT, DispatcherConstruct},
    {OOC_FINALIZE, DispatcherFinalise},
    {WTA_EV_UI_DONE, NoteDone},
    {OOC_DEFAULT, wta_null_handler},
    {0, nullptr},
};

// ---- Server ----

const std::uint16_t kIndications[] = {0xFFFF, 0x0153, 0x0159, 0x0103, 0x0109, 0x0104, 0x0154, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

bool Subscribed(std::uint16_t key) {
    for (const std::uint16_t* k = kIndications + 1; *k; ++k) {
        if (*k == key) return true;
    }
    return false;
}

OocWord ServerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WTA_Manager_Server_Class, o, id, a1, a2, a3);
    WTA_Manager_Server* s = S(o);
    s->object = static_cast<std::uint16_t>(a2);
    s->dispatcher = static_cast<WTA_Message_Dispatcher*>(ooc_new(&WTA_Message_Dispatcher_Class, nullptr, ooc_ptr(s), 0));
    CM_ComMgr_Register(s, s->object, WTA_SERVER_RESOURCE);
    CM_ComMgr_SetSubscriptions(s, kSubscriptions);
    return ooc_ptr(o);
}

OocWord ServerFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WTA_Manager_Server* s = S(o);
    if (s->dispatcher) ooc_send0(s->dispatcher, OOC_DELETE);
    s->dispatcher = nullptr;
    return ooc_send_super(&WTA_Manager_Server_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    WTA_Manager_Server* s = S(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) {
        Trace("short message %04X dropped", key);
        CM_KMFMes_Free(p);
        return 0;
    }
    if (key == WTA_KEY_COMMON) {
        Common(s, sender, p, n);
        CM_KMFMes_Free(p);
        return 0;
    }
    if (s->dispatcher && wta_dispatch_message(s->dispatcher, sender, p, key)) return 0;
    if (!Subscribed(key)) NotIdentified(s, sender, p, n);
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kServerEvents[] = {
    {OOC_CONSTRUCT, ServerConstruct},
    {OOC_FINALIZE, ServerFinalise},
    {CL_MESSAGE_IN, MessageIn},
    {OOC_DEFAULT, wta_null_handler},
    {0, nullptr},
};

std::uint8_t* NewResponse(std::uint8_t id, std::uint8_t transaction, std::int16_t result, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return nullptr;
    std::memset(m, 0, n);
    m[0] = transaction;
    m[1] = id;
    std::memcpy(m + WTAI_RESP_RESULT_OFFSET, &result, sizeof result);
    return m;
}

}  // namespace

const OocClass WTA_Manager_Server_Class = {&WTA_Manager_Server_Class, &ConnLayer_Class, kServerEvents,
                                           sizeof kServerEvents / sizeof kServerEvents[0] - 1,
                                           sizeof(WTA_Manager_Server), "WTA_Manager_Server"};
const OocClass WTA_Message_Dispatcher_Class = {&WTA_Message_Dispatcher_Class, &Object_Class, kDispatcherEvents,
                                               sizeof kDispatcherEvents / sizeof kDispatcherEvents[0] - 1,
                                               sizeof(WTA_Message_Dispatcher), "WTA_Message_Dispatcher"};

void WTA_Manager_Server_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_server)) return;
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&WTA_Manager_Server_Class, &g_server, object, 0);
    CM_ComMgr_SetReady(&g_server);
    g_created = true;
}

WTA_Manager_Server* WTA_Manager_Server_get() { return g_created ? &g_server : nullptr; }
WTA_Message_Dispatcher* wta_server_dispatcher() { return g_created ? g_server.dispatcher : nullptr; }

int wta_dispatch_message(WTA_Message_Dispatcher* d, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (!d || !p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    switch (key) {
        case WTA_KEY_UI_REGISTER_REQ:
            Register(d, sender);
            CM_KMFMes_Free(p);
            return 1;
        case WTA_KEY_UI_UNREGISTER_REQ:
            Unregister(d, sender, n > 0 ? p[0] : 0);
            CM_KMFMes_Free(p);
            return 1;
        case WTA_KEY_WTAI_URL_REQ:
            UrlRequest(d, sender, p, n);
            return 1;
        case WTA_KEY_WTAI_SCRIPT_REQ:
            ScriptRequest(d, sender, p, n);
            return 1;
        default:
            break;
    }
    if (d->uiClient && SameObject(sender, d->uiClient)) {
        return d->uiController ? wta_ui_controller_message(Ui(d), sender, p, key) : 0;
    }
    return d->telController ? wta_tel_controller_message(Tel(d), sender, p, key) : 0;
}

void wta_send_url_response(void* server, void* requester, std::int16_t result, const ucs2_char* name,
                           std::uint8_t transaction) {
    if (!server || !requester) return;
    const std::uint32_t length = name ? ucs2_strlen(name) : 0;
    std::uint8_t* m = NewResponse(WTA_MSG_WTAI_URL_RESP, transaction, result, 2 * length + 6);
    if (!m) return;
    if (length) std::memcpy(m + WTAI_URL_RESP_NAME_OFFSET, name, length * sizeof(ucs2_char));
    ConnLayer_SendResponse(requester, server, m);
}

void wta_send_script_response(void* server, void* requester, std::int16_t result, std::uint8_t transaction) {
    if (!server || !requester) return;
    std::uint8_t* m = NewResponse(WTA_MSG_WTAI_SCRIPT_RESP, transaction, result, 4);
    if (!m) return;
    ConnLayer_SendResponse(requester, server, m);
}

// ---- URI parsing ----

namespace {

constexpr ucs2_char kSeparators[] = {'/', ';', '!', 0};
constexpr char kPrefix[] = "wtai://";
constexpr std::uint32_t kPrefixLength = 7;

bool HasPrefix(const ucs2_char* uri) {
    for (std::uint32_t i = 0; i < kPrefixLength; ++i) {
        ucs2_char c = uri[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<ucs2_char>(c - 'A' + 'a');
        if (c != static_cast<ucs2_char>(kPrefix[i])) return false;
    }
    return true;
}

// The components after the prefix ("!" and the variable not counted); -1
// when the separators are out of order.
int CountComponents(const ucs2_char* rest) {
    int count = 0;
    ucs2_char last = 0;
    for (const ucs2_char* at = wta_ucs2_strpbrk(rest, kSeparators); at;
         at = wta_ucs2_strpbrk(at + 1, kSeparators)) {
        // "/" only first, between library and function.
        if (last == 0 ? *at != '/' : *at == '/') return -1;
        ++count;
        // Nothing but the variable's name after "!".
        if (*at == '!') return wta_ucs2_strpbrk(at + 1, kSeparators) ? -1 : count;
        last = *at;
    }
    return count + 1;
}

// An unescaped copy of n characters: "%" and two hex digits give their
// character, except in the last two characters, which are copied as they are.
ucs2_char* Unescape(const ucs2_char* s, std::uint32_t n) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::uint32_t o = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (s[i] == '%' && i + 2 < n) {
            const int v = wta_url_unescape_char(s[i + 1], s[i + 2]);
            if (v >= 0) {
                out[o++] = static_cast<ucs2_char>(v);
                i += 2;
                continue;
            }
        }
        out[o++] = s[i];
    }
    out[o] = 0;
    return out;
}

}  // namespace

ucs2_char** wtai_uri_parse(const ucs2_char* uri, ucs2_char** name) {
    if (name) *name = nullptr;
    if (!uri || ucs2_strlen(uri) < kPrefixLength || !HasPrefix(uri)) return nullptr;
    const ucs2_char* rest = uri + kPrefixLength;
    const int count = CountComponents(rest);
    if (count < 1) return nullptr;
    auto** list = static_cast<ucs2_char**>(os_block_alloc((count + 1) * sizeof(ucs2_char*)));
    if (!list) return nullptr;
    std::memset(list, 0, (count + 1) * sizeof(ucs2_char*));
    const ucs2_char* at = rest;
    bool bang = false;
    for (int i = 0; i < count; ++i) {
        const ucs2_char* end = wta_ucs2_strpbrk(at, kSeparators);
        const std::uint32_t n = end ? static_cast<std::uint32_t>(end - at) : ucs2_strlen(at);
        list[i] = Unescape(at, n);
        if (!list[i]) {
            wtai_string_list_free(list);
            return nullptr;
        }
        if (!end) {
            at = nullptr;
            break;
        }
        bang = *end == '!';
        at = end + 1;
        if (bang) break;
    }
    if (bang && at) {
        ucs2_char* variable = Unescape(at, ucs2_strlen(at));
        if (!variable) {
            wtai_string_list_free(list);
            return nullptr;
        }
        if (name) *name = variable;
        else os_block_dealloc(variable);
    }
    return list;
}

std::uint16_t wtai_library_id(const ucs2_char* component) {
    static const ucs2_char kWp[] = {'w', 'p', 0};
    return component && ucs2_stricmp(component, kWp) == 0 ? WTAI_LIB_PUBLIC : 0;
}

ucs2_char** wtai_script_args_read(const std::uint8_t* p, std::size_t n) {
    if (!p || n < WTAI_SCRIPT_REQ_LIST_OFFSET + 2) return nullptr;
    const std::uint8_t* list = p + WTAI_SCRIPT_REQ_LIST_OFFSET;
    const std::size_t length = n - WTAI_SCRIPT_REQ_LIST_OFFSET;
    const int count = ucs2_list_count(list, length);
    // Each string takes at least its terminator.
    if (count < 0 || static_cast<std::size_t>(count) > (length - 2) / 2) return nullptr;
    auto** args = static_cast<ucs2_char**>(os_block_alloc((count + 1) * sizeof(ucs2_char*)));
    if (!args) return nullptr;
    if (ucs2_list_unpack(list, length, args, static_cast<unsigned>(count)) < 0) {
        os_block_dealloc(args);
        return nullptr;
    }
    return args;
}
