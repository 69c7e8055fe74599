// The logical-memory base: the access table for every kind and state, the
// holder limit, exclusive holds, switchable and unavailable memories, the
// options, initialisation, record comparison for the sort orders and the
// sort keys of names and numbers for both compare managers.
#include <gtest/gtest.h>

#include <vector>

#include "os_mem.h"
#include "pb_memif.h"
#include "pb_memif_double.h"
#include "pb_protocol.h"

namespace pb_memif_test {
namespace {

using namespace pb_memif_double;

// Fixture that compares the number of live memory blocks before and after a test. A fixture that
// overrides SetUp must call this one first: otherwise live_ stays 0 and blocks that existed before
// the test would count as left over.
class LeakCheck : public ::testing::Test {
protected:
    void SetUp() override { live_ = os_live_blocks_for_test().size(); }
    void TearDown() override { EXPECT_EQ(os_live_blocks_for_test().size(), live_) << "memory blocks left"; }

private:
    std::size_t live_ = 0;
};

// Returns the status of the request. The state it leads to is read from m->access, so tests check
// both: a refusal must also leave the state as it was.
OocWord Access(PbLogicalMemory* m, std::uint8_t kind) { return ooc_send1(m, PB_MEM_ACCESS, kind); }

// ---- Access control ----

struct Cell {
    OocWord result;
    int state;  // the new state; -1 unchanged
};
// Granted, and the state becomes s.
constexpr Cell St(int s) { return {PB_ACCESS_GRANTED, s}; }
// Refused with status r; the state must not move.
constexpr Cell Re(OocWord r) { return {r, -1}; }
// Granted without effect on the state. In the release row this is the cell for state 0, so a
// release with no holder does not count down below zero.
constexpr Cell Keep() { return {PB_ACCESS_GRANTED, -1}; }

// The columns of kTable, in this order. 0 is free, 1 to 249 count the shared holders, 250 is the
// exclusive hold and 251 to 255 belong to start-up. 1, 248 and 249 stand for the counts: the
// lowest and the two at the limit.
constexpr std::uint8_t kStates[] = {0, 1, 248, 249, 250, 251, 252, 253, 254, 255};
constexpr OocWord R21 = PB_STATUS_RESERVED, R25 = PB_STATUS_UNAVAILABLE, R27 = PB_STATUS_NOT_INITIALISED;

// One request kind with its expected outcome per state. The position of a cell is its index in
// kStates, so a state added there needs a cell at the same place in each row, and the sizes of 10
// and the loop bound must follow.
struct KindRow {
    std::uint8_t kind;
    Cell cells[10];  // for the states of kStates
};

// Example: the row of kind 1 has St(249) at index 2, so a shared request in state 248 is granted
// and gives 249; at index 3, state 249, it is refused. Kind 0 takes 249 back to 248 but 250
// straight to 0, as an exclusive hold is one holder and not a count. Kinds 3, 5, 11 and 200 are
// granted and change nothing, whether in the middle of the range or far past it.
const KindRow kTable[] = {
    {0, {Keep(), St(0), St(247), St(248), St(0), Re(R27), Re(R27), Re(R27), Re(R27), Re(R27)}},
    {1, {St(1), St(2), St(249), Re(R21), Re(R21), Re(R21), Re(R27), Re(R27), Re(R27), Re(R27)}},
    {2, {St(250), Re(R21), Re(R21), Re(R21), Re(R21), Re(R27), Re(R27), Re(R27), Re(R27), Re(R27)}},
    {3, {Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep()}},
    {4, {Re(R25), Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), St(254), St(254), Re(R21), St(254)}},
    {5, {Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep()}},
    {6, {St(255), St(255), St(255), St(255), St(255), St(255), St(255), St(255), St(255), St(255)}},
    {7, {Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), St(0), St(0), St(0), St(0), St(0)}},
    {8, {Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), St(253), Re(R21), St(253), St(253), Re(R21)}},
    {9, {St(252), St(252), St(252), St(252), St(252), St(252), St(252), St(252), St(252), St(252)}},
    {10, {Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), Re(R21), St(251), Re(R21)}},
    {11, {Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep()}},
    {200, {Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep(), Keep()}},
};

TEST(PbMemAccess, EveryKindInEveryState) {
    for (const KindRow& row : kTable)
        for (int i = 0; i < 10; ++i) {
            // Built anew for every cell, because the request before may have changed the state.
            // The access rules need no managers, so all three are null.
            PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 10, 5);
            m.access = kStates[i];
            SCOPED_TRACE(::testing::Message() << "kind " << int(row.kind) << " state " << int(kStates[i]));
            EXPECT_EQ(Access(&m, row.kind), row.cells[i].result);
            // A negative cell state means unchanged, so the starting state is what must be found
            // again.
            EXPECT_EQ(m.access, row.cells[i].state < 0 ? kStates[i] : row.cells[i].state);
        }
}

TEST(PbMemAccess, SharedHoldersUpToTheLimit) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 10, 5);
    m.access = PB_ACCESS_READY;
    // While the memory is shared, the state is the number of holders, so after the i-th grant it
    // reads i.
    for (int i = 1; i <= 249; ++i) {
        ASSERT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_ACCESS_GRANTED) << i;
        ASSERT_EQ(m.access, i);
    }
    // A 250th holder would make the count 250, which is the value of the exclusive hold, so the
    // request is refused at 249.
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_RESERVED);
    EXPECT_EQ(m.access, 249);
    // Here i is the count after the release. The exclusive request comes first, while i + 1
    // holders remain, so it is refused on every pass, including the last one with a single holder.
    for (int i = 248; i >= 0; --i) {
        ASSERT_EQ(Access(&m, PB_ACCESS_ACQUIRE_EXCLUSIVE), PB_STATUS_RESERVED) << i;
        ASSERT_EQ(Access(&m, PB_ACCESS_RELEASE), PB_ACCESS_GRANTED);
        ASSERT_EQ(m.access, i);
    }
    // The count is back at 0, the one state from which an exclusive hold is granted.
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_EXCLUSIVE), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, PB_ACCESS_EXCLUSIVE);
}

TEST(PbMemAccess, ExclusiveHoldKeepsSharersOut) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 10, 5);
    m.access = PB_ACCESS_READY;
    EXPECT_EQ(ooc_send0(&m, PB_MEM_IS_BUSY), 0u);
    // Locking with 1 asks for the exclusive hold and with 0 releases it, so the answers are the
    // same statuses as those of the access request.
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 1), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 250);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_IS_BUSY), 1u);
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_RESERVED);
    // The hold is not counted: a second lock is refused even without a release between, and the
    // one release below frees the memory.
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 1), PB_STATUS_RESERVED);
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 0), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 0);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_IS_BUSY), 0u);
    // A memory never initialised is busy and refuses both holds.
    m.access = PB_ACCESS_NOT_INITIALISED;
    // Busy means any state but ready here, not just a hold: 255 has no holder and still answers 1.
    EXPECT_EQ(ooc_send0(&m, PB_MEM_IS_BUSY), 1u);
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 1), PB_STATUS_NOT_INITIALISED);
}

TEST(PbMemAccess, SwitchableMemoryOffAndOn) {
    // Switchable but without the on option, so the memory starts switched off although its access
    // state is ready.
    PbLogicalMemory m =
        pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 300, PB_MEM_PHONE, PB_MEM_OPT_SWITCHABLE);
    m.access = PB_ACCESS_READY;
    EXPECT_EQ(ooc_send0(&m, PB_MEM_GET_OPTION), 0u);
    // Being switched off has a status of its own, so a caller can tell it from a memory that
    // others hold.
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_SWITCHED_OFF);
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_EXCLUSIVE), PB_STATUS_SWITCHED_OFF);
    EXPECT_EQ(m.access, 0);
    // The other kinds are not held back by the switch.
    EXPECT_EQ(Access(&m, PB_ACCESS_RELEASE), PB_ACCESS_GRANTED);
    EXPECT_EQ(Access(&m, PB_ACCESS_MARK_CHANGED), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 252);
    m.access = PB_ACCESS_READY;
    EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 1), 1u);
    EXPECT_EQ(m.options, PB_MEM_OPT_SWITCHABLE | PB_MEM_OPT_ON);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_GET_OPTION), 1u);
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 1);
    // Switching off with one shared holder left is accepted. The hold stays counted as 1 and new
    // requests are refused, so the holder can still release later.
    EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 0), 1u);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_GET_OPTION), 0u);
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_SWITCHED_OFF);
    EXPECT_EQ(m.access, 1);
}

TEST(PbMemAccess, NotSwitchableIgnoresTheSwitch) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 250, PB_MEM_SIM);
    m.access = PB_ACCESS_READY;
    // A memory without the switchable option reports itself as on, although its options are 0.
    EXPECT_EQ(ooc_send0(&m, PB_MEM_GET_OPTION), 1u);
    // The answer 0 means that the option was not taken. Both values are refused, so the on option
    // cannot appear in a memory that has no switch.
    EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 1), 0u);
    EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 0), 0u);
    EXPECT_EQ(m.options, 0);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_GET_OPTION), 1u);
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_ACCESS_GRANTED);
    // Options other than 16 and 32 are refused.
    for (OocWord option : {0u, 1u, 15u, 17u, 31u, 33u, 64u}) EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, option, 1), 0u);
    EXPECT_EQ(m.options, 0);
}

TEST(PbMemAccess, UnavailableRefusesEveryAcquisition) {
    for (std::uint8_t options : {std::uint8_t{0}, PB_MEM_OPT_SWITCHABLE,
                                 static_cast<std::uint8_t>(PB_MEM_OPT_SWITCHABLE | PB_MEM_OPT_ON)})
        for (std::uint8_t state : kStates) {
            // Each pair of options and state gets a fresh memory, to show that unavailable is
            // decided before either of them.
            PbLogicalMemory m =
                pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 250, PB_MEM_SIM, options);
            m.access = state;
            SCOPED_TRACE(::testing::Message() << "options " << int(options) << " state " << int(state));
            EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_UNAVAILABLE, 1), 1u);
            // Without the unavailable option, state 255 would answer not initialised, and a
            // switchable memory that is off would answer switched off. Both give way to
            // unavailable here.
            EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_UNAVAILABLE);
            EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_EXCLUSIVE), PB_STATUS_UNAVAILABLE);
            EXPECT_EQ(m.access, state);
            EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_UNAVAILABLE, 0), 1u);
            // Clearing the option must give back exactly the options from before, with the switch
            // bits untouched.
            EXPECT_EQ(m.options, options);
        }
    // Releasing and the start-up kinds still work while unavailable.
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 250, PB_MEM_SIM,
                                                PB_MEM_OPT_UNAVAILABLE);
    m.access = 250;
    EXPECT_EQ(Access(&m, PB_ACCESS_RELEASE), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 0);
    // Initialisation cannot begin from state 0, where the table refuses it. Marking the memory
    // changed moves it to 252 first, and from there it goes to 254.
    EXPECT_EQ(Access(&m, PB_ACCESS_MARK_CHANGED), PB_ACCESS_GRANTED);
    EXPECT_EQ(Access(&m, PB_ACCESS_BEGIN_INIT), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 254);
}

// Two request handlers that each run in several steps with a wait between
// them: the access state keeps a writer's steps apart from readers and
// another writer until the writer's single release, and lets readers share.
TEST(PbMemAccess, HoldsSpanTheStepsOfARequest) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 250, PB_MEM_SIM);
    m.access = PB_ACCESS_READY;
    // Stands for a request whose work is spread over several calls. The step is kept here between
    // calls, while the hold itself lives in the memory's access state.
    struct Handler {
        std::uint8_t kind;  // the hold it takes
        int step = 0;       // 0 not started, 1 holding and waiting, 2 done
        int refusals = 0;
    };
    // Each call runs one step: take the hold (or be refused and retry on the
    // next call), wait for an answer, then finish and release once.
    auto run = [&](Handler& h) {
        if (h.step == 0) {
            const OocWord r = Access(&m, h.kind);
            if (r != PB_ACCESS_GRANTED) {
                EXPECT_EQ(r, PB_STATUS_RESERVED);
                // The step stays 0, so the next call asks again. A refused handler holds nothing
                // and must not release: that would take away another handler's hold.
                ++h.refusals;
                return;
            }
            h.step = 1;
        } else if (h.step == 1) {
            // Reached once per handler, because the step moves on to 2 and further calls do
            // nothing. A second release would lower the count of a reader still at work.
            EXPECT_EQ(Access(&m, PB_ACCESS_RELEASE), PB_ACCESS_GRANTED);
            h.step = 2;
        }
    };
    Handler writer{PB_ACCESS_ACQUIRE_EXCLUSIVE}, reader1{PB_ACCESS_ACQUIRE_SHARED}, reader2{PB_ACCESS_ACQUIRE_SHARED},
        writer2{PB_ACCESS_ACQUIRE_EXCLUSIVE};
    run(writer);   // holds; its answer is awaited
    run(reader1);  // refused while the writer waits
    run(writer2);  // refused too
    EXPECT_EQ(m.access, PB_ACCESS_EXCLUSIVE);
    run(writer);   // finishes and releases
    EXPECT_EQ(m.access, PB_ACCESS_READY);
    run(reader1);
    run(reader2);  // readers share
    // Both readers hold now, so the state is their count. It takes a release from each before a
    // writer can get in.
    EXPECT_EQ(m.access, 2);
    run(writer2);  // refused while they read
    run(reader1);
    run(reader2);
    EXPECT_EQ(m.access, PB_ACCESS_READY);
    // The first call takes the exclusive hold, the second finishes and releases it.
    run(writer2);
    run(writer2);
    EXPECT_EQ(m.access, PB_ACCESS_READY);
    EXPECT_EQ(writer.refusals, 0);
    EXPECT_EQ(reader1.refusals, 1);
    EXPECT_EQ(reader2.refusals, 0);
    // One refusal while the first writer held, one while the two readers did.
    EXPECT_EQ(writer2.refusals, 2);
    EXPECT_EQ(writer2.step, 2);
}

TEST(PbMemAccess, StartUpPaths) {
    // Not initialised -> being initialised -> initialised -> ready; a change
    // during initialisation and a change outside.
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 250, PB_MEM_SIM);
    // A new image starts as not initialised, which is why other tests set the state to ready by
    // hand.
    EXPECT_EQ(m.access, 255);
    EXPECT_EQ(Access(&m, PB_ACCESS_BEGIN_INIT), PB_ACCESS_GRANTED);
    EXPECT_EQ(Access(&m, PB_ACCESS_CHANGED_DURING_INIT), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 253);
    // A change that arrives while initialisation runs moves 254 to 253, and from there it cannot
    // be completed. It has to begin again, or the change would be missed.
    EXPECT_EQ(Access(&m, PB_ACCESS_INIT_DONE), PB_STATUS_RESERVED);
    EXPECT_EQ(Access(&m, PB_ACCESS_BEGIN_INIT), PB_ACCESS_GRANTED);
    EXPECT_EQ(Access(&m, PB_ACCESS_INIT_DONE), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 251);
    // State 251 is initialised but not yet ready: holds are refused as reserved, no longer as not
    // initialised, until the memory is made ready.
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_RESERVED);
    EXPECT_EQ(Access(&m, PB_ACCESS_MAKE_READY), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 0);
    // A ready memory refuses to begin initialisation; it has to be marked changed first.
    EXPECT_EQ(Access(&m, PB_ACCESS_BEGIN_INIT), PB_STATUS_UNAVAILABLE);
    EXPECT_EQ(Access(&m, PB_ACCESS_MARK_CHANGED), PB_ACCESS_GRANTED);
    EXPECT_EQ(Access(&m, PB_ACCESS_ACQUIRE_SHARED), PB_STATUS_NOT_INITIALISED);
    // Making ready also works straight from 252, without a new initialisation between.
    EXPECT_EQ(Access(&m, PB_ACCESS_MAKE_READY), PB_ACCESS_GRANTED);
    EXPECT_EQ(m.access, 0);
}

// ---- Initialisation and the small events ----

class PbMemBase : public LeakCheck {
protected:
    // The base's SetUp runs first, so blocks allocated by the lines after it would count as the
    // test's own. The managers need their class set before any message is sent to them. other_loc_
    // is left for the test that uses it.
    void SetUp() override {
        LeakCheck::SetUp();
        loc_mgr_init(&loc_, 10);
        olm_.cls = &OrderListMgr_Class;
        cmp_.cls = &CompareMgrDouble_Class;
        fdn_.cls = &FdnCompareMgrDouble_Class;
    }
    LocMgr loc_{};
    LocMgr other_loc_{};
    OrderListMgr olm_{};
    CompareMgrDouble cmp_{};
    CompareMgrDouble fdn_{};
};

TEST_F(PbMemBase, InitStoresWhatIsGivenAndResetsTheLocations) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, &loc_, &olm_, &cmp_, 10, PB_MEM_PHONE);
    loc_mgr_use(&loc_, {1, 2, 3});
    // A zero argument means keep what the image already holds, so the id and both managers stay.
    EXPECT_EQ(ooc_send(&m, PB_MEM_INIT, 0, 0, 0), 0u);
    EXPECT_EQ(m.id, PB_MEM_PHONE);
    EXPECT_EQ(m.location_mgr, &loc_);
    EXPECT_EQ(m.order_list_mgr, &olm_);
    EXPECT_EQ(loc_.resets, 1);
    // Locations are numbered from 1 and the array from 0, so free[0] is location 1, which was in
    // use before the reset.
    EXPECT_TRUE(loc_.free[0]);
    loc_mgr_init(&other_loc_, 4);
    OrderListMgr other_olm{};
    other_olm.cls = &OrderListMgr_Class;
    EXPECT_EQ(ooc_send(&m, PB_MEM_INIT, PB_MEM_VOICE_MAILBOX, ooc_ptr(&other_loc_), ooc_ptr(&other_olm)), 0u);
    EXPECT_EQ(m.id, PB_MEM_VOICE_MAILBOX);
    EXPECT_EQ(m.location_mgr, &other_loc_);
    EXPECT_EQ(m.order_list_mgr, &other_olm);
    EXPECT_EQ(other_loc_.resets, 1);
    // Only the manager that is now in place was reset; the replaced one keeps its count of 1.
    EXPECT_EQ(loc_.resets, 1);
    // Without a location manager nothing is reset.
    PbLogicalMemory log = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &cmp_, 20, PB_MEM_CALL_LOG_1);
    EXPECT_EQ(ooc_send(&log, PB_MEM_INIT, 0, 0, 0), 0u);
    EXPECT_EQ(log.location_mgr, nullptr);
    EXPECT_EQ(log.access, 255);  // initialisation leaves the access state alone
}

TEST_F(PbMemBase, SmallEvents) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, &loc_, &olm_, &cmp_, 10, PB_MEM_PHONE);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_NOOP), 0u);
    EXPECT_EQ(ooc_send0(&m, PB_MEM_GET_ORDER_LIST_MGR), ooc_ptr(&olm_));
    PbLogicalMemory bare = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 10, 9);
    EXPECT_EQ(ooc_send0(&bare, PB_MEM_GET_ORDER_LIST_MGR), 0u);
    // The new iterator belongs to the caller, who ends it with OOC_DELETE. It starts in location
    // order with no list of its own.
    auto* it = reinterpret_cast<PbIterator*>(ooc_send0(&m, PB_MEM_NEW_ITERATOR));
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->cls, &IteratorClass);
    EXPECT_EQ(it->memory, &m);
    EXPECT_EQ(it->order_kind, PB_ORDER_LOCATION);
    EXPECT_EQ(it->list, nullptr);
    ooc_send0(it, OOC_DELETE);
}

// A memory class derived from the base, as the stores are: its own fields
// behind the base's, its own initialisation on top of the base's, and an
// access override that the base's lock goes through.
struct DerivedMemory {
    // Must stay the first member: the base's handlers get the address of the whole object and use
    // it as a PbLogicalMemory.
    PbLogicalMemory base;
    void* physical;
    std::uint8_t list_cursor;
    int accesses;
};

// Declared ahead because the handlers below name the class in their calls to the base, while the
// class needs their event table.
extern const OocClass DerivedMemory_Class;

OocWord Derived_Init(void* obj, std::uint16_t id, OocWord status, OocWord, OocWord) {
    auto* m = static_cast<DerivedMemory*>(obj);
    // The class passed is the one that defines this handler, so the search goes on from its
    // parent. The arguments are zeros and not passed through: the first one here is a status
    // pointer, which the base would take for a new memory id.
    ooc_send_super(&DerivedMemory_Class, obj, id, 0, 0, 0);
    m->list_cursor = 0;
    *reinterpret_cast<std::uint8_t*>(status) = 1;
    // Differs from the base's 0, so the test can see that this handler's answer reaches the
    // sender.
    return 2;
}

OocWord Derived_Access(void* obj, std::uint16_t id, OocWord kind, OocWord, OocWord) {
    // Counts the requests that come through the override, including those that the base's lock
    // sends to the object.
    ++static_cast<DerivedMemory*>(obj)->accesses;
    return ooc_send_super(&DerivedMemory_Class, obj, id, kind, 0, 0);
}

// The entry {0, nullptr} ends the table and is not part of the event count of 2 in the class
// below.
const OocEvent kDerivedEvents[] = {{PB_MEM_INIT, Derived_Init}, {PB_MEM_ACCESS, Derived_Access}, {0, nullptr}};
const OocClass DerivedMemory_Class = {&DerivedMemory_Class, &AbstractMemoryClass, kDerivedEvents, 2,
                                      sizeof(DerivedMemory), "DerivedMemory"};

TEST_F(PbMemBase, DerivedMemoryKeepsTheBaseBehaviour) {
    // list_cursor starts at 3 so that its clearing by the derived initialisation can be seen.
    DerivedMemory m{pb_logical_memory_image(&DerivedMemory_Class, &loc_, &olm_, &cmp_, 10, PB_MEM_PHONE,
                                            PB_MEM_OPT_SWITCHABLE),
                    nullptr, 3, 0};
    loc_mgr_use(&loc_, {4});
    std::uint8_t status = 0;
    EXPECT_EQ(ooc_send1(&m, PB_MEM_INIT, ooc_ptr(&status)), 2u);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m.list_cursor, 0);
    EXPECT_EQ(m.base.id, PB_MEM_PHONE);  // kept by the base
    EXPECT_EQ(m.base.location_mgr, &loc_);
    EXPECT_EQ(loc_.resets, 1);
    EXPECT_TRUE(loc_.free[3]);
    m.base.access = PB_ACCESS_READY;
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 1), PB_STATUS_SWITCHED_OFF);
    EXPECT_EQ(ooc_send2(&m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 1), 1u);
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 1), PB_ACCESS_GRANTED);
    EXPECT_EQ(ooc_send1(&m, PB_MEM_SET_LOCK, 0), PB_ACCESS_GRANTED);
    // The refused lock, the granted lock and the unlock. Initialisation and the option do not pass
    // through the access event.
    EXPECT_EQ(m.accesses, 3);
    auto* it = reinterpret_cast<PbIterator*>(ooc_send0(&m, PB_MEM_NEW_ITERATOR));
    EXPECT_EQ(it->memory, &m.base);
    ooc_send0(it, OOC_DELETE);
}

// ---- Comparison ----

struct Rec {
    Record* r;
    explicit Rec(std::initializer_list<std::pair<std::uint8_t, std::u16string>> fields) : r(pb_record_new(15, 5)) {
        for (const auto& [type, text] : fields) {
            // Named so that the converted text lives until the field has been made from it.
            const auto u = U(text);
            Field* f = pb_field_text_new(type, 0, u.data());
            // The record takes the field over. The destructor deletes just the record, and the
            // leak check would report fields left behind.
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0);
        }
    }
    ~Rec() { pb_record_delete(r); }
    // A copy would delete the same record a second time.
    Rec(const Rec&) = delete;
    Rec& operator=(const Rec&) = delete;
};

class PbMemCompare : public PbMemBase {
protected:
    // idb works both ways: it gives the field id to compare, with 0 for no particular one, and
    // receives the id that the comparison chose. Null asks with 0 and drops the answer.
    OocWord Compare(Record* a, std::uint8_t ida, Record* b, std::uint8_t* idb, std::uint8_t kind) {
        PbMemKey k1{a, ida}, k2{b, idb ? *idb : std::uint8_t{0}};
        const OocWord r = ooc_send(&mem_, PB_MEM_COMPARE, ooc_ptr(&k1), ooc_ptr(&k2), kind);
        if (idb) *idb = k2.field_id;
        return r;
    }
    PbLogicalMemory mem_ = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &cmp_, 10, PB_MEM_PHONE);
};

TEST_F(PbMemCompare, NamesPlaceKeyTwoAgainstKeyOne) {
    struct Case {
        std::u16string a, b;
        OocWord expected;
    };
    // The result tells where key two stands: 0 before key one, 1 a beginning of it, 2 equal, 3 key
    // one with more after it, 4 after it. "Bo" against "Bob" gives 1, and "Bobby" gives 3.
    const Case cases[] = {
        {u"Bob", u"Alice", 0}, {u"Bob", u"Bo", 1}, {u"Bob", u"Bob", 2}, {u"Bob", u"Bobby", 3}, {u"Bob", u"Carl", 4},
    };
    for (const Case& c : cases) {
        Rec a({{PB_FT_NAME, c.a}}), b({{PB_FT_NAME, c.b}});
        std::uint8_t idb = 0;
        EXPECT_EQ(Compare(a.r, 0, b.r, &idb, PB_ORDER_NAME), c.expected) << std::string(c.b.begin(), c.b.end());
        EXPECT_EQ(idb, 1);  // B's name field
    }
    // Shows that the texts went through the compare manager and were not compared by the memory
    // itself.
    EXPECT_GT(cmp_.compares, 0);
}

TEST_F(PbMemCompare, MissingRecordsAndFields) {
    Rec named({{PB_FT_NAME, u"Bob"}}), empty({}), note({{PB_FT_NOTE, u"x"}});
    PbMemKey k1{nullptr, 0}, k2{named.r, 0};
    // 5 lies outside the five order results, so a missing record cannot be taken for a position.
    EXPECT_EQ(ooc_send(&mem_, PB_MEM_COMPARE, ooc_ptr(&k1), ooc_ptr(&k2), PB_ORDER_NAME), 5u);
    // A missing field sorts after a present one, in either place.
    EXPECT_EQ(Compare(named.r, 0, empty.r, nullptr, PB_ORDER_NAME), 4u);
    EXPECT_EQ(Compare(empty.r, 0, named.r, nullptr, PB_ORDER_NAME), 0u);
    EXPECT_EQ(Compare(empty.r, 0, note.r, nullptr, PB_ORDER_NAME), 2u);
    // By location: the type of A's first field.
    EXPECT_EQ(Compare(note.r, 0, named.r, nullptr, PB_ORDER_LOCATION), 4u);
    // All of these are settled by which fields exist, without asking the compare manager.
    EXPECT_EQ(cmp_.compares, 0);
}

TEST_F(PbMemCompare, RecordWithoutNameComparesByItsNumberAfterNames) {
    Rec named({{PB_FT_NAME, u"Zoe"}}), numbered({{PB_FT_NUMBER, u"123"}}), other({{PB_FT_NUMBER, u"456"}});
    std::uint8_t id = 0;
    // With no name in key two, its number is used and its id is returned. A name against a number
    // is decided by the kind of field, so the texts do not matter.
    EXPECT_EQ(Compare(named.r, 0, numbered.r, &id, PB_ORDER_NAME), 4u);  // key 2 (a number) after the name
    EXPECT_EQ(id, 1);
    id = 0;
    EXPECT_EQ(Compare(numbered.r, 0, named.r, &id, PB_ORDER_NAME), 0u);  // key 2 (a name) before the number
    EXPECT_EQ(cmp_.compares, 0);
    // Two records without names compare their numbers as texts.
    EXPECT_EQ(Compare(numbered.r, 0, other.r, nullptr, PB_ORDER_NAME), 4u);
    EXPECT_EQ(Compare(other.r, 0, numbered.r, nullptr, PB_ORDER_NAME), 0u);
    EXPECT_EQ(cmp_.compares, 2);
}

TEST_F(PbMemCompare, BestOfKeyTwosNumbersAndItsFieldId) {
    Rec a({{PB_FT_NUMBER, u"555"}});
    // The ids run from 1 for the name to 5 for 999. Against 555 the numbers give 0, 1, 2 and 4 in
    // turn; the equal one has id 4 and wins, although it is neither the first nor the last.
    Rec b({{PB_FT_NAME, u"B"}, {PB_FT_NUMBER, u"111"}, {PB_FT_NUMBER, u"55"}, {PB_FT_NUMBER, u"555"},
           {PB_FT_NUMBER, u"999"}});
    // Any of B's numbers: the one nearest to equal wins and its id is kept.
    std::uint8_t id = 0;
    EXPECT_EQ(Compare(a.r, 0, b.r, &id, PB_ORDER_NUMBER), 2u);
    EXPECT_EQ(id, 4);
    // A given field id compares that field only.
    id = 3;
    // Field 3 is "55", a beginning of "555", so the answer is 1 even though field 4 would be
    // equal.
    EXPECT_EQ(Compare(a.r, 0, b.r, &id, PB_ORDER_NUMBER), 1u);
    EXPECT_EQ(id, 3);
    id = 5;
    EXPECT_EQ(Compare(a.r, 0, b.r, &id, PB_ORDER_NUMBER), 4u);
    // A's field chosen by its id.
    Rec a2({{PB_FT_NUMBER, u"111"}, {PB_FT_NUMBER, u"999"}});
    id = 0;
    EXPECT_EQ(Compare(a2.r, 2, b.r, &id, PB_ORDER_NUMBER), 2u);
    EXPECT_EQ(id, 5);
    // A prefix is nearer to equal than a difference.
    Rec c({{PB_FT_NUMBER, u"5"}, {PB_FT_NUMBER, u"000"}});
    id = 0;
    // "5" gives 1 and "000" gives 0. Equal is 2, so 1 is nearer and the id is that of "5".
    EXPECT_EQ(Compare(a.r, 0, c.r, &id, PB_ORDER_NUMBER), 1u);
    EXPECT_EQ(id, 1);
}

// ---- Sort keys ----

class PbMemSortKey : public PbMemBase {
protected:
    // Asks for a sort key and checks that nothing is written behind the given size. The size is in
    // bytes, two per character, and must stay below 64, because a terminator is put at
    // buffer[bytes / 2].
    OocWord Key(PbLogicalMemory* m, Record* r, std::uint8_t kind, std::uint8_t id, std::uint8_t bytes,
                std::u16string* key, std::uint8_t* length = nullptr) {
        ucs2_char buffer[32];
        for (auto& c : buffer) c = 0x7777;
        PbSortKeySelector sel{kind, id};
        PbSortKeyBuffer buf{buffer, bytes};
        const OocWord result = ooc_send(m, PB_MEM_GET_SORT_KEY, ooc_ptr(r), ooc_ptr(&sel), ooc_ptr(&buf));
        for (unsigned i = bytes / 2; i < 32; ++i) EXPECT_EQ(buffer[i], 0x7777) << "written past the buffer at " << i;
        // A key that fills the buffer has no terminator, so one is added before the text is read.
        // This must follow the check above, which expects the filler at this place.
        buffer[bytes / 2] = 0;
        *key = S(buffer);
        if (length) *length = buf.length;
        return result;
    }
};

TEST_F(PbMemSortKey, NameKinds) {
    PbLogicalMemory m = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &cmp_, 10, PB_MEM_PHONE);
    Rec r({{PB_FT_NUMBER, u"123"}, {PB_FT_NAME, u"Christopher Robin"}});
    std::u16string key;
    std::uint8_t length = 0;
    for (std::uint8_t kind : {PB_ORDER_NAME, PB_ORDER_NAME_CN_PINYIN, PB_ORDER_NAME_CN_STROKES}) {
        EXPECT_EQ(Key(&m, r.r, kind, 0, 20, &key, &length), 1u);
        // 20 bytes hold 10 characters, so the name is cut after "Christophe" and the length is the
        // full 20.
        EXPECT_EQ(key, u"Christophe");
        EXPECT_EQ(length, 20);
    }
    EXPECT_EQ(Key(&m, r.r, PB_ORDER_NAME, 2, 20, &key), 1u);  // the name's id
    EXPECT_EQ(key, u"Christophe");
    // A short name: the bytes written include its terminator.
    Rec shorty({{PB_FT_NAME, u"Al"}});
    EXPECT_EQ(Key(&m, shorty.r, PB_ORDER_NAME, 0, 20, &key, &length), 1u);
    EXPECT_EQ(key, u"Al");
    // Two letters and the terminator make 3 characters of 2 bytes.
    EXPECT_EQ(length, 6);
    // No name (or not the id asked for): an empty key, still answered 1.
    Rec unnamed({{PB_FT_NUMBER, u"123"}});
    EXPECT_EQ(Key(&m, unnamed.r, PB_ORDER_NAME, 0, 20, &key), 1u);
    EXPECT_EQ(key, u"");
    // Field 1 is the number. An id that is not a name gives an empty key and does not fall back to
    // the name in field 2.
    EXPECT_EQ(Key(&m, r.r, PB_ORDER_NAME, 1, 20, &key), 1u);
    EXPECT_EQ(key, u"");
    // Kinds without a key.
    for (std::uint8_t kind : {PB_ORDER_LOCATION, PB_ORDER_NUMBER_ATTR, std::uint8_t{4}, PB_ORDER_NAME_OR_NUMBER}) {
        EXPECT_EQ(Key(&m, r.r, kind, 0, 20, &key), 0u) << int(kind);
        EXPECT_EQ(key, u"");
    }
}

TEST_F(PbMemSortKey, NumberKeysOfSixDigitsForBothCompareManagers) {
    // Three memories that differ in their compare manager: the plain one, the fixed dialling one
    // and none.
    PbLogicalMemory plain = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &cmp_, 250, PB_MEM_SIM);
    PbLogicalMemory fdn = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, &fdn_, 250, PB_MEM_FDN);
    PbLogicalMemory none = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, nullptr, 250, 19);
    struct Case {
        std::u16string number;
        std::u16string plain, fdn, none;
    };
    // 12 bytes hold 6 characters. The plain manager and a memory without one keep the last six,
    // fixed dialling the first six: 0123456789 gives 456789 and 012345. For 12345p678 the plain
    // manager cuts at the pause first, leaving 12345, while no manager takes the last six of the
    // whole text, 45p678.
    const Case cases[] = {
        {u"0123456789", u"456789", u"012345", u"456789"},
        {u"+441234567890", u"567890", u"+44123", u"567890"},  // the plain manager drops the '+'
        {u"12345p678", u"12345", u"12345p", u"45p678"},      // cut at the pause by the plain manager
        {u"12345", u"12345", u"12345", u"12345"},
        {u"123456", u"123456", u"123456", u"123456"},
        {u"1234567", u"234567", u"123456", u"234567"},
    };
    std::u16string key;
    for (const Case& c : cases) {
        // The number is the second field, so it has to be found by its type and not by its place.
        Rec r({{PB_FT_NAME, u"N"}, {PB_FT_NUMBER, c.number}});
        SCOPED_TRACE(std::string(c.number.begin(), c.number.end()));
        EXPECT_EQ(Key(&plain, r.r, PB_ORDER_NUMBER, 0, 12, &key), 1u);
        EXPECT_EQ(key, c.plain);
        EXPECT_EQ(Key(&fdn, r.r, PB_ORDER_NUMBER, 0, 12, &key), 1u);
        EXPECT_EQ(key, c.fdn);
        EXPECT_EQ(Key(&none, r.r, PB_ORDER_NUMBER, 0, 12, &key), 1u);
        EXPECT_EQ(key, c.none);
    }
    // No number, or not the one asked for: nothing copied, 0.
    Rec unnumbered({{PB_FT_NAME, u"N"}});
    // Unlike a missing name, which gives an empty key and 1, a missing number answers 0.
    EXPECT_EQ(Key(&plain, unnumbered.r, PB_ORDER_NUMBER, 0, 12, &key), 0u);
    Rec numbered({{PB_FT_NUMBER, u"123"}});
    EXPECT_EQ(Key(&plain, numbered.r, PB_ORDER_NUMBER, 2, 12, &key), 0u);
    // A buffer of length 0 copies nothing.
    EXPECT_EQ(Key(&plain, numbered.r, PB_ORDER_NUMBER, 0, 0, &key), 0u);
}

}  // namespace
}  // namespace pb_memif_test
