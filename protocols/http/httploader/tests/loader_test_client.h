// A test client of the HTTP loader delegate: an object of the client task
// that records every event the delegate sends it, with the contents of each
// load response, and deletes the delegate when it has shut down.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "http_delegate.h"
#include "http_list.h"
#include "http_mem.h"

namespace loader_test {

struct Event {
    std::uint16_t id = 0;
    SimWord a1 = 0, a2 = 0, a3 = 0;
    // Of a load response: what the response record held.
    std::string finalUrl, reason, headers, body;
    std::uint32_t httpStatus = 0;
    std::vector<std::uint8_t> securityFF08;
};

struct LoaderClient {
    const OocClass* cls;
    HTTPLoaderDelegate* delegate;
    std::vector<Event> events;
};

inline std::string Text(const char* s) { return s ? s : "-"; }

// A header line in a buffer of its own.
inline HTTP_Buffer* Line(const char* text) {
    const auto n = static_cast<std::uint32_t>(std::strlen(text));
    void* copy = HTTP_Mem_Alloc(n);
    std::memcpy(copy, text, n);
    return HTTP_Buffer_New(copy, n, 1);
}

inline OocWord ClientEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* c = static_cast<LoaderClient*>(o);
    Event e;
    e.id = id;
    e.a1 = a1;
    e.a2 = a2;
    e.a3 = a3;
    if (id == PM_HTTPDELEGATE_LOAD_RESP) {
        auto* r = ooc_as<HTTP_Delegate_Response>(a1);
        e.finalUrl = Text(r->finalUrl);
        e.reason = Text(r->reason);
        e.httpStatus = r->httpStatus;
        for (HTTP_ListNode* n = r->headers ? HTTP_List_Head(r->headers) : nullptr; n; n = n->next) {
            const auto* line = static_cast<HTTP_Buffer*>(n->item);
            e.headers.append(reinterpret_cast<const char*>(line->data), line->length).append("|");
        }
        if (r->body) e.body.assign(reinterpret_cast<const char*>(r->body), r->bodyLength);
        if (r->security && r->security->subBlockFF08) {
            const std::uint8_t* sb = r->security->subBlockFF08;
            e.securityFF08.assign(sb, sb + (sb[2] << 8 | sb[3]));
        }
        http_delegate_response_free(r);
    }
    c->events.push_back(e);
    if (id == PM_HTTPDELEGATE_SHUTDOWN_RESP && c->delegate) {
        ooc_send0(std::exchange(c->delegate, nullptr), OOC_DELETE);
    }
    return 0;
}

inline const OocEvent kClientEvents[] = {{OOC_DEFAULT, ClientEvent}, {0, nullptr}};
inline const OocClass kLoaderClientClass = {&kLoaderClientClass, &Object_Class, kClientEvents, 1,
                                            sizeof(LoaderClient), "TestLoaderClient"};

// The browser's client settings.
inline HTTP_Delegate_ClientSettings* BrowserSettings() {
    auto* s = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    *s = HTTP_Delegate_ClientSettings{0x1234, 0, 255, 0, 0, 1, 0, 1, 0, 1, 4};
    return s;
}

}  // namespace loader_test
