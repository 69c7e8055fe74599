// Basic credentials the user gave, and the loader's cache of them: later
// requests to the same protection space carry them without asking again.
// A record is bound to the scheme, host and port it was given for (and a
// proxy's record to the proxy's host and port), so that credentials given
// for one server never go to another port of its host or from https to http.
#pragma once

#include <cstdint>

struct HTTP_Auth_Credentials {
    char* realm;     // as it follows " realm=" in the challenge, quotes included
    char* host;
    char* path;
    char* user;
    char* password;
    std::uint32_t useCount;  // 1 when created; every lookup that returns it raises it
    std::uint32_t proxy;     // 1 for proxy credentials
    char* scheme;            // lower case; "http" for a proxy
    std::uint16_t port;      // explicit or the scheme's default
};

// A zeroed record with use count 1, or null. Delete frees it and its strings.
HTTP_Auth_Credentials* HTTP_Auth_Credentials_New();
void HTTP_Auth_Credentials_Delete(HTTP_Auth_Credentials* credentials);
// Fills scheme, host, port and path of a record from the URL: 1, 3 when
// memory is short, 5 for a URL without a host.
std::uint32_t HTTP_Auth_Credentials_SetUrl(HTTP_Auth_Credentials* credentials, const char* url);

// "Basic " and the Base64 form of user name, ":" and password; null when
// memory is short. The Base64 text of RFC 4648 (standard alphabet, padded,
// no line breaks); null for an empty text.
char* HTTP_Auth_BasicValue(const HTTP_Auth_Credentials* credentials);
char* HTTP_Auth_Base64(const char* text);

// The one cache of the loader: 1, or 3 when memory is short.
std::uint32_t HTTP_AuthCache_Init(std::uint32_t capacity);
void HTTP_AuthCache_Done();
std::uint32_t HTTP_AuthCache_Count();
HTTP_Auth_Credentials* HTTP_AuthCache_At(std::uint32_t index);
// The server record that fits the URL best (same scheme, host without case
// and port; then the exact path, else the longest directory the URL's path
// starts with, the first on a tie), its use count raised; null when none.
HTTP_Auth_Credentials* HTTP_AuthCache_FindBest(const char* url);
// The proxy record of the proxy's host and port, its use count raised.
HTTP_Auth_Credentials* HTTP_AuthCache_FindProxy(const char* host, std::uint16_t port);
// Appends the record (the cache owns it on success); when the cache holds
// more records than its capacity, the least used goes first. 5 without cache
// or record, 3 when memory is short.
std::uint32_t HTTP_AuthCache_Add(HTTP_Auth_Credentials* credentials);
// Removes the server records of the realm (without case) for the URL's
// scheme, host and port.
void HTTP_AuthCache_Remove(const char* realm, const char* url);
void HTTP_AuthCache_RemoveAt(std::uint32_t index);
