// The wait note delegate on a running UI task with the panel server (the
// common dialogs' harness): the delay that shows nothing when the owner is
// done first, the minimum display time once the note shows, the stay flag,
// and the end key on a cancellable note and on one that is not. The
// delegates' timers are fired by the test (0x1A1A with their handle and
// user byte) after the test has read the ticks each was started with, so
// that the phone's time of every step is the one the test gives it.
#include <gtest/gtest.h>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "panel_app.h"
#include "ucs2.h"
#include "wait_deleg.h"
#include "kmf_msg.h"

namespace wait_deleg_test {

namespace {

using namespace dialog_test;
using D = wait_delegApplication;

const ucs2_char kText[] = {'W', 'a', 'i', 't', 0};

// The wait delegates that live in the UI task (run there).
std::vector<D*> Live() {
    std::vector<D*> out;
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        if (!CL_IsProxy(d) && ooc_class_of(d) == &wait_delegApplication_Class) out.push_back(static_cast<D*>(d));
        ooc_send0(d, CL_RELEASE);
    }
    return out;
}
std::size_t LiveCount() {
    std::size_t n = 0;
    InUi([&] { n = Live().size(); });
    return n;
}

// The ticks the delegate's timer was started with; the timer is then
// stopped on the phone's clock, to be fired by the test (run in the UI
// task).
std::uint32_t TakeTimer(D* d) {
    const std::uint32_t ticks = CM_Timer_Started(d->timer);
    CM_Timer_Stop(d->timer);
    return ticks;
}
void Fire(D* d) { ooc_send(d, CM_TIMER_EXPIRY, d->timer, 1, 0); }

WaitNoteStart Block(std::uint16_t delay_ms, std::uint16_t display_ms, std::uint8_t stay, std::uint8_t may_cancel,
                    std::uint8_t parent) {
    WaitNoteStart s{};
    s.show = 1;
    s.display_ms = display_ms;
    s.text = ooc_ptr(kText);
    s.value = 0xB8;
    s.delay_ms = delay_ms;
    s.stay = stay;
    s.may_cancel = may_cancel;
    s.parent = parent;
    return s;
}

// Creates an outer delegate for the caller and starts it with `block`;
// the ticks its delay timer was started with.
D* StartOuter(const WaitNoteStart& block, std::uint32_t* delay_ticks) {
    D* d = static_cast<D*>(wait_delegApplication_create(0, Caller()));
    EXPECT_NE(d, nullptr);
    if (!d) return nullptr;
    EXPECT_EQ(d->state, WAIT_WAIT_START);
    ooc_send1(d, WAIT_DELEG_START, ooc_ptr(&block));
    *delay_ticks = TakeTimer(d);
    return d;
}

// ---- Scenarios ----

// Done 100 ms after a start with delay 0: the default delay of 50 ticks
// (250 ms) has not run out, so no note is shown and the delegate ends.
void DoneBeforeTheDelay() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    const WaitNoteStart block = Block(0, 0, 0, 1, 0);
    InUi([&] {
        std::uint32_t delay = 0;
        D* d = StartOuter(block, &delay);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(delay, WAIT_DEFAULT_DELAY_TICKS);
        EXPECT_EQ(d->state, WAIT_DELAYING);
        // 100 ms (20 ticks) on: the owner is done.
        ASSERT_LT(20u, delay);
        ooc_send0(d, WAIT_DELEG_DONE);
        EXPECT_EQ(Live().size(), 1u) << "no inner delegate was made";
    });
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
    EXPECT_TRUE(Events().empty()) << "the owner hears nothing of a wait that ends";
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() == blocks; })) << LiveBlocks() << " blocks, " << blocks << " before";
}

// The note appears when the delay runs out; the owner is done 50 ms later
// (display time 0): the note stays until 800 ms after it appeared.
void DoneSoonAfterTheNote() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    const WaitNoteStart block = Block(100, 0, 0, 0, 0);
    D* outer = nullptr;
    D* inner = nullptr;
    InUi([&] {
        std::uint32_t delay = 0;
        outer = StartOuter(block, &delay);
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(delay, 20u) << "100 ms";
        Fire(outer);
        EXPECT_EQ(outer->state, WAIT_SHOWING_INNER);
        inner = static_cast<D*>(outer->inner);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->state, WAIT_SHOWN);
        EXPECT_EQ(TakeTimer(inner), WAIT_DEFAULT_DISPLAY_TICKS) << "800 ms";
    });
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return inner->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InUi([&] {
        // 50 ms (10 ticks) after the note appeared the owner is done: the
        // outer delegate ends, the note stays.
        ooc_send0(outer, WAIT_DELEG_DONE);
        const auto live = Live();
        ASSERT_EQ(live.size(), 2u) << "the outer delegate closes its panel first";
        EXPECT_EQ(outer->state, WAIT_ENDED);
        EXPECT_EQ(inner->state, WAIT_SHOWN);
        EXPECT_TRUE(inner->flags & WAIT_FLAG_END_REQUESTED);
    });
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 1; }));
    InUi([&] {
        ASSERT_EQ(Live(), std::vector<D*>{inner}) << "the note stays until its time has passed";
        // 800 ms after it appeared.
        Fire(inner);
    });
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() == blocks; })) << LiveBlocks() << " blocks, " << blocks << " before";
}

// Stay flag 1, parent flag 0: after 0x8870 the delegate stays in Idle until
// the owner sends 0x8874. With parent flag 1 the stay flag is not taken.
void StayUntilAbandoned() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    const WaitNoteStart stay = Block(0, 0, 1, 0, 0);
    const WaitNoteStart parented = Block(0, 0, 1, 0, 1);
    D* d = nullptr;
    InUi([&] {
        std::uint32_t delay = 0;
        d = StartOuter(stay, &delay);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->flags & WAIT_FLAG_STAY);
        ooc_send0(d, WAIT_DELEG_DONE);
        EXPECT_EQ(d->state, WAIT_IDLE);
        ooc_send0(d, WAIT_DELEG_DONE);  // only marks the end asked for
        EXPECT_EQ(d->state, WAIT_IDLE);
    });
    Settle();
    ASSERT_EQ(LiveCount(), 1u) << "it waits for the owner's 0x8874";
    InUi([&] { ooc_send0(d, WAIT_DELEG_ABANDON); });
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));

    InUi([&] {
        std::uint32_t delay = 0;
        d = StartOuter(parented, &delay);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->state, WAIT_DELAYING_PARENT);
        EXPECT_FALSE(d->flags & WAIT_FLAG_STAY);
        ooc_send0(d, WAIT_DELEG_DONE);
        EXPECT_EQ(d->state, WAIT_ENDED);
    });
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() == blocks; })) << LiveBlocks() << " blocks, " << blocks << " before";
}

// The end key on the note: a cancellable one gives the outer delegate's
// owner 0x8877 once and both delegates end; on one that is not
// cancellable nothing happens.
void EndKeyOnTheNote() {
    for (const std::uint8_t may_cancel : {1, 0}) {
        SCOPED_TRACE(may_cancel ? "cancellable" : "not cancellable");
        const unsigned blocks = LiveBlocks();
        ClearResults();
        const WaitNoteStart block = Block(0, 0, 0, may_cancel, 0);
        D* outer = nullptr;
        D* inner = nullptr;
        InUi([&] {
            std::uint32_t delay = 0;
            outer = StartOuter(block, &delay);
            ASSERT_NE(outer, nullptr);
            Fire(outer);
            inner = static_cast<D*>(outer->inner);
            ASSERT_NE(inner, nullptr);
            TakeTimer(inner);
        });
        ASSERT_NE(inner, nullptr);
        ASSERT_TRUE(SettleUntil([&] { return inner->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
        Key(0xE002);
        if (may_cancel) {
            ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
            Key(0xE002);
            Settle();
            EXPECT_EQ(Events(), std::vector<std::uint16_t>{WAIT_DELEG_CANCELLED});
        } else {
            Settle();
            EXPECT_EQ(LiveCount(), 2u) << "the key is ignored";
            EXPECT_TRUE(Events().empty());
            InUi([&] { ooc_send0(outer, WAIT_DELEG_ABANDON); });
            ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
            // The note took the key's release but not its press: the
            // panels below it hold the key as pressed (one record each)
            // until a release reaches them, as the next press of the key
            // does now that the note is gone.
            Key(0xE002);
            EXPECT_TRUE(Events().empty());
        }
        EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() == blocks; })) << LiveBlocks() << " blocks, " << blocks << " before";
    }
}

// A key on the waiting panel cancels a cancellable wait before the note.
void KeyWhileDelaying() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    const WaitNoteStart block = Block(0, 0, 0, 1, 0);
    D* d = nullptr;
    InUi([&] {
        std::uint32_t delay = 0;
        d = StartOuter(block, &delay);
    });
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return d->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    Key('5');
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{WAIT_DELEG_CANCELLED});
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() == blocks; })) << LiveBlocks() << " blocks, " << blocks << " before";
}

// The note alone, as the outer delegate drives it: started with 0x8873, it
// opens its note and starts its minimum time; 0x8872 ends it at once. Run
// first: the layer that notes open under (parent handle 7) makes the list
// of its panels with its first one and keeps it for the life of the
// system, so the other cases count blocks after it.
void InnerAlone() {
    ClearResults();
    D* inner = nullptr;
    const WaitNoteInnerStart start{ooc_ptr(kText), 0xB8, 0, 1};
    InUi([&] {
        inner = static_cast<D*>(wait_delegApplication_create(0, Caller()));
        ASSERT_NE(inner, nullptr);
        ooc_send1(inner, WAIT_DELEG_START_INNER, ooc_ptr(&start));
        EXPECT_EQ(inner->state, WAIT_SHOWN);
        EXPECT_EQ(TakeTimer(inner), WAIT_DEFAULT_DISPLAY_TICKS) << "0 ms: 800 ms";
    });
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return inner->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InUi([&] { ooc_send0(inner, WAIT_DELEG_END_NOW); });
    ASSERT_TRUE(SettleUntil([] { return LiveCount() == 0; }));
    EXPECT_TRUE(Events().empty()) << "ended by its outer delegate, it tells nobody";
}

void Scenario() {
    InnerAlone();
    DoneBeforeTheDelay();
    DoneSoonAfterTheNote();
    StayUntilAbandoned();
    EndKeyOnTheNote();
    KeyWhileDelaying();
}

TEST(WaitDeleg, DelayMinimumTimeStayAndCancelOnTheUiTask) { dialog_test::Run(Scenario); }

}  // namespace

}  // namespace wait_deleg_test
