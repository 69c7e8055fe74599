/*
 * Answers Basic challenges in two calls of the response side, with the credential cache as the
 * link to the request side. The first call turns a 401 or 407 into a question in the transaction's
 * interaction field and moves the filter data to state 1; the next takes the answer from that
 * field, caches new credentials and asks for a resend. The request side then finds them in the
 * cache, provided HTTP_Auth_Reset has been called in between. Functions that return a status use 1
 * for success, 3 for short memory and 5 for a missing argument.
 */
#include "http_auth.h"

#include <cstring>

#include "http_str.h"
#include "http_url.h"

namespace {

void Wipe(char* s) {
    if (s) std::memset(s, 0, std::strlen(s));
}

// The name of a header line, compared with case.
bool NamedExactly(const HTTP_Buffer* line, const char* name) {
    // The line is counted, not terminated, so its length must exceed the name's before the colon
    // is read: "WWW-Authenticate" has 16 characters and needs at least 17 bytes.
    const std::size_t n = std::strlen(name);
    return line && line->data && line->length > n && std::memcmp(line->data, name, n) == 0 && line->data[n] == ':';
}

// Drops the proxy credentials of the realm for the proxy.
void RemoveProxy(const char* realm, const char* host, std::uint16_t port) {
    for (std::uint32_t i = 0; i < HTTP_AuthCache_Count(); ++i) {
        const HTTP_Auth_Credentials* c = HTTP_AuthCache_At(i);
        if (c->proxy && c->host && HTTP_Str_CompareNoCase(c->host, host) == 0 && c->port == port && c->realm &&
            HTTP_Str_CompareNoCase(c->realm, realm) == 0) {
            // The walk ends here because the removal shifts the list under the index and `c` may
            // no longer be used.
            HTTP_AuthCache_RemoveAt(i);
            return;
        }
    }
}

// New credentials from the answer for the URL (or the proxy); null when
// memory is short or the URL has no host.
HTTP_Auth_Credentials* FromAnswer(const HTTP_Auth_Trans* t, bool proxy, char* realm, HTTP_Auth_Answer* answer,
                                  std::uint32_t* status) {
    // This function takes over `realm` whatever the outcome: it is freed here on failure or
    // belongs to the credentials, so the caller must not free it.
    HTTP_Auth_Credentials* c = HTTP_Auth_Credentials_New();
    if (!c) {
        HTTP_Str_Free(&realm);
        *status = 3;
        return nullptr;
    }
    c->realm = realm;
    *status = HTTP_Auth_Credentials_SetUrl(c, t->url);
    // SetUrl has filled in the origin server; for a 407 its host, scheme and port give way to the
    // proxy's, which RemoveProxy later compares.
    if (*status == 1 && proxy) {
        HTTP_Str_Free(&c->host);
        HTTP_Str_Free(&c->scheme);
        c->host = HTTP_Str_Dup(t->proxyHost);
        c->scheme = HTTP_Str_Dup("http");
        c->port = t->proxyPort;
        if (!c->host || !c->scheme) *status = 3;
    }
    if (*status != 1) {
        HTTP_Auth_Credentials_Delete(c);
        return nullptr;
    }
    c->proxy = proxy ? 1 : 0;
    c->user = answer->user ? answer->user : HTTP_Str_Dup("");
    c->password = answer->password ? answer->password : HTTP_Str_Dup("");
    // The strings now belong to the credentials. Clearing both pointers before the check keeps
    // HTTP_Auth_Answer_Delete from freeing them a second time.
    answer->user = answer->password = nullptr;
    if (!c->user || !c->password) {
        *status = 3;
        HTTP_Auth_Credentials_Delete(c);
        return nullptr;
    }
    return c;
}

}  // namespace

void HTTP_Auth_Question_Delete(HTTP_Auth_Question* q) {
    if (!q) return;
    HTTP_Str_Free(&q->host);
    HTTP_Str_Free(&q->realm);
    HTTP_Mem_Free(&q);
}

void HTTP_Auth_Answer_Delete(HTTP_Auth_Answer* a) {
    if (!a) return;
    // The password is overwritten before its memory is given back. It is null when the credentials
    // have taken it over.
    Wipe(a->password);
    HTTP_Str_Free(&a->user);
    HTTP_Str_Free(&a->password);
    HTTP_Mem_Free(&a);
}

std::uint32_t HTTP_Auth_SetHeader(HTTP_Headers* request, const HTTP_Auth_Credentials* c) {
    if (!c) return HTTP_AUTH_NO_CREDENTIALS;
    if (!request) return 5;
    const char* name = c->proxy == 1 ? "Proxy-Authorization" : "Authorization";
    // The old header goes first, so a resend carries one header with the current credentials. If
    // building the value then fails, the request is left without any.
    HTTP_Buffer_Delete(HTTP_Headers_Remove(request, name));
    char* value = HTTP_Auth_BasicValue(c);
    if (!value) return 3;
    const std::uint32_t r = HTTP_Headers_AddField(request, name, value, nullptr);
    // Basic encoding can be reversed, so this text is wiped like the password itself.
    Wipe(value);
    HTTP_Str_Free(&value);
    return r;
}

char* HTTP_Auth_FindBasicChallenge(HTTP_Headers* response, const char* name) {
    if (!response || !name) return nullptr;
    // The first matching header line with a Basic item wins, but within a line the last such item
    // does.
    for (HTTP_ListNode* n = HTTP_List_Head(response); n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        if (!NamedExactly(line, name)) continue;
        HTTP_Buffer* value = HTTP_Header_GetValueBuffer(line);
        HTTP_ValueTokenizer* tokens = value ? HTTP_ValueTokenizer_New(value, ',') : nullptr;
        char* found = nullptr;
        // The items from the last to the first.
        std::uint16_t count = 0;
        const std::uint8_t* item0 = nullptr;
        std::uint32_t length0 = 0;
        while (tokens && HTTP_ValueTokenizer_Next(tokens, &item0, &length0) == 1) ++count;
        // The tokenizer only moves forward, so each candidate is reached by a reset and i steps.
        // For `Digest realm="a", Basic realm="b"` the count is 2, and i = 2 finds the Basic item
        // at once.
        for (std::uint16_t i = count; tokens && i > 0 && !found; --i) {
            HTTP_ValueTokenizer_Reset(tokens);
            char* item = nullptr;
            for (std::uint16_t k = 0; k < i; ++k) {
                HTTP_Str_Free(&item);
                item = HTTP_ValueTokenizer_NextString(tokens);
            }
            if (item && HTTP_Str_FindNoCase(item, "Basic ")) {
                found = item;
            } else {
                HTTP_Str_Free(&item);
            }
        }
        HTTP_ValueTokenizer_Delete(tokens);
        HTTP_Buffer_Delete(value);
        if (found) return found;
    }
    return nullptr;
}

char* HTTP_Auth_GetRealm(const char* challenge) {
    // The 7 skips " realm=", and all the rest of the item is taken: `Basic realm="x"` gives `"x"`
    // with its quotes. Cached realms come from here too, so both sides of a comparison have the
    // same form.
    const char* at = challenge ? HTTP_Str_FindNoCase(challenge, " realm=") : nullptr;
    return at ? HTTP_Str_Dup(at + 7) : nullptr;
}

std::uint32_t HTTP_Auth_Request(HTTP_Auth_FilterData* d, HTTP_Auth_Trans* t, std::uint32_t* out) {
    *out = HTTP_AUTH_OUT_PROCEED;
    if (!d || !t) return 5;
    if (d->requestDone) return 1;
    // Set before the work, so a failed attempt is not repeated until HTTP_Auth_Reset either.
    d->requestDone = 1;
    std::uint32_t r = 1;
    // Finding no credentials is no error: the request goes out without the header, and the
    // server's challenge starts the question.
    if (HTTP_Auth_Credentials* c = HTTP_AuthCache_FindBest(t->url)) r = HTTP_Auth_SetHeader(t->requestHeaders, c);
    if (r == 1 && t->proxyHost) {
        if (HTTP_Auth_Credentials* c = HTTP_AuthCache_FindProxy(t->proxyHost, t->proxyPort)) {
            r = HTTP_Auth_SetHeader(t->requestHeaders, c);
        }
    }
    return r;
}

std::uint32_t HTTP_Auth_Response(HTTP_Auth_FilterData* d, HTTP_Auth_Trans* t, std::uint32_t* out) {
    *out = HTTP_AUTH_OUT_PROCEED;
    if (!d || !t) return 5;
    if (d->state == 0) {
        if (t->statusCode != 401 && t->statusCode != 407) return 1;
        // The question waits until the response has been read to its end; until then the caller is
        // told to read on.
        if (!t->responseComplete) {
            *out = HTTP_AUTH_OUT_READ_ON;
            return 1;
        }
        // Attempts 0, 1 and 2 may still ask. After three resends the refusal passes through as an
        // ordinary response.
        if (d->attempts >= HTTP_AUTH_MAX_ATTEMPTS) return 1;
        const bool proxy = t->statusCode == 407;
        if (proxy && !t->proxyHost) return 1;  // a 407 from no proxy of ours
        char* challenge =
            HTTP_Auth_FindBasicChallenge(t->responseHeaders, proxy ? "Proxy-Authenticate" : "WWW-Authenticate");
        if (!challenge) return 1;
        char* realm = HTTP_Auth_GetRealm(challenge);
        if (!realm) realm = HTTP_Str_Dup("");
        char* host = nullptr;
        std::uint32_t r = HTTP_Url_GetHost(t->url, &host);
        if (r == 1 && !host) r = 7;
        auto* q = r == 1 ? static_cast<HTTP_Auth_Question*>(HTTP_Mem_Alloc(sizeof(HTTP_Auth_Question))) : nullptr;
        if (r == 1 && (!q || !realm)) r = 3;
        // Nothing has been handed over or removed from the cache yet, so a failure only has to
        // release the locals.
        if (r != 1) {
            HTTP_Mem_Free(&q);
            HTTP_Str_Free(&host);
            HTTP_Str_Free(&realm);
            HTTP_Str_Free(&challenge);
            return r;
        }
        // The credentials for this realm were refused or absent, so they are dropped before
        // asking; otherwise later requests would keep sending them if the user declines.
        if (proxy) {
            RemoveProxy(realm, t->proxyHost, t->proxyPort);
        } else {
            HTTP_AuthCache_Remove(realm, t->url);
        }
        *q = HTTP_Auth_Question{host, realm, 0};
        t->interaction = q;
        t->interactionKind = HTTP_AUTH_INTERACTION_CREDENTIALS;
        HTTP_Str_Free(&d->challenge);
        // Kept for the second call, which needs the realm again; the question's own copy goes away
        // with the question.
        d->challenge = challenge;
        d->state = 1;
        *out = HTTP_AUTH_OUT_ASK_USER;
        return 1;
    }
    // The user has answered.
    d->state = 0;
    // The caller must have replaced the question by an answer, as the cast cannot tell them apart.
    // Ownership passes to this function.
    auto* answer = static_cast<HTTP_Auth_Answer*>(t->interaction);
    t->interaction = nullptr;
    if (!d->challenge) {
        HTTP_Auth_Answer_Delete(answer);
        return 0;
    }
    char* realm = HTTP_Auth_GetRealm(d->challenge);
    HTTP_Str_Free(&d->challenge);
    std::uint32_t r = 1;
    // Without an answer, or with a refusal, the result stays 1 and the filter proceeds, so the 401
    // or 407 reaches the caller.
    if (answer && answer->given == 1 && !answer->refused) {
        HTTP_Auth_Credentials* c = FromAnswer(t, t->statusCode == 407, realm, answer, &r);
        realm = nullptr;  // the credentials own it, or it is gone with them
        if (c) {
            // The cache owns the credentials only when it returns 1; otherwise they are deleted
            // here and no resend is asked for.
            r = HTTP_AuthCache_Add(c);
            if (r != 1) HTTP_Auth_Credentials_Delete(c);
        }
        if (r == 1) {
            *out = HTTP_AUTH_OUT_RESEND;
            t->resetResponse = true;
            ++d->attempts;
        }
    }
    HTTP_Str_Free(&realm);
    HTTP_Auth_Answer_Delete(answer);
    return r;
}

void HTTP_Auth_Reset(HTTP_Auth_FilterData* d) {
    // State and attempts are left alone, so the limit of three counts across resends.
    if (d) d->requestDone = 0;
}

void HTTP_Auth_Free(HTTP_Auth_FilterData* d) {
    if (d) HTTP_Str_Free(&d->challenge);
}
