#include "http_cookie_mgr.h"

#include <cstring>

#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

namespace {

constexpr const char* kCat = HTTP_COOKIE_DEBUG;

HTTP_CookieMgr* g_manager = nullptr;

std::uint32_t Problem(const char* text, std::uint32_t status) {
    HTTP_Debug_LogError(kCat, status, text);
    return status;
}

// Runs `visit` on the group of every stored domain.
template <class Visit>
std::uint32_t EachStoredGroup(HTTP_CookieMgr* m, HTTP_Cookie_DomainIter* it, Visit visit) {
    std::uint32_t r = 1;
    while (char* domain = HTTP_Cookie_DomainIter_Next(it)) {
        HTTP_Cookie_DomainGroup* g = HTTP_CookieMgr_GetGroup(m, domain);
        HTTP_Str_Free(&domain);
        if (!g) {
            r = 3;
            continue;
        }
        const std::uint32_t v = visit(g);
        if (r == 1) r = v;
    }
    return r;
}

}  // namespace

bool HTTP_CookieMgr_Create() {
    if (g_manager) return true;
    auto* m = static_cast<HTTP_CookieMgr*>(HTTP_Mem_Alloc(sizeof(HTTP_CookieMgr)));
    if (!m) return false;
    m->useCount = 0;
    m->groups = HTTP_List_New();
    if (!m->groups) {
        HTTP_Mem_Free(&m);
        return false;
    }
    g_manager = m;
    // A run that ended without the loader's shutdown left its session cookies.
    HTTP_CookieMgr_FlushTransient(m);
    return true;
}

HTTP_CookieMgr* HTTP_CookieMgr_Get() {
    if (!g_manager) HTTP_CookieMgr_Create();
    return g_manager;
}

void HTTP_CookieMgr_Destroy() {
    if (!g_manager) return;
    HTTP_CookieMgr_FlushTransient(g_manager);
    HTTP_CookieMgr_CloseAll(g_manager, true);
    HTTP_List_Delete(g_manager->groups);
    HTTP_Mem_Free(&g_manager);
}

std::uint32_t HTTP_CookieMgr_Lock(HTTP_CookieMgr* m) {
    if (!m || m->useCount != 0) return 0;
    m->useCount = 1;
    return 1;
}

std::uint32_t HTTP_CookieMgr_Unlock(HTTP_CookieMgr* m) {
    if (!m || m->useCount == 0) return 0;
    m->useCount = 0;
    HTTP_CookieMgr_CloseAll(m, false);
    return 1;
}

void HTTP_CookieMgr_CloseAll(HTTP_CookieMgr* m, bool destroyEmpty) {
    if (!m) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(m->groups)) {
        HTTP_Cookie_DomainGroup_Close(static_cast<HTTP_Cookie_DomainGroup*>(n->item), destroyEmpty);
        HTTP_List_DeleteNode(n);
    }
}

HTTP_Cookie_DomainGroup* HTTP_CookieMgr_GetGroup(HTTP_CookieMgr* m, const char* domain) {
    if (!m || !domain) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(m->groups); n; n = n->next) {
        auto* g = static_cast<HTTP_Cookie_DomainGroup*>(n->item);
        const char* d = HTTP_Cookie_DomainGroup_GetDomain(g);
        if (d && HTTP_Str_CompareNoCase(d, domain) == 0) return g;
    }
    if (!HTTP_Cookie_DomainGroup_Exists(domain)) {
        const std::uint32_t r = HTTP_Cookie_DomainGroup_CreateStorage(domain, m);
        if (r != 1 && r != 2) return nullptr;
    }
    std::uint32_t status = 1;
    HTTP_Cookie_DomainGroup* g = HTTP_Cookie_DomainGroup_Open(domain, m, &status);
    if (!g) return nullptr;
    HTTP_ListNode* node = HTTP_List_NewNode(g);
    if (!node) {
        HTTP_Cookie_DomainGroup_Close(g, false);
        return nullptr;
    }
    HTTP_List_Append(m->groups, node);
    return g;
}

std::uint32_t HTTP_CookieMgr_AddRequestCookies(HTTP_CookieMgr* m, const char* url, HTTP_Headers* request) {
    if (!m || !url || !request) return 5;
    HTTP_Buffer_Delete(HTTP_Headers_Remove(request, "Cookie2"));
    std::uint32_t r = HTTP_Headers_AddField(request, "Cookie2", "$Version=\"1\"", nullptr);
    if (r != 1) return Problem("Problem adding cookies to the header", r);
    HTTP_Buffer_Delete(HTTP_Headers_Remove(request, "Cookie"));
    static const char kStart[] = "Cookie: $Version=\"1\"; ";
    HTTP_Buffer* line = HTTP_Buffer_New(nullptr, 0, 1);
    if (!line || HTTP_Buffer_Append(line, kStart, sizeof kStart - 1) != 1) {
        HTTP_Buffer_Delete(line);
        return Problem("Problem adding cookies to the header", 3);
    }
    char* host = nullptr;
    std::uint32_t scheme = HTTP_SCHEME_NONE;
    HTTP_Url_GetSchemeCode(url, &scheme);
    r = HTTP_Url_GetHost(url, &host) == 1 && host ? 1 : 2;
    HTTP_Cookie_DomainIter* it = r == 1 ? HTTP_Cookie_DomainIter_New(host, m) : nullptr;
    if (r == 1 && !it) r = 3;
    while (r == 1) {
        char* domain = HTTP_Cookie_DomainIter_Next(it);
        if (!domain) break;
        HTTP_Cookie_DomainGroup* g = HTTP_CookieMgr_GetGroup(m, domain);
        HTTP_Str_Free(&domain);
        r = g ? HTTP_Cookie_DomainGroup_IncludeCookies(g, url, scheme == HTTP_SCHEME_HTTPS, line) : 2;
    }
    HTTP_Cookie_DomainIter_Delete(it);
    HTTP_Str_Free(&host);
    if (r == 1 && line->length > sizeof kStart - 1) {
        line->length -= 2;  // the last "; "
        r = HTTP_Headers_Add(request, line);
        if (r == 1) {
            HTTP_Debug_LogBuffer(kCat, line, "Outgoing cookie header");
            return 1;
        }
    }
    HTTP_Buffer_Delete(line);
    return r == 1 ? 1 : Problem("Problem adding cookies to the header", r);
}

std::uint32_t HTTP_CookieMgr_TakeResponseCookies(HTTP_CookieMgr* m, const char* url, HTTP_Headers* response) {
    if (!url || !response) return 1;
    if (!m) return 5;
    std::uint32_t texts = 0;
    for (HTTP_ListNode* n = HTTP_List_Head(response); n && texts < HTTP_COOKIE_RESPONSE_LIMIT; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        std::uint32_t kind = HTTP_COOKIE_KIND_OTHER;
        const std::uint32_t k = HTTP_Cookie_HeaderKind(line, &kind);
        if (k == 3) return Problem("Problem extracting cookies from the header", k);
        if (kind == HTTP_COOKIE_KIND_OTHER) continue;
        HTTP_Debug_LogBuffer(kCat, line, "Incoming cookie header");
        HTTP_Buffer* value = HTTP_Header_GetValueBuffer(line);
        HTTP_ValueTokenizer* tokens =
            value && kind != HTTP_COOKIE_KIND_NETSCAPE ? HTTP_ValueTokenizer_New(value, ',') : nullptr;
        char* whole = value && kind == HTTP_COOKIE_KIND_NETSCAPE ? HTTP_Header_GetValue(line) : nullptr;
        if (!value || (!tokens && !whole)) {
            HTTP_Buffer_Delete(value);
            return Problem("Problem extracting cookies from the header", 3);
        }
        std::uint32_t r = 1;
        while (r == 1 && texts < HTTP_COOKIE_RESPONSE_LIMIT) {
            char* text = whole;
            whole = nullptr;
            if (tokens) text = HTTP_ValueTokenizer_NextString(tokens);
            if (!text) break;
            ++texts;
            HTTP_Cookie* cookie = HTTP_Cookie_Parse(kind, text, url);
            HTTP_Str_Free(&text);
            if (!cookie) continue;
            HTTP_Cookie_DomainGroup* g = HTTP_CookieMgr_GetGroup(m, cookie->domain);
            r = g ? HTTP_Cookie_DomainGroup_AddCookie(g, cookie) : 2;
            if (r != 1) {
                HTTP_Cookie_TraceError(cookie, "Problem adding cookie", r);
                Problem("Problem extracting cookies from the header", r);
            }
            HTTP_Cookie_Delete(cookie);
            if (kind == HTTP_COOKIE_KIND_NETSCAPE) break;
        }
        HTTP_ValueTokenizer_Delete(tokens);
        HTTP_Buffer_Delete(value);
        if (r != 1) return r;
    }
    return 1;
}

std::uint32_t HTTP_CookieMgr_Slimdown(HTTP_CookieMgr* m) {
    if (!m) return 5;
    HTTP_Cookie* slots[HTTP_COOKIE_SLIMDOWN_SLOTS] = {};
    HTTP_Cookie_DomainIter* it = HTTP_Cookie_DomainIter_New(nullptr, m);
    if (!it) return 3;
    std::uint32_t r = EachStoredGroup(m, it, [&](HTTP_Cookie_DomainGroup* g) {
        return HTTP_Cookie_DomainGroup_CollectOldest(g, slots, HTTP_COOKIE_SLIMDOWN_SLOTS);
    });
    for (HTTP_Cookie*& c : slots) {
        if (!c) continue;
        HTTP_Cookie_DomainGroup* g = HTTP_CookieMgr_GetGroup(m, c->domain);
        const std::uint32_t v = g ? HTTP_Cookie_DomainGroup_RemoveCookie(g, c) : 3;
        if (r == 1) r = v;
        HTTP_Cookie_Delete(c);
        c = nullptr;
    }
    HTTP_Cookie_DomainIter_Reset(it);
    const std::uint32_t f = EachStoredGroup(m, it, [](HTTP_Cookie_DomainGroup* g) {
        return HTTP_Cookie_DomainGroup_FlushTransient(g);
    });
    HTTP_Cookie_DomainIter_Delete(it);
    return r == 1 ? f : r;
}

std::uint32_t HTTP_CookieMgr_FlushTransient(HTTP_CookieMgr* m) {
    if (!m) return 5;
    HTTP_Cookie_DomainIter* it = HTTP_Cookie_DomainIter_New(nullptr, m);
    if (!it) return 3;
    const std::uint32_t r = EachStoredGroup(m, it, [](HTTP_Cookie_DomainGroup* g) {
        return HTTP_Cookie_DomainGroup_FlushTransient(g);
    });
    HTTP_Cookie_DomainIter_Delete(it);
    HTTP_CookieMgr_CloseAll(m, true);
    return r;
}

std::uint32_t HTTP_CookieMgr_Clear(HTTP_CookieMgr* m) {
    if (!m) return 5;
    HTTP_CookieMgr_CloseAll(m, true);
    HTTP_Cookie_DomainIter* it = HTTP_Cookie_GroupIter_New();
    if (!it) return 3;
    while (char* domain = HTTP_Cookie_DomainIter_Next(it)) {
        HTTP_Cookie_DomainGroup_DestroyStorage(domain);
        HTTP_Str_Free(&domain);
    }
    HTTP_Cookie_DomainIter_Delete(it);
    return 1;
}
