// The browser interface registered with the browser manager: navigation into
// the phone's UI task, the cache switch, and the WAP settings bridge that
// applies host properties to the phone's connection settings; plus the
// settings mirror that the phone's settings editor calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "SimBrowserManager.h"

// Header of a phone message as the command manager hands it over.
struct SimPhoneMessageHeader {
    std::uint8_t type;
    std::uint8_t pad;
    std::int16_t id;
    std::uint16_t firstLength;  // for a settings request: the settings set
    std::uint16_t totalLength;
    const std::uint8_t* data;
};

class SimBrowserInterface : public SimBrowser {
public:
    SimUiMessage* PopHistory() override { return nullptr; }
    SimUiMessage* ClearHistory() override { return nullptr; }
    SimUiMessage* PushHistory(char*) override { return nullptr; }
    SimUiMessage* TrimHistory() override { return nullptr; }
    SimUiMessage* ClearVars() override { return nullptr; }
    SimUiMessage* SetVar(const char*, const char*) override { return nullptr; }
    void NavigateHome() override;
    void SetSetting(const void*) override {}
    void NavigateTo(const char* url) override;
    // `record` is a SimPhoneMessageHeader.
    SimUiMessage* RequestSetting(const void* record) override;
    void SetCache(int on) override { cache_.store(static_cast<std::uint8_t>(on)); }
    std::uint8_t IsCacheOn() override { return cache_.load(); }
    int SetProperty(const char* name, const char* value) override;
    void PushContent(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                     std::size_t contentLength) override;

private:
    std::atomic<std::uint8_t> cache_{0};
};

// Host of the local pseudo-server: http URLs on it name files of this PC. It
// lies under the reserved .invalid domain, so it can never be a real host.
inline constexpr char kSimPseudoHostPrefix[] = "http://r740-local.invalid/";

enum class SimRewrite { NotPseudoHost, Rewritten, Refused };
// Turns a URL on the pseudo-host into a file URL. Refuses "%00", an
// incomplete or non-hex escape, a backslash (literal or escaped), an escaped
// '%' and ".." path segments.
SimRewrite SimPseudoHostRewrite(const char* url, std::string* fileUrl);

// Posts the text to the phone's start-URL application as UCS-2 (UI event
// 0x5B57); 0 when posted.
int SimTextMsgPost(const char* text);

// Settings mirror: set number, UCS-2 text and the field's maximum length.
void SimSetNameMirror(int set, const std::uint16_t* text, std::size_t maximum);
void SimHomePageMirror(int set, const std::uint16_t* text, std::size_t maximum);
void SimGatewayMirror(int set, const std::uint16_t* text, std::size_t maximum);
// `proxySwitch` 0 means the proxy is used; `host` has `length` characters.
void SimProxyMirror(int set, int proxySwitch, std::uint16_t port, const std::uint16_t* host,
                    std::size_t length);

// UCS-2 to 8-bit: copies until the end, the first character of 128 or more,
// or `size` - 1 characters; the output always ends with a zero.
void SimUcs2ToAscii(char* out, std::size_t size, const std::uint16_t* text);
// A UCS-2 URL as 8-bit text of any length: characters above 0x7F become %XX
// of their UTF-8 bytes (upper-case digits), escapes already there stay.
std::string SimUcs2UrlToAscii(const std::uint16_t* url);
