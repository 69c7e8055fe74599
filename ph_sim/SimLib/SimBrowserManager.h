// The browser manager: the runtime's single point of contact with the phone's
// browser. It forwards every operation to the one registered browser and
// builds default UI messages for the command port's peer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A message for the UI process: id -1 means nothing to send. Texts are
// browser heap blocks, freed with the message (SimUiMessageFree).
struct SimUiMessage {
    std::int16_t id;
    char* a;
    char* b;
    char* c;
    SimUiMessage* next;
};

// Allocates a message with copies of the texts (null stays null); null when
// memory is short.
SimUiMessage* SimUiMessageNew(std::int16_t id, const char* a, const char* b, const char* c);

// The browser operations, in slot order. The first six and RequestSetting
// return a UI message or null.
class SimBrowser {
public:
    virtual ~SimBrowser() = default;
    virtual SimUiMessage* PopHistory() = 0;
    virtual SimUiMessage* ClearHistory() = 0;
    virtual SimUiMessage* PushHistory(char* url) = 0;
    virtual SimUiMessage* TrimHistory() = 0;
    virtual SimUiMessage* ClearVars() = 0;
    virtual SimUiMessage* SetVar(const char* name, const char* value) = 0;
    virtual void NavigateHome() = 0;
    virtual void SetSetting(const void* record) = 0;
    virtual void NavigateTo(const char* url) = 0;
    virtual SimUiMessage* RequestSetting(const void* record) = 0;
    virtual void SetCache(int on) = 0;
    virtual std::uint8_t IsCacheOn() = 0;
    virtual int SetProperty(const char* name, const char* value) = 0;
    virtual void PushContent(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                             std::size_t contentLength) = 0;
};

class CBrowserManager : public SimBrowser {
public:
    // Registers the browser: with flag 0 creates the browser interface object
    // and returns 1; a non-zero flag registers nothing and returns 0. A
    // second registration is fatal.
    std::uint8_t AddBrowser(int flag);
    bool HasBrowser() const;

    SimUiMessage* PopHistory() override;
    SimUiMessage* ClearHistory() override;
    // `url` (a browser heap block or null) becomes the default message's
    // first text.
    SimUiMessage* PushHistory(char* url) override;
    SimUiMessage* TrimHistory() override;
    SimUiMessage* ClearVars() override;
    SimUiMessage* SetVar(const char* name, const char* value) override;
    void NavigateHome() override;
    void SetSetting(const void* record) override;
    void NavigateTo(const char* url) override;
    SimUiMessage* RequestSetting(const void* record) override;
    void SetCache(int on) override;
    std::uint8_t IsCacheOn() override;
    int SetProperty(const char* name, const char* value) override;
    void PushContent(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                     std::size_t contentLength) override;

    // Test hooks: registers `browser` in place of the interface object (the
    // manager takes it over); drops the registered browser.
    void SetBrowserForTest(SimBrowser* browser);
    void ResetForTest();

private:
    SimBrowser& Browser(const char* operation);
    // Written once at start-up, read by every thread afterwards.
    std::atomic<SimBrowser*> browser_{nullptr};
};

// The manager, created on first use.
CBrowserManager* SimBrowserManagerGet();
