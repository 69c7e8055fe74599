/*
 * Carries navigation and settings between the host and the phone's services. A URL passes through
 * NavigateTo(), the pseudo-host rewrite and HandOn() to SimTextMsgPost(), which converts it to
 * UCS-2 and posts it as a UI event. Host properties are applied to the active settings set, mostly
 * by reading the whole record, editing it and writing it back. In the other direction,
 * RequestSetting() answers with texts from a set, and the mirror functions turn UCS-2 settings
 * into 8-bit text for the host.
 */
#include "SimBrowserInterface.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

#include "SimCommManager.h"
#include "SimDevice.h"
#include "SimHostBridge.h"
#include "SimPhoneServices.h"
#include "SimStatusCounters.h"

namespace {

constexpr std::uint8_t kBrowserSettings = 0;  // settings type of the browser's sets
constexpr std::uint8_t kGatewayField = 1;
constexpr std::uint16_t kGatewayMax = 20;
constexpr std::uint16_t kProxyHostMax = 100;  // the store keeps 100 characters
constexpr std::uint16_t kStartUrlEvent = 0x5B57;
constexpr std::int16_t kSettingsReply = 21;
constexpr int kMirrorMessage = 26;

// Lets unique_ptr return a block from the WAP reads through wapFree, on every way out of a
// function.
struct SetFree {
    void operator()(void* p) const { SimPhone().wapFree(p); }
};
using Owned = std::unique_ptr<std::uint8_t, SetFree>;
using OwnedText = std::unique_ptr<char, SetFree>;

std::uint8_t ActiveSet() {
    // Starts at 0, so set 0 is meant if the service leaves the index untouched.
    std::uint8_t index = 0;
    SimPhone().wapActiveSet(kBrowserSettings, &index);
    return index;
}

// A failed read and an empty stored string both give an empty result; NavigateHome() then goes
// nowhere.
std::string ReadString(std::uint16_t id) {
    char* text = nullptr;
    if (SimPhone().wapReadString(id, &text) != 0 || !text) return std::string();
    OwnedText owned(text);
    return owned.get();
}

// Reads the set, lets `change` edit it and writes it back.
template <typename Change>
void EditSet(std::uint8_t index, Change change) {
    std::uint8_t* record = nullptr;
    if (SimPhone().wapReadSet(kBrowserSettings, index, &record) != 0 || !record) return;
    // The edit works in place on the full record, so fields that `change` leaves alone are written
    // back with the values just read. If the read fails, `change` is not called at all.
    change(record);
    SimPhone().wapWriteSet(kBrowserSettings, index, record);
}

std::uint16_t GatewayId(std::uint8_t index) {
    std::uint8_t* field = nullptr;
    if (SimPhone().wapReadSetField(kBrowserSettings, index, kGatewayField, &field) != 0 || !field) return 0;
    Owned owned(field);
    // The id is taken out before `owned` frees the field on return. An unreadable field gives id
    // 0.
    return WapSettWord(field, WAPSETT_FIELD_GATEWAY_ID);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The result ends at the first character of 128 or more, at 255 characters or at `maximum`,
// whichever comes first. A null text gives an empty string.
std::string Narrow(const std::uint16_t* text, std::size_t maximum) {
    char buffer[256];
    SimUcs2ToAscii(buffer, sizeof buffer, text);
    std::string out(buffer);
    if (out.size() > maximum) out.resize(maximum);
    return out;
}

}  // namespace

void SimUcs2ToAscii(char* out, std::size_t size, const std::uint16_t* text) {
    // Size 0 has no room even for the ending zero, so `out` stays untouched. A null text is no
    // early exit: it still leaves an empty string.
    if (!out || size == 0) return;
    std::size_t n = 0;
    if (text)
        for (; text[n] != 0 && text[n] < 128 && n + 1 < size; ++n) out[n] = static_cast<char>(text[n]);
    out[n] = '\0';
}

std::string SimUcs2UrlToAscii(const std::uint16_t* url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    const auto escape = [&](unsigned byte) {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (const std::uint16_t* p = url; p && *p; ++p) {
        const unsigned c = *p;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, written as "%C3%A9".
            escape(0xC0 | (c >> 6));
            escape(0x80 | (c & 0x3F));
        } else {
            // Three-byte form: U+20AC gives E2, 82 and AC, written as "%E2%82%AC".
            escape(0xE0 | (c >> 12));
            escape(0x80 | ((c >> 6) & 0x3F));
            escape(0x80 | (c & 0x3F));
        }
    }
    return out;
}

SimRewrite SimPseudoHostRewrite(const char* url, std::string* fileUrl) {
    const std::size_t prefix = sizeof kSimPseudoHostPrefix - 1;
    // The prefix is compared without regard to case and ends in '/', so a longer host name that
    // merely starts the same way does not match.
    if (!url || ::strncasecmp(url, kSimPseudoHostPrefix, prefix) != 0) return SimRewrite::NotPseudoHost;
    std::string path;
    for (const char* p = url + prefix; *p; ++p) {
        if (*p == '\\') return SimRewrite::Refused;
        if (*p == '+') {
            path += "%20";
        } else if (*p == '%') {
            const int high = HexValue(p[1]);
            // The second digit is read only if the first is valid. A '%' at the end of the text
            // thus stops at the ending zero, and p[2] beyond it is not touched.
            const int low = high < 0 ? -1 : HexValue(p[2]);
            if (low < 0) return SimRewrite::Refused;
            const char byte = static_cast<char>(high * 16 + low);
            // A zero would cut the path; a backslash or a percent sign would
            // be read again when the file URL is opened.
            if (byte == '\0' || byte == '\\' || byte == '%') return SimRewrite::Refused;
            path += byte;
            // Together with the loop's own step this passes the whole escape: "%41" adds 'A' (4 *
            // 16 + 1 = 65) and moves on by three characters.
            p += 2;
        } else {
            path += *p;
        }
    }
    std::size_t start = 0;
    // Runs on the decoded path, so "%2e%2e" and an escaped slash count like plain ones. Whole
    // segments are compared: "a/../b" is refused, "a..b" is not. The last segment has no '/'
    // behind it; its end is the path's size, and the next start lies beyond that and ends the
    // loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return SimRewrite::Refused;
        start = end + 1;
    }
    if (fileUrl) *fileUrl = "file:///" + path;
    return SimRewrite::Rewritten;
}

namespace {

// The host's texts are UTF-8: each character becomes one UCS-2 unit. A byte
// that starts no whole character of the plane (a stray trail byte, a cut or
// overlong sequence, a character beyond U+FFFF) stands for itself, as a
// Latin-1 text's bytes do.
std::vector<std::uint16_t> Ucs2OfHostText(const char* text) {
    std::vector<std::uint16_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned lead = *p;
        // Leads C0 and C1 could only start overlong forms, and F0 upward lies beyond one UCS-2
        // unit, so both get no trail bytes and stand for themselves.
        const int trail = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : 0;
        std::uint32_t value = lead & (trail == 1 ? 0x1F : 0x0F);
        int n = 0;
        // The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9. The text's ending zero is no trail byte, so a
        // sequence cut off there stops the loop before it reads past the end.
        for (; n < trail && (p[1 + n] & 0xC0) == 0x80; ++n) value = value << 6 | (p[1 + n] & 0x3F);
        // Two trail bytes with a value below 0x800 are an overlong form, and D800 to DFFF are
        // surrogates, not characters.
        const bool whole = trail > 0 && n == trail && !(trail == 2 && value < 0x800) &&
                           !(value >= 0xD800 && value <= 0xDFFF);
        if (whole) {
            out.push_back(static_cast<std::uint16_t>(value));
            p += 1 + trail;
        } else {
            out.push_back(static_cast<std::uint16_t>(lead));
            // Only the lead is consumed; the bytes after it are examined afresh and may start a
            // character themselves.
            ++p;
        }
    }
    // The ending zero counts in the size, so SimTextMsgPost() copies it into the block along with
    // the text.
    out.push_back(0);
    return out;
}

}  // namespace

int SimTextMsgPost(const char* text) {
    if (!text) return -1;
    const std::vector<std::uint16_t> wide = Ucs2OfHostText(text);
    auto* block = static_cast<std::uint16_t*>(SimPhone().uiEventBlockAlloc(wide.size() * 2));
    if (!block) return -1;
    std::memcpy(block, wide.data(), wide.size() * 2);
    // A posted block belongs to the event and is not touched here again. If the post fails it is
    // still ours and has to be freed.
    if (SimPhone().uiEventPost(kStartUrlEvent, reinterpret_cast<SimWord>(block), 0, 0) != 0) {
        SimPhone().uiEventBlockFree(block);
        return -1;
    }
    return 0;
}

void SimBrowserInterface::NavigateHome() {
    const std::uint8_t index = ActiveSet();
    std::uint8_t* record = nullptr;
    if (SimPhone().wapReadSet(kBrowserSettings, index, &record) != 0 || !record) return;
    // The id is copied out before the record is freed. The page then goes through NavigateTo(), so
    // a home page on the pseudo-host is rewritten like any other URL.
    const std::uint16_t homeId = WapSettWord(record, WAPSETT_HOME_PAGE_ID);
    SimPhone().wapFree(record);
    const std::string home = ReadString(homeId);
    if (!home.empty()) NavigateTo(home.c_str());
}

namespace {

// A navigation handed to the phone once the one before it is carried out
// (within the application cancel's 5 s): one the browser is still loading
// would be cut off by the next, and the host, told of its history entry,
// would look for a request the server never saw.
constexpr std::uint32_t kNavigationWaitMs = 5000;

// A navigation with a later one queued behind it (the host opened pages
// faster than the phone shows them) is dropped for that one, and the host
// told so: carried out, it would only be cut off or, failing, leave its note
// under the later one's.
void HandOn(const char* url) {
    if (CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO) > 0) {
        std::string text = std::string("Navigation dropped for a later one: ") + url;
        if (text.size() > 255) text.resize(255);
        Device_Warning(text.c_str());
        return;
    }
    // The order matters: first wait for the earlier navigation, then announce this one, then post
    // it. Announced after the post, it could be carried out before it was counted; a failed post
    // takes the announcement back.
    SimHostNavigationsCarriedOut(kNavigationWaitMs);
    SimHostNavigationHanded();
    if (SimTextMsgPost(url) != 0) SimHostNavigationNotHanded();
}

}  // namespace

void SimBrowserInterface::NavigateTo(const char* url) {
    if (!url) return;
    std::string fileUrl;
    switch (SimPseudoHostRewrite(url, &fileUrl)) {
    case SimRewrite::NotPseudoHost:
        HandOn(url);
        break;
    case SimRewrite::Rewritten:
        HandOn(fileUrl.c_str());
        break;
    case SimRewrite::Refused:
        // Nothing is handed to the phone here, and the warning shows the URL as it was given, not
        // the partly decoded path.
        Device_Warning((std::string("Invalid local URL: ") + url).c_str());
        break;
    }
}

SimUiMessage* SimBrowserInterface::RequestSetting(const void* record) {
    if (!record) return nullptr;
    const auto* header = static_cast<const SimPhoneMessageHeader*>(record);
    const std::uint8_t set = static_cast<std::uint8_t>(header->firstLength);
    std::uint8_t* setRecord = nullptr;
    if (SimPhone().wapReadSet(kBrowserSettings, set, &setRecord) != 0 || !setRecord) return nullptr;
    const std::uint16_t nameId = WapSettWord(setRecord, WAPSETT_NAME_ID);
    const std::uint16_t homeId = WapSettWord(setRecord, WAPSETT_HOME_PAGE_ID);
    SimPhone().wapFree(setRecord);
    // The leading digit is the active set, not the requested one: with set 2 active, asking for a
    // set named "Office" gives "2Office". It is a single character, a digit for indexes 0 to 9.
    const std::string a = std::string(1, static_cast<char>('0' + ActiveSet())) + ReadString(nameId);
    const std::string b = ReadString(homeId);
    const std::string c = ReadString(GatewayId(set));
    return SimUiMessageNew(kSettingsReply, a.c_str(), b.c_str(), c.c_str());
}

// Property names are matched without regard to case. Only a null argument or an unreadable gateway
// field gives -1; an unknown name or an unlisted value changes nothing and returns 0.
int SimBrowserInterface::SetProperty(const char* name, const char* value) {
    if (!name || !value) return -1;
    const std::uint8_t index = ActiveSet();
    if (::strcasecmp(name, "WapGatewayIPAddress") == 0) {
        std::uint8_t* field = nullptr;
        if (SimPhone().wapReadSetField(kBrowserSettings, index, kGatewayField, &field) != 0 || !field) return -1;
        // The field holds only the id of a string, so the address itself is stored under that id.
        SimPhone().wapWriteString(WapSettWord(field, WAPSETT_FIELD_GATEWAY_ID), value, kGatewayMax);
        SimPhone().wapWriteSetField(kBrowserSettings, index, kGatewayField, field);
    } else if (::strcasecmp(name, "UseHTTPProxy") == 0) {
        // The switch is inverted: 0 turns the proxy on. Only the exact text "true" gives 0.
        const std::uint8_t proxySwitch = std::strcmp(value, "true") == 0 ? 0 : 1;
        EditSet(index, [&](std::uint8_t* r) { r[WAPSETT_PROXY_SWITCH] = proxySwitch; });
    } else if (::strcasecmp(name, "HttpProxy") == 0) {
        const std::string text(value);
        // Split at the last colon: "proxy:3128" gives host "proxy" and port 3128, while "proxy"
        // alone gets port 8080.
        const std::size_t colon = text.rfind(':');
        const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
        const std::string port = colon == std::string::npos ? "8080" : text.substr(colon + 1);
        const auto portNumber = static_cast<std::uint16_t>(std::atoi(port.c_str()));
        EditSet(index, [&](std::uint8_t* r) {
            WapSettSetWord(r, WAPSETT_PROXY_PORT, portNumber);
            // Written inside the edit because the id of the host's string comes from the record
            // just read.
            SimPhone().wapWriteString(WapSettWord(r, WAPSETT_PROXY_HOST_ID), host.c_str(), kProxyHostMax);
        });
    } else if (::strcasecmp(name, "WapIsCacheEnabled") == 0) {
        // A value other than these two leaves the cache switch as it is.
        if (::strcasecmp(value, "true") == 0) SetCache(1);
        else if (::strcasecmp(value, "false") == 0) SetCache(0);
    } else if (::strcasecmp(name, "WapConnectionMode") == 0) {
        struct Mode {
            const char* text;
            std::uint8_t type;
            std::uint8_t security;
        };
        // Each mode is a pair of independent settings, connection type and security, stored in
        // separate bytes of the record.
        static const Mode kModes[] = {
            {"UNSECURE_CONNECTION_LESS", 0, 0},
            {"SECURE_CONNECTION_LESS", 0, 1},
            {"UNSECURE_CONNECTION_ORIENTED", 1, 0},
            {"SECURE_CONNECTION_ORIENTED", 1, 1},
        };
        for (const Mode& mode : kModes) {
            if (::strcasecmp(value, mode.text) != 0) continue;
            EditSet(index, [&](std::uint8_t* r) { r[WAPSETT_CONNECTION_TYPE] = mode.type; });
            // This second edit reads the set again, so it builds on the connection type written
            // just before.
            EditSet(index, [&](std::uint8_t* r) { r[WAPSETT_SECURITY] = mode.security; });
            break;
        }
    }
    return 0;
}

void SimBrowserInterface::PushContent(const char* headers, std::size_t headerLength,
                                      const std::uint8_t* content, std::size_t contentLength) {
    SimPushContentDeliver(headers, headerLength, content, contentLength);
}

void SimSetNameMirror(int set, const std::uint16_t* text, std::size_t maximum) {
    const std::string name = Narrow(text, maximum);
    const std::string number = std::to_string(set);
    // Set 1 named "Work" is sent as "1", "SETNAME", "Work".
    CCommManager_SendSetting(kMirrorMessage, number.c_str(), "SETNAME", name.c_str());
}

void SimHomePageMirror(int, const std::uint16_t* text, std::size_t maximum) { (void)Narrow(text, maximum); }

void SimGatewayMirror(int set, const std::uint16_t* text, std::size_t maximum) {
    const std::string gateway = Narrow(text, maximum);
    // The host hears of the gateway twice: here as the bare address, and below as a setting
    // message that also names the set.
    SimHost().gatewayChanged(gateway.c_str());
    const std::string number = std::to_string(set);
    CCommManager_SendSetting(kMirrorMessage, number.c_str(), "GATEWAY", gateway.c_str());
}

void SimProxyMirror(int, int proxySwitch, std::uint16_t port, const std::uint16_t* host, std::size_t length) {
    std::string text;
    // Unlike Narrow(), a character of 128 or more becomes '?' and the text goes on. `length`
    // bounds the read, since the host need not end with a zero.
    for (std::size_t i = 0; host && i < length && host[i] != 0; ++i)
        text.push_back(host[i] < 128 ? static_cast<char>(host[i]) : '?');
    text += ':';
    // Port 0 is shown as the default, so host "proxy" with port 0 is reported as "proxy:8080".
    text += port == 0 ? std::string("8080") : std::to_string(port);
    SimHost().proxySet(text.c_str());
    // Turns the phone's inverted switch into the host's flag: 0 becomes 1, anything else 0.
    SimHost().proxyEnabledSet(proxySwitch == 0 ? 1 : 0);
}
