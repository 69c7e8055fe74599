// The UI managers: the emulator's own window (native UI) and the UI process
// reached over UDP (standard UI) each answer the phone's display and
// life-cycle events with UI messages for the command manager to send.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "SimBrowserManager.h"

struct SimFrameBitmap;

class SimUi {
public:
    virtual ~SimUi() = default;
    virtual void UiVibrate(std::uint32_t ms) = 0;
    // Each returns a UI message list (the caller sends and frees it) or null.
    virtual SimUiMessage* UiShutdown() = 0;
    virtual SimUiMessage* UiPhoneStarted() = 0;
    virtual SimUiMessage* UiPhoneStarting() = 0;
    virtual SimUiMessage* UiDisplayChanged(SimFrameBitmap* frame, float light) = 0;
    virtual SimUiMessage* UiDisplayInit(int width, int height) = 0;
};

constexpr int SIM_UI_STANDARD = 0;
constexpr int SIM_UI_NATIVE = 1;

class CUIManager : public SimUi {
public:
    // Registers a standard (0) or native (1) UI; false for another type or
    // when two are registered.
    bool AddUI(int type);
    unsigned Count() const;

    void UiVibrate(std::uint32_t ms) override;
    SimUiMessage* UiShutdown() override;
    SimUiMessage* UiPhoneStarted() override;
    SimUiMessage* UiPhoneStarting() override;
    SimUiMessage* UiDisplayChanged(SimFrameBitmap* frame, float light) override;
    SimUiMessage* UiDisplayInit(int width, int height) override;

    // Test hook: drops the registered UIs.
    void ResetForTest();

private:
    template <typename Op>
    SimUiMessage* FirstSent(Op op);
    mutable std::mutex lock_;
    std::unique_ptr<SimUi> uis_[2];
    unsigned count_ = 0;
};

CUIManager* SimUiManagerGet();
// Frees every message of a list.
void SimUiMessageListFree(SimUiMessage* list);
