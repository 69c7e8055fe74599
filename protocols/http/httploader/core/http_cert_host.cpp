/*
 * Decides whether one of a certificate's names equals a host, reading the component list that
 * cert_extension_key_get fills in. HTTP_Core_CertificateNamesHost walks that list, going into
 * nested lists, and gives the name kinds to Matches, which compares addresses as bytes and text
 * names without regard to case. The first name met is kept as text for the caller. The list is
 * freed when the walk ends.
 */
#include "http_cert_host.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "cert.h"
#include "http_str.h"

namespace {

const CertComponentList* Nested(const CertComponent* c) {
    return c && c->valueType == CERT_VALUE_LIST ? static_cast<const CertComponentList*>(c->value) : nullptr;
}

std::string Value(const CertComponent* c) {
    return c->value ? std::string(static_cast<const char*>(c->value), c->valueLength) : std::string();
}

// The printed form of an address value, empty when it is none.
std::string Address(const CertComponent* c) {
    char text[INET6_ADDRSTRLEN] = {};
    // The length picks the family: 4 bytes print as IPv4, 16 as IPv6, and another length gives the
    // empty string.
    if (c->valueLength == 4 && inet_ntop(AF_INET, c->value, text, sizeof text)) return text;
    if (c->valueLength == 16 && inet_ntop(AF_INET6, c->value, text, sizeof text)) return text;
    return {};
}

// The host as an address (a URL writes an IPv6 address in brackets).
bool HostAddress(const char* host, std::uint8_t* bytes, std::uint16_t* length) {
    std::string h = host;
    // "[::1]" becomes "::1", since inet_pton takes no brackets.
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (inet_pton(AF_INET, h.c_str(), bytes) == 1) return *length = 4, true;
    if (inet_pton(AF_INET6, h.c_str(), bytes) == 1) return *length = 16, true;
    return false;
}

bool Matches(const CertComponent* c, const char* host) {
    if (c->kind == CERT_KIND_ALT_IP) {
        std::uint8_t bytes[16];
        std::uint16_t length = 0;
        // The lengths must agree first, so an IPv4 host (4 bytes) does not match a 16-byte value.
        return c->value && HostAddress(host, bytes, &length) && length == c->valueLength &&
               std::memcmp(bytes, c->value, length) == 0;
    }
    if (c->kind != CERT_KIND_ALT_DNS && c->kind != CERT_KIND_COMMON_NAME) return false;
    const std::string name = Value(c);
    // A name with a NUL inside names no host.
    return name.find('\0') == std::string::npos && strcasecmp(name.c_str(), host) == 0;
}

}  // namespace

bool HTTP_Core_CertificateNamesHost(CertObject* cert, const char* host, char** firstName) {
    if (firstName) *firstName = nullptr;
    CertComponentList* list = nullptr;
    // Without a certificate or a readable list the walk has nothing to visit: the result is false
    // and the first name empty.
    if (!cert || cert_extension_key_get(cert, &list) != CERT_OK) list = nullptr;
    bool match = false;
    std::string first;
    bool haveFirst = false;
    // The alternative names come nested in their extension; common names
    // stand in the list itself.
    for (const CertComponent* top = list ? list->first : nullptr; top; top = top->next) {
        const CertComponentList* nested = Nested(top);
        // A component without a nested list is visited once: c starts at top and the step sets it
        // to null.
        for (const CertComponent* c = nested ? nested->first : top; c; c = nested ? c->next : nullptr) {
            if (c->kind != CERT_KIND_ALT_IP && c->kind != CERT_KIND_ALT_DNS && c->kind != CERT_KIND_COMMON_NAME)
                continue;
            if (!haveFirst) {
                first = c->kind == CERT_KIND_ALT_IP ? Address(c) : Value(c);
                haveFirst = true;
            }
            if (host && Matches(c, host)) match = true;
        }
    }
    cert_list_free(&list);
    if (firstName) *firstName = HTTP_Str_Dup(first.c_str());
    return match;
}
