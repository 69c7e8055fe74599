/*
 * Stands in for a loader delegate and turns each message it gets into an entry of one shared list.
 * UseRecorder empties that list and sets the factory, so delegates created from then on are
 * recorders; the handlers in kEvents then add their entries in the order the messages arrive.
 * Nothing is answered to the client. A live count, raised on creation and lowered on delete, shows
 * whether the application deleted what it created.
 */
#include "loader_recorder.h"

#include <cstring>

#include "http_header_fields.h"
#include "http_list.h"
#include "os_mem.h"

namespace cod_test {

namespace {

struct RecorderDelegate {
    const OocClass* cls;
    void* client;
};

unsigned g_live = 0;

// Joins the lines with "|" and leaves the list as it was; a null list and an empty one both give
// an empty string.
std::string Lines(HTTP_List* headers) {
    std::string out;
    for (HTTP_ListNode* n = headers ? HTTP_List_Head(headers) : nullptr; n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        if (!out.empty()) out += "|";
        out.append(reinterpret_cast<const char*>(line->data), line->length);
    }
    return out;
}

void Record(void* delegate, const char* what) {
    LoaderCall c;
    c.what = what;
    c.delegate = delegate;
    Calls().push_back(c);
}

// The load record's URL, header list and body are taken over (and freed
// once noted); the client's fields are cleared.
OocWord Load(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* r = ooc_as<HTTP_Delegate_LoadRecord>(a1);
    if (!r) return 0;
    LoaderCall c;
    // Any method other than 0 is noted as "post"; the number itself is kept in `method`.
    c.what = r->method == 0 ? "get" : "post";
    c.delegate = o;
    c.method = static_cast<std::uint8_t>(r->method);
    c.reference = a2;
    c.loadType = r->loadType;
    c.url = r->url ? r->url : "";
    c.headers = Lines(r->headers);
    if (r->body) c.body.assign(reinterpret_cast<const char*>(r->body), r->bodyLength);
    Calls().push_back(c);
    HTTP_Mem_Free(&r->url);
    HTTP_Headers_Delete(r->headers);
    // HTTP_Headers_Delete gets the pointer by value and cannot clear it, so it is cleared here to
    // keep the client from using the freed list.
    r->headers = nullptr;
    HTTP_Mem_Free(&r->body);
    r->bodyLength = 0;
    return 0;
}
OocWord CancelAll(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Record(o, "cancel-all");
    return 0;
}
OocWord Shutdown(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Record(o, "shutdown");
    return 0;
}
OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Noted before the block is freed. The pointer kept in the entry only identifies the delegate
    // afterwards and must not be followed.
    Record(o, "delete");
    os_block_dealloc(o);
    --g_live;
    return 0;
}

const OocEvent kEvents[] = {{PM_HTTPDELEGATE_LOAD, Load},
                            {PM_HTTPDELEGATE_CANCELALL, CancelAll},
                            {PM_HTTPDELEGATE_SHUTDOWN, Shutdown},
                            {OOC_DELETE, Delete},
                            {0, nullptr}};
// The 4 counts the handlers without the closing zero entry, so it has to change whenever a handler
// is added to kEvents.
const OocClass kClass = {&kClass, &Object_Class, kEvents, 4, sizeof(RecorderDelegate), "CodLoaderRecorder"};

// Takes over `settings` and frees it on both ways out; on success that comes last, after its
// values are copied into the entry.
void* NewRecorder(void* client, HTTP_Delegate_ClientSettings* settings) {
    auto* d = static_cast<RecorderDelegate*>(os_block_alloc(sizeof(RecorderDelegate)));
    if (!d) {
        HTTP_Mem_Free(&settings);
        return nullptr;
    }
    d->cls = &kClass;
    d->client = client;
    ++g_live;
    LoaderCall c;
    c.what = "create";
    c.delegate = d;
    c.config = settings->valueA;
    c.configKind = settings->registrationKind;
    c.configWord = settings->wordB;
    c.configRestZero = settings->byteC == 0 && settings->value1 == 0 && settings->mode1 == 0 &&
                       settings->value2 == 0 && settings->mode2 == 0 && settings->value3 == 0 &&
                       settings->mode3 == 0 && settings->byteD == 0;
    Calls().push_back(c);
    HTTP_Mem_Free(&settings);
    return d;
}

}  // namespace

void UseRecorder() {
    // Only the list is emptied. The live count stays, so a delegate left over from before still
    // shows in LiveDelegates.
    Calls().clear();
    cod_loader_delegate_factory = NewRecorder;
}

void UseHttpDelegate() { cod_loader_delegate_factory = CodLoader_NewHttpDelegate; }

std::vector<LoaderCall>& Calls() {
    static std::vector<LoaderCall> calls;
    return calls;
}

// Returns copies, which stay valid when later calls make the shared list grow.
std::vector<LoaderCall> CallsOf(const std::string& what) {
    std::vector<LoaderCall> out;
    for (const LoaderCall& c : Calls())
        if (c.what == what) out.push_back(c);
    return out;
}

unsigned LiveDelegates() { return g_live; }

HTTP_Delegate_Response* MakeResponse(std::uint32_t httpStatus, const char* contentType, const std::string& body,
                                     bool hasBody) {
    auto* r = static_cast<HTTP_Delegate_Response*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Response)));
    std::memset(r, 0, sizeof *r);
    r->httpStatus = httpStatus;
    // The list exists even without a Content-Type, so a test that needs a record with no list has
    // to delete it itself.
    r->headers = HTTP_List_New();
    if (contentType) HTTP_Headers_SetContentType(r->headers, contentType, nullptr);
    if (hasBody) {
        // An empty body still gets one byte, so that its pointer is not null and it stays distinct
        // from a response without a body.
        r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(body.empty() ? 1 : static_cast<std::uint32_t>(body.size())));
        std::memcpy(r->body, body.data(), body.size());
        r->bodyLength = static_cast<std::uint32_t>(body.size());
    }
    return r;
}

}  // namespace cod_test
