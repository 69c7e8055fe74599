// The application cancel before a host's load: the clear key pressed and
// released until the phone reports idle, each key once the phone has taken it
// and come to rest; no press more once one left the screen as it was, or
// once the phone did not come to rest within the budget; no press at all
// before the phone has carried out the host's navigation handed to it before.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "SimStatusCounters.h"
#include "SimulationStart.h"
#include "command_port_env.h"

namespace {

using Keys = std::vector<std::pair<SimWord, std::uint16_t>>;
constexpr SimWord kClear = 0xE006;
constexpr std::uint32_t kWaitMs = 60000;

// What the phone does with the clear presses: the first `changing` each
// change the screen; after them the phone goes idle when `idleAfter`, else
// it takes the key without a change.
struct Script {
    const char* name;
    bool idleAtStart;
    int changing;
    bool idleAfter;
    int presses;  // clear presses the cancel makes
    bool idleAtEnd;
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

// A phone's keyboard and idle task on a thread of their own: reads one key,
// carries out what it does, then reports its rest, as the phone's idle wait
// does once its tasks have carried out what the key brought.
class FakePhone {
public:
    explicit FakePhone(const Script& script) : left_(script.changing), idleAfter_(script.idleAfter) {
        thread_ = std::thread([this] { Run(); });
    }
    ~FakePhone() {
        stop_.store(true);
        thread_.join();
    }
    Keys Seen() {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }

private:
    void Run() {
        std::vector<std::uint8_t> frame(128 * 128 * 2, 0);
        while (!stop_.load()) {
            SimWord key = 0;
            std::uint16_t pressed = 0;
            if (OSMboxRead(SimKeyboardMailboxCreate(), 2, &key, &pressed, nullptr, nullptr, nullptr, nullptr) ==
                SIM_OK) {
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    seen_.emplace_back(key, pressed);
                }
                if (key == kClear && pressed && left_ > 0) {
                    --left_;
                    ++frame[0];
                    SimDisplayFrameSubmit(frame.data());
                    if (left_ == 0 && idleAfter_) SimSetPhoneIdle(1);
                }
            }
            SimPhoneAtRest();
        }
    }

    int left_;
    const bool idleAfter_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    Keys seen_;
    std::thread thread_;
};

class CancelAppEnv : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimulationStartResetForTest();
        SimStatusCountersResetForTest();
        SimDisplayPortHandlersSet();
        StartCommandPort(true, false, "UIUseNative=OFF\n");
        SimHandle display = 0;
        ASSERT_EQ(HWCreate("MatrixDisplay", "test", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                           KAVO_HW_NOT_BUFFERED, 0, nullptr, &display),
                  SIM_OK);
        const std::uint32_t init[3] = {SIM_DISPLAY_INIT, 128, 128};
        ASSERT_EQ(HWOutput(display, sizeof init, init), SIM_OK);
        const std::vector<std::uint8_t> first(128 * 128 * 2, 0);
        SimDisplayFrameSubmit(first.data());
        KeyboardMessages();
    }
    void TearDown() override {
        SimStatusCountersResetForTest();
        ResetCommandPort();
        SimulationStartResetForTest();
        CommandPortEnv::TearDown();
    }
    static Keys Presses(int n) {
        Keys keys;
        for (int i = 0; i < n; ++i) keys.insert(keys.end(), {{kClear, 1}, {kClear, 0}});
        return keys;
    }
};

class CancelAppTest : public CancelAppEnv, public ::testing::WithParamInterface<Script> {};
using CancelAppWithoutPhoneTest = CancelAppEnv;

TEST_P(CancelAppTest, PressesTheClearKeyWhileItBringsThePhoneNearerToIdle) {
    const Script& s = GetParam();
    SimSetPhoneIdle(s.idleAtStart ? 1 : 0);
    FakePhone phone(s);
    EXPECT_EQ(QLNSDK_CancelApp(), 0);
    // Each key was taken before the cancel went on: all are seen by now.
    EXPECT_EQ(phone.Seen(), Presses(s.presses));
    EXPECT_EQ(SimPhoneIdle(), s.idleAtEnd ? 1 : 0);
}

// Before, a phone whose front application takes the clear key without a
// change got seven presses over 5.6 s at every load.
INSTANTIATE_TEST_SUITE_P(
    Phones, CancelAppTest,
    ::testing::Values(Script{"IdleAlready", true, 0, false, 0, true},
                      Script{"IdleAfterOne", false, 1, true, 1, true},
                      Script{"IdleAfterThree", false, 3, true, 3, true},
                      Script{"KeyChangesNothing", false, 0, false, 1, false},
                      Script{"TwoChangesThenNothing", false, 2, false, 3, false}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// A navigation handed to the phone just before the cancel: no press goes in
// until the phone has handed it on and the browser's loads have ended (a
// press while the browser loads would close it under the navigation, whose
// request then never leaves); then the presses go on as before.
TEST_F(CancelAppWithoutPhoneTest, ThePressesWaitForTheNavigationHandedBefore) {
    SimSetPhoneIdle(0);
    SimHostNavigationsFollow();
    SimHostNavigationHanded();
    FakePhone phone(Script{"IdleAfterOne", false, 1, true, 1, true});
    std::thread cancel([] { QLNSDK_CancelApp(); });
    const bool waited = SimHostNavigationWaitSeenForTest(kWaitMs);
    EXPECT_TRUE(waited) << "the cancel did not wait for the navigation";
    EXPECT_TRUE(phone.Seen().empty());
    SimBrowserLoadingSet(true);
    SimHostNavigationTaken();
    SimBrowserLoadingSet(false);
    cancel.join();
    EXPECT_EQ(phone.Seen(), Presses(1));
    EXPECT_EQ(SimPhoneIdle(), 1);
}

// What the phone has carried out of the host's navigations.
TEST(HostNavigations, OneIsCarriedOutOnceHandedOnAndTheBrowsersLoadsHaveEnded) {
    struct Step {
        const char* what;
        void (*step)();
        bool carriedOut;
    };
    const Step steps[] = {
        {"not followed: nothing is counted", [] { SimHostNavigationHanded(); }, true},
        {"followed", [] { SimHostNavigationsFollow(); }, true},
        {"handed", [] { SimHostNavigationHanded(); }, false},
        {"its post failed", [] { SimHostNavigationNotHanded(); }, true},
        {"handed again", [] { SimHostNavigationHanded(); }, false},
        {"a load of the user's", [] { SimBrowserLoadingSet(true); }, false},
        {"handed on while it loads", [] { SimHostNavigationTaken(); }, false},
        {"the loads end", [] { SimBrowserLoadingSet(false); }, true},
        {"handed", [] { SimHostNavigationHanded(); }, false},
        {"handed on, no load started", [] { SimHostNavigationTaken(); }, true},
        {"one taken that was not handed (the start-up's)", [] { SimHostNavigationTaken(); }, true},
        {"the next one handed", [] { SimHostNavigationHanded(); }, false},
        {"and handed on", [] { SimHostNavigationTaken(); }, true},
    };
    SimStatusCountersResetForTest();
    for (const Step& s : steps) {
        s.step();
        EXPECT_EQ(SimHostNavigationsCarriedOut(0), s.carriedOut) << s.what;
    }
    SimStatusCountersResetForTest();
}

// No phone comes to rest: the cancel ends at its budget after one press,
// and the release follows the press all the same, so that no clear key stays
// held.
TEST_F(CancelAppWithoutPhoneTest, WithoutARestOnePressIsReleasedAndTheCancelEnds) {
    SimSetPhoneIdle(0);
    EXPECT_EQ(QLNSDK_CancelApp(), 0);
    EXPECT_EQ(KeyboardMessages(), Presses(1));
    EXPECT_EQ(SimPhoneIdle(), 0);
}

}  // namespace
