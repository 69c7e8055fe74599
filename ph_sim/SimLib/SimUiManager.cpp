/*
 * Turns the phone's display and life-cycle events into UI message lists. CUIManager hands each
 * event to the registered UIs in the order they were added, returns one of their lists to the
 * caller and frees the rest. CNativeUI acts on the host directly and answers with a message of id
 * -1, which stands for nothing to send; CStandardUI answers with messages that carry the event.
 * Each UI keeps its own display geometry, fixed by its first display initialisation, and answers a
 * shutdown with null until then. With no UI added, events give null.
 */
#include "SimUiManager.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimFrameBitmap.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"
#include "host/thread.h"

namespace {

// Display geometry, set by the first display initialisation (on the
// display's thread); the shutdown asks for the flag from the host's thread.
struct Geometry {
    int bytesPerColumn = 0;
    int height = 0;
    int width = 0;
    std::atomic<bool> initialised{false};
    void Set(int w, int h) {
        // Rounds up to whole bytes at one bit a row: 128 rows give 16 bytes, 65 give 9.
        bytesPerColumn = (h + 7) / 8;
        height = h;
        width = w;
        // Stored last, so that a thread that sees the flag also sees the sizes.
        initialised.store(true);
    }
};

SimUiMessage* Nothing() { return SimUiMessageNew(-1, nullptr, nullptr, nullptr); }

class CNativeUI : public SimUi {
public:
    CNativeUI() { SimTraceWrite("Native UI is active\n"); }
    void UiVibrate(std::uint32_t ms) override {
        SimHost().vibrationSet(1);
        // Blocks the calling thread for the whole vibration.
        host::sleep_ms(ms);
        SimHost().vibrationSet(0);
    }
    SimUiMessage* UiShutdown() override { return geometry_.initialised ? Nothing() : nullptr; }
    SimUiMessage* UiPhoneStarted() override { return Nothing(); }
    SimUiMessage* UiPhoneStarting() override { return Nothing(); }
    SimUiMessage* UiDisplayChanged(SimFrameBitmap* frame, float light) override {
        SimHost().displayFrame(frame, light);
        return Nothing();
    }
    SimUiMessage* UiDisplayInit(int width, int height) override {
        // Only the first call sets the size and reaches the host; a later call with another size
        // changes nothing.
        if (!geometry_.initialised) {
            geometry_.Set(width, height);
            SimHost().displayInit(width, height);
        }
        return Nothing();
    }

private:
    Geometry geometry_;
};

class CStandardUI : public SimUi {
public:
    void UiVibrate(std::uint32_t) override {}
    SimUiMessage* UiShutdown() override {
        return geometry_.initialised ? SimUiMessageNew(255, nullptr, nullptr, nullptr) : nullptr;
    }
    SimUiMessage* UiPhoneStarted() override { return SimUiMessageNew(91, nullptr, nullptr, nullptr); }
    SimUiMessage* UiPhoneStarting() override { return SimUiMessageNew(90, nullptr, nullptr, nullptr); }
    SimUiMessage* UiDisplayChanged(SimFrameBitmap* frame, float) override {
        // No frame goes to the UI process while the window shows the display.
        if (SimWindowShowsDisplay() || !frame) return nullptr;
        // A frame may come before any display initialisation. A size of 128 by 128 is then
        // assumed, and its message is put ahead of the frame in the same list, so that the
        // receiver learns the size first.
        SimUiMessage* init = geometry_.initialised ? nullptr : UiDisplayInit(128, 128);
        // Depth 12 goes out as the raw frame; the other depths as their
        // compact copy.
        const std::uint16_t depth = SimFrameBitmapDepth(frame);
        const std::uint8_t* data = depth == 12 ? SimFrameBitmapRaw(frame) : SimFrameBitmapCompact(frame);
        const std::size_t length = depth == 12 ? SimFrameBitmapRawSize(frame) : SimFrameBitmapCompactSize(frame);
        SimUiMessage* message = FrameMessage(depth, data, length);
        if (!init) return message;
        init->next = message;
        return init;
    }
    SimUiMessage* UiDisplayInit(int width, int height) override {
        if (geometry_.initialised) return Nothing();
        geometry_.Set(width, height);
        // Width and height travel as one byte each, followed by an end byte, so 128 by 128 is sent
        // as 0x80 0x80 0.
        const char size[3] = {static_cast<char>(width), static_cast<char>(height), 0};
        SimUiMessage* message = SimUiMessageNew(94, nullptr, nullptr, nullptr);
        if (!message) return nullptr;
        message->a = static_cast<char*>(SimPhone().heapAlloc(sizeof size));
        if (message->a) SimPhone().heapCopy(message->a, size, sizeof size);
        return message;
    }

private:
    // The frame is binary and may contain zero bytes, so its length goes along as text. The depth
    // is added except for depth 1, which has a message id of its own.
    static SimUiMessage* FrameMessage(std::uint16_t depth, const std::uint8_t* data, std::size_t length) {
        if (!data || length == 0) return nullptr;
        // Room for the ten digits of the largest 32-bit number, 4294967295, and the end.
        char lengthText[11];
        char depthText[11];
        std::snprintf(lengthText, sizeof lengthText, "%u", static_cast<unsigned>(length));
        std::snprintf(depthText, sizeof depthText, "%u", depth);
        SimUiMessage* message =
            SimUiMessageNew(depth == 1 ? 3 : 7, nullptr, lengthText, depth == 1 ? nullptr : depthText);
        if (!message) return nullptr;
        message->a = static_cast<char*>(SimPhone().heapAlloc(length));
        if (!message->a) {
            // A message that gives a length but has no data must not go out, so it is dropped
            // whole.
            SimUiMessageFree(message);
            return nullptr;
        }
        SimPhone().heapCopy(message->a, data, length);
        return message;
    }
    Geometry geometry_;
};

// Looks at the head of the list only.
bool Sends(const SimUiMessage* list) { return list && list->id != -1; }

}  // namespace

void SimUiMessageListFree(SimUiMessage* list) {
    while (list) {
        // Read before the message is freed, as the link lies inside it.
        SimUiMessage* next = list->next;
        SimUiMessageFree(list);
        list = next;
    }
}

bool CUIManager::AddUI(int type) {
    std::lock_guard<std::mutex> guard(lock_);
    if (count_ >= 2 || (type != SIM_UI_STANDARD && type != SIM_UI_NATIVE)) return false;
    SimUi* ui = type == SIM_UI_STANDARD ? static_cast<SimUi*>(new (std::nothrow) CStandardUI)
                                        : static_cast<SimUi*>(new (std::nothrow) CNativeUI);
    if (!ui) SimFatalMessage("** Error: CUIManager::AddUI() - Failed to add UI type %d", type);
    // Slot and count change under one lock, so whoever reads the new count finds the slot filled.
    uis_[count_++].reset(ui);
    return true;
}

unsigned CUIManager::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

void CUIManager::UiVibrate(std::uint32_t ms) {
    // The lock covers only the count, not the call, so a long vibration does not hold up AddUI.
    // Filled slots are read without it, which relies on their staying unchanged until
    // ResetForTest.
    for (unsigned i = 0; i < Count(); ++i) uis_[i]->UiVibrate(ms);
}

// Asks each UI even after an answer is found, because a call can also act on the host. With the
// native UI first and the standard one second, UiPhoneStarted frees the -1 message and returns the
// one with id 91.
template <typename Op>
SimUiMessage* CUIManager::FirstSent(Op op) {
    SimUiMessage* first = nullptr;
    for (unsigned i = 0; i < Count(); ++i) {
        SimUiMessage* result = op(*uis_[i]);
        if (!first && Sends(result)) {
            first = result;
        } else {
            SimUiMessageListFree(result);
        }
    }
    return first;
}

SimUiMessage* CUIManager::UiShutdown() { return FirstSent([](SimUi& ui) { return ui.UiShutdown(); }); }
SimUiMessage* CUIManager::UiPhoneStarted() { return FirstSent([](SimUi& ui) { return ui.UiPhoneStarted(); }); }
SimUiMessage* CUIManager::UiPhoneStarting() { return FirstSent([](SimUi& ui) { return ui.UiPhoneStarting(); }); }
SimUiMessage* CUIManager::UiDisplayInit(int width, int height) {
    return FirstSent([&](SimUi& ui) { return ui.UiDisplayInit(width, height); });
}

// Unlike FirstSent, this takes the first list that is not null, so a message of id -1 counts as an
// answer as well.
SimUiMessage* CUIManager::UiDisplayChanged(SimFrameBitmap* frame, float light) {
    SimUiMessage* first = nullptr;
    for (unsigned i = 0; i < Count(); ++i) {
        SimUiMessage* result = uis_[i]->UiDisplayChanged(frame, light);
        if (!first && result) {
            first = result;
        } else {
            SimUiMessageListFree(result);
        }
    }
    return first;
}

// No event may be running in another thread, since the event loops use the UIs without the lock.
void CUIManager::ResetForTest() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& ui : uis_) ui.reset();
    count_ = 0;
}

CUIManager* SimUiManagerGet() {
    static CUIManager manager;
    return &manager;
}
