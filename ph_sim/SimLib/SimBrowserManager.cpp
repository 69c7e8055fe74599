/*
 * Forwards requests to the one registered browser and, for the history and variable calls, builds
 * a default reply when the browser returns none. AddBrowser() has to come first, because each
 * forwarded call fetches the browser through Browser(), which raises a fatal message if there is
 * none. Replies are SimUiMessage objects; SimUiMessageNew() gives them their own copies of the
 * texts.
 */
#include "SimBrowserManager.h"

#include <cstring>
#include <new>

#include "SimBrowserInterface.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"

namespace {

// The copy lives on the phone's heap, while the message holding it comes from new, so the two are
// released differently. Null text or a failed allocation gives null.
char* HeapCopy(const char* text) {
    if (!text) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(SimPhone().heapAlloc(size));
    if (copy) SimPhone().heapCopy(copy, text, size);
    return copy;
}

SimUiMessage* Bare(std::int16_t id) {
    SimUiMessage* message = new (std::nothrow) SimUiMessage{id, nullptr, nullptr, nullptr, nullptr};
    return message;
}

}  // namespace

// Copying lets callers pass temporaries, as RequestSetting() does with its local strings. If a
// copy fails, the message is still returned with that text null.
SimUiMessage* SimUiMessageNew(std::int16_t id, const char* a, const char* b, const char* c) {
    SimUiMessage* message = Bare(id);
    if (!message) return nullptr;
    message->a = HeapCopy(a);
    message->b = HeapCopy(b);
    message->c = HeapCopy(c);
    return message;
}

std::uint8_t CBrowserManager::AddBrowser(int flag) {
    // Checked before the flag, so a second call is fatal whatever flag it brings.
    if (browser_.load()) SimFatalMessage("** Error: CBrowserManager::AddBrowser(): The second browser definition!");
    if (flag != 0) return 0;
    browser_.store(new SimBrowserInterface());
    return 1;
}

bool CBrowserManager::HasBrowser() const { return browser_.load() != nullptr; }

SimBrowser& CBrowserManager::Browser(const char* operation) {
    SimBrowser* browser = browser_.load();
    if (!browser) SimFatalMessage("** Error: CBrowserManager::%s(): No browser defined", operation);
    return *browser;
}

SimUiMessage* CBrowserManager::PopHistory() {
    SimUiMessage* message = Browser("PopHistory").PopHistory();
    return message ? message : Bare(14);
}

SimUiMessage* CBrowserManager::ClearHistory() {
    SimUiMessage* message = Browser("ClearHistory").ClearHistory();
    return message ? message : Bare(13);
}

SimUiMessage* CBrowserManager::PushHistory(char* url) {
    SimUiMessage* message = Browser("PushHistory").PushHistory(url);
    // Without a URL there is nothing to report, so the browser's null is passed on.
    if (message || !url) return message;
    message = Bare(12);
    if (!message) return nullptr;
    // The pointer itself goes into the message, not a copy, so the text has to live as long as the
    // message uses it.
    message->a = url;
    message->b = HeapCopy("12");
    return message;
}

SimUiMessage* CBrowserManager::TrimHistory() {
    SimUiMessage* message = Browser("TrimHistory").TrimHistory();
    return message ? message : Bare(16);
}

SimUiMessage* CBrowserManager::ClearVars() {
    SimUiMessage* message = Browser("ClearVars").ClearVars();
    return message ? message : Bare(11);
}

SimUiMessage* CBrowserManager::SetVar(const char* name, const char* value) {
    SimUiMessage* message = Browser("SetVar").SetVar(name, value);
    return message ? message : SimUiMessageNew(10, name, value, nullptr);
}

void CBrowserManager::NavigateHome() { Browser("NavigateHome").NavigateHome(); }
void CBrowserManager::SetSetting(const void* record) { Browser("SetSetting").SetSetting(record); }
void CBrowserManager::NavigateTo(const char* url) { Browser("NavigateTo").NavigateTo(url); }

SimUiMessage* CBrowserManager::RequestSetting(const void* record) {
    return Browser("RequestSetting").RequestSetting(record);
}

// Only the low byte counts: 256 switches the cache off, 257 passes on 1.
void CBrowserManager::SetCache(int on) { Browser("SetCache").SetCache(on & 0xFF); }
std::uint8_t CBrowserManager::IsCacheOn() { return Browser("IsCacheOn").IsCacheOn(); }

int CBrowserManager::SetProperty(const char* name, const char* value) {
    return Browser("SetProperty").SetProperty(name, value);
}

void CBrowserManager::PushContent(const char* headers, std::size_t headerLength,
                                  const std::uint8_t* content, std::size_t contentLength) {
    Browser("PushContent").PushContent(headers, headerLength, content, contentLength);
}

void CBrowserManager::SetBrowserForTest(SimBrowser* browser) {
    // Takes ownership of `browser` and deletes the one before. A call still running in the old
    // browser would lose it, so none may be in progress.
    delete browser_.exchange(browser);
}

void CBrowserManager::ResetForTest() { SetBrowserForTest(nullptr); }

CBrowserManager* SimBrowserManagerGet() {
    // Made on the first call and not deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static CBrowserManager* manager = new CBrowserManager();
    return manager;
}
