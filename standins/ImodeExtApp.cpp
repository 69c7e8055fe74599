#include "ImodeExtApp.h"

#include <mutex>

#include "cm_commgr.h"
#include "rz_hed_mailto.h"
#include "rzx_mem_ujx.h"
#include "ucs2.h"

namespace {

struct ImodeExtApp {
    ConnLayer base;
};
ImodeExtApp g_app;
std::mutex g_lock;
std::vector<ImodeExtRequest> g_requests;

std::string Utf8(OocWord word) {
    const ucs2_char* units = reinterpret_cast<const ucs2_char*>(word);
    if (!units) return {};
    std::uint8_t bytes[1024];
    const std::uint16_t n = ucs2_to_utf8(units, 0, bytes, sizeof bytes);
    return n >= UTF_ERR_TRUNCATED ? std::string() : std::string(reinterpret_cast<const char*>(bytes), n);
}

void Keep(ImodeExtRequest request) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_requests.push_back(std::move(request));
}

OocWord Call(void*, std::uint16_t id, OocWord number, OocWord, OocWord) {
    Keep({id, Utf8(number), {}, {}});
    RZ_Mem_Free(reinterpret_cast<void*>(number));
    return 1;
}

OocWord AddPhonebook(void*, std::uint16_t id, OocWord name, OocWord number, OocWord extra) {
    Keep({id, Utf8(number), Utf8(name), Utf8(extra)});
    RZ_Mem_Free(reinterpret_cast<void*>(number));
    return 1;
}

// A mailto record's fields are kept and the record freed: the message
// editor is not built.
OocWord Mailto(void*, std::uint16_t id, OocWord word, OocWord, OocWord) {
    auto* record = reinterpret_cast<RZ_HED_MailtoRecord_t*>(word);
    ImodeExtRequest request{id, {}, {}, {}};
    if (record) {
        request.to = Utf8(ooc_ptr(record->to));
        request.cc = Utf8(ooc_ptr(record->cc));
        request.body = Utf8(ooc_ptr(record->body));
        request.other = Utf8(ooc_ptr(record->otherParameter));
    }
    Keep(std::move(request));
    RZ_HED_Mailto_DeleteRecord(record);
    return 1;
}

const OocEvent kEvents[] = {{IMODE_EXT_ADD_PHONEBOOK, AddPhonebook},
                            {IMODE_EXT_MAILTO, Mailto},
                            {IMODE_EXT_CALL, Call},
                            {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 3, sizeof(ImodeExtApp), "ImodeExtApp"};

}  // namespace

void ImodeExtApp_Create(std::uint16_t object) {
    ooc_new(&kClass, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
}

std::vector<ImodeExtRequest> ImodeExtApp_Requests() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_requests;
}

void ImodeExtApp_ClearRequests() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_requests.clear();
}
