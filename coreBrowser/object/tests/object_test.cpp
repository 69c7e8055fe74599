// The object model: class tests, creation with and without constructs, a
// failing construct, secondaries and aggregates, replacement in a subclass,
// and terminate and delete of what is not a dynamic object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "os_mem.h"
#include "rz_object.h"
#include "rzx_mem_ujx.h"

namespace {

// Drives the object system through a small class tree whose constructs and destructs append their
// names to g_calls, so that a test can compare the exact order of the calls. The class records
// name a superclass, a list of secondaries and aggregates, an instance size and the two functions;
// the tests create objects from them with RZ_Object_New or in place with RZ_Object_Initialize.
// g_calls and g_squareResult are shared by the tests, and the fixture resets both before each one.
// Within a test, g_calls is cleared again where only the later calls matter.
std::vector<std::string> g_calls;

// ---- Fixture classes ----
//
// Shape (dynamic) embeds an interface secondary "Drawable" and an aggregate
// "Counter" that itself embeds a secondary "Resettable". Square derives from
// Shape, adds a field, and replaces Drawable with SquareDrawable at the same
// offset.

const RZ_Object_SecondaryClass_t kDrawableInterface = {{RZ_Class(&RZ_Object_Secondary_Class),
                                                        RZ_Object_Core_QuerySecondary},
                                                       0};
const RZ_Object_SecondaryClass_t kResettableInterface = {{RZ_Class(&RZ_Object_Secondary_Class),
                                                          RZ_Object_Core_QuerySecondary},
                                                         0};
// Listed by no class of the tree, so a query for it has to come back null.
const RZ_Object_SecondaryClass_t kUnusedInterface = {{RZ_Class(&RZ_Object_Secondary_Class),
                                                      RZ_Object_Core_QuerySecondary},
                                                     0};

struct Counter {
    // The object header comes first, so the object and the struct start at the same address; the
    // casts in the constructs depend on it.
    RZ_Object_Core_t core;
    RZ_Object_Core_t resettable;  // secondary of the aggregate
    int count;
};

struct Shape {
    RZ_Object_Core_t core;
    RZ_Object_Core_t drawable;
    Counter counter;
    int id;
};

struct Square {
    Shape super;
    int side;
};

// The offset counts from the start of Counter, not of Shape, because this secondary belongs to the
// aggregate.
const RZ_Object_SecondaryClass_t kResettable = {{RZ_Class(&kResettableInterface), RZ_Object_Core_QuerySecondary},
                                                offsetof(Counter, resettable)};
const RZ_Object_Class_t* const kCounterInterfaces[] = {RZ_Class(&kResettable), nullptr};

RZ_Status_t CounterConstruct(RZ_Object_t* object, va_list*) {
    g_calls.push_back("Counter.construct");
    // New memory starts at zero, so a count of 1 shows that this construct ran.
    reinterpret_cast<Counter*>(object)->count = 1;
    return RZ_STAT_SUCCESS;
}
void CounterDestruct(RZ_Object_t*) { g_calls.push_back("Counter.destruct"); }

// Unlike a plain secondary, an aggregate brings its own interface list, construct and destruct
// besides its offset in the outer object.
const RZ_Object_AggregateClass_t kCounter = {
    {{RZ_Class(&RZ_Object_Aggregate_Class), RZ_Object_Core_QuerySecondary}, offsetof(Shape, counter)},
    kCounterInterfaces,
    CounterConstruct,
    CounterDestruct};

const RZ_Object_SecondaryClass_t kDrawable = {{RZ_Class(&kDrawableInterface), RZ_Object_Core_QuerySecondary},
                                              offsetof(Shape, drawable)};
// Derives from kDrawable, so a query for kDrawableInterface still matches after the replacement.
// Shape is the first member of Square, which makes an offset in Shape valid in Square too.
const RZ_Object_SecondaryClass_t kSquareDrawable = {{RZ_Class(&kDrawable), RZ_Object_Core_QuerySecondary},
                                                    offsetof(Shape, drawable)};
const RZ_Object_Class_t* const kShapeInterfaces[] = {RZ_Class(&kDrawable), RZ_Class(&kCounter), nullptr};
// Names only the replacement; the Counter aggregate reaches Square through the list of kShape.
const RZ_Object_Class_t* const kSquareInterfaces[] = {RZ_Class(&kSquareDrawable), nullptr};

RZ_Status_t ShapeConstruct(RZ_Object_t* object, va_list* args) {
    g_calls.push_back("Shape.construct");
    reinterpret_cast<Shape*>(object)->id = static_cast<int>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}
void ShapeDestruct(RZ_Object_t*) { g_calls.push_back("Shape.destruct"); }

const RZ_Object_DynamicClass_t kShape = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kShapeInterfaces},
    sizeof(Shape),
    ShapeConstruct,
    ShapeDestruct};

// What SquareConstruct returns at its end. A test puts an error here to make the construct fail
// after the fields are filled.
RZ_Status_t g_squareResult = RZ_STAT_SUCCESS;

RZ_Status_t SquareConstruct(RZ_Object_t* object, va_list* args) {
    // A superclass construct is not called by the object system, so it is called here, and first:
    // both read the same argument list, and of the arguments 7, -3 the 7 must go to id before the
    // -3 goes to side.
    const RZ_Status_t status = ShapeConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    g_calls.push_back("Square.construct");
    reinterpret_cast<Square*>(object)->side = static_cast<int>(va_arg(*args, RZ_Word));
    return g_squareResult;
}
// Leaves out ShapeDestruct, since the object system runs the destruct of each level. Logging side
// shows that the field still holds its value at that moment.
void SquareDestruct(RZ_Object_t* object) {
    g_calls.push_back("Square.destruct side " + std::to_string(reinterpret_cast<Square*>(object)->side));
}

const RZ_Object_DynamicClass_t kSquare = {{{RZ_Class(&kShape), RZ_Object_Core_QuerySecondary}, kSquareInterfaces},
                                          sizeof(Square),
                                          SquareConstruct,
                                          SquareDestruct};

// A class without any construct.
struct Plain {
    RZ_Object_Core_t core;
    int a, b;
};
const RZ_Object_DynamicClass_t kPlain = {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
                                         sizeof(Plain),
                                         nullptr,
                                         nullptr};

class BrowserObject : public bt::BrowserTest {
protected:
    void SetUp() override {
        bt::BrowserTest::SetUp();
        g_calls.clear();
        g_squareResult = RZ_STAT_SUCCESS;
    }
};

TEST_F(BrowserObject, ClassTests) {
    EXPECT_TRUE(RZ_Object_IsDerivedFrom(RZ_Class(&kSquare), RZ_Class(&kSquare)));
    EXPECT_TRUE(RZ_Object_IsDerivedFrom(RZ_Class(&kSquare), &RZ_Object_Core_Class));
    EXPECT_TRUE(RZ_Object_IsDerivedFrom(RZ_Class(&kSquare), RZ_Class(&RZ_Object_Dynamic_Class)));
    EXPECT_FALSE(RZ_Object_IsDerivedFrom(RZ_Class(&kShape), RZ_Class(&kSquare)));
    EXPECT_FALSE(RZ_Object_IsInstanceOf(nullptr, &RZ_Object_Core_Class));
    EXPECT_EQ(RZ_Object_Dynamic_Class.instanceSize, sizeof(RZ_Object_Core_t));
    // The factory is a static object, yet it carries a class pointer like one that was created.
    EXPECT_EQ(RZ_Object_Factory.core.objClass, RZ_Class(&RZ_Object_Factory_Class));
}

TEST_F(BrowserObject, WithoutConstructEveryFieldIsZero) {
    auto* plain = static_cast<Plain*>(RZ_Object_New(&kPlain));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->a, 0);
    EXPECT_EQ(plain->b, 0);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(plain, &kPlain));
    EXPECT_EQ(RZ_Object_Delete(plain), RZ_STAT_SUCCESS);
}

TEST_F(BrowserObject, OnlyTheMostDerivedConstructRunsAndDestructsChain) {
    auto* square = static_cast<Square*>(RZ_Object_New(&kSquare, 7, -3));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->super.id, 7);
    EXPECT_EQ(square->side, -3) << "arguments are machine words";
    EXPECT_EQ(square->super.counter.count, 1);
    // The secondary listed by both levels at one offset carries the most
    // derived level's class.
    EXPECT_EQ(square->super.drawable.objClass, RZ_Class(&kSquareDrawable));
    // The embedded aggregate is ready before the outer construct starts. Shape comes before Square
    // only because SquareConstruct calls it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Counter.construct", "Shape.construct", "Square.construct"}));
    g_calls.clear();
    EXPECT_EQ(RZ_Object_Delete(square), RZ_STAT_SUCCESS);
    // The exact reverse of construction: most derived level first, aggregate last.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Square.destruct side -3", "Shape.destruct", "Counter.destruct"}));
}

TEST_F(BrowserObject, AFailingConstructRunsEveryDestructAndFrees) {
    g_squareResult = RZ_STAT_BAD_URL;
    // Taken before the failing creation, so that an equal count afterwards proves that nothing
    // stayed allocated.
    const RZ_Uint32 allocations = os_heap_statistics_get().allocations;
    EXPECT_EQ(RZ_Object_New(&kSquare, 1, 2), nullptr);
    EXPECT_EQ(g_calls.back(), "Counter.destruct");
    // side is 2 because SquareConstruct stores it before it returns the error; the destruct sees a
    // filled object.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "Square.destruct side 2"), g_calls.end());
    EXPECT_EQ(os_heap_statistics_get().allocations, allocations) << "the memory went back";

    // In place, the failure is folded and nothing is terminated.
    Square memory;
    g_calls.clear();
    // RZ_STAT_BAD_URL goes in and RZ_STAT_UNEXPECTED_ERROR comes out, while RZ_STAT_OUT_OF_MEMORY
    // below passes unchanged.
    EXPECT_EQ(RZ_Object_Initialize(&kSquare, &memory, 1, 2), RZ_STAT_UNEXPECTED_ERROR);
    EXPECT_EQ(g_calls.back(), "Square.construct") << "no destruct";
    g_squareResult = RZ_STAT_OUT_OF_MEMORY;
    EXPECT_EQ(RZ_Object_Initialize(&kSquare, &memory, 1, 2), RZ_STAT_OUT_OF_MEMORY);
}

TEST_F(BrowserObject, SecondariesAreFoundAndLeadToTheirPrimary) {
    auto* square = static_cast<Square*>(RZ_Object_New(&kSquare, 1, 1));
    ASSERT_NE(square, nullptr);
    RZ_Object_t* drawable = RZ_Object_QuerySecondary(square, &kDrawableInterface);
    EXPECT_EQ(drawable, &square->super.drawable);
    RZ_Object_t* resettable = RZ_Object_QuerySecondary(square, &kResettableInterface);
    EXPECT_EQ(resettable, &square->super.counter.resettable) << "a secondary of the aggregate";
    EXPECT_EQ(RZ_Object_QuerySecondary(resettable, &kDrawableInterface), drawable) << "from any secondary";
    // A query for a class that the object itself has answers with the object, not with a part of
    // it.
    EXPECT_EQ(RZ_Object_QuerySecondary(square, &kShape), reinterpret_cast<RZ_Object_t*>(square));
    EXPECT_EQ(RZ_Object_QuerySecondary(square, &kUnusedInterface), nullptr);

    EXPECT_EQ(RZ_Object_GetPrimary(drawable), reinterpret_cast<RZ_Object_t*>(square));
    // GetPrimary goes up one step, from resettable to the Counter that holds it; GetOuterPrimary
    // goes on to the Square.
    EXPECT_EQ(RZ_Object_GetPrimary(resettable), reinterpret_cast<RZ_Object_t*>(&square->super.counter));
    EXPECT_EQ(RZ_Object_GetOuterPrimary(resettable), reinterpret_cast<RZ_Object_t*>(square));
    // The outermost object has no primary, but it is its own outer primary.
    EXPECT_EQ(RZ_Object_GetPrimary(square), nullptr);
    EXPECT_EQ(RZ_Object_GetOuterPrimary(square), reinterpret_cast<RZ_Object_t*>(square));

    // Deleting a secondary deletes its outermost primary.
    g_calls.clear();
    EXPECT_EQ(RZ_Object_Delete(resettable), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_calls.front(), "Square.destruct side 1");
}

TEST_F(BrowserObject, TerminateInPlace) {
    Square memory;
    ASSERT_EQ(RZ_Object_Initialize(&kSquare, &memory, 4, 5), RZ_STAT_SUCCESS);
    // The memory belongs to the test, so the object is terminated and not deleted.
    EXPECT_EQ(RZ_Object_Terminate(&memory), RZ_STAT_SUCCESS);
    EXPECT_EQ(memory.super.core.objClass, nullptr);
    EXPECT_EQ(memory.super.drawable.objClass, nullptr);
    EXPECT_EQ(memory.super.counter.core.objClass, nullptr);
    EXPECT_FALSE(RZ_Object_IsInstanceOf(&memory, &kSquare)) << "cleared by termination";
    // Termination cleared the class pointer, which is how a second call can tell that no object is
    // left.
    EXPECT_EQ(RZ_Object_Terminate(&memory), RZ_STAT_BAD_INPUT_PARAM) << "no object any more";
    EXPECT_EQ(RZ_Object_Terminate(nullptr), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_Object_Delete(nullptr), RZ_STAT_BAD_INPUT_PARAM);
    // The cast only removes const for the call; the object is refused and stays as it is.
    EXPECT_EQ(RZ_Object_Delete(const_cast<RZ_Object_Factory_t*>(&RZ_Object_Factory)), RZ_STAT_BAD_INPUT_PARAM)
        << "a static object";
}

// A subclass that lists the aggregate of its superclass again: the
// aggregate's destruct runs once, from the superclass's level.
struct Labelled {
    Shape super;
};
const RZ_Object_Class_t* const kLabelledInterfaces[] = {RZ_Class(&kCounter), nullptr};
// Adds no field and no destruct, and uses ShapeConstruct directly, so creation takes the single
// argument for id.
const RZ_Object_DynamicClass_t kLabelled = {
    {{RZ_Class(&kShape), RZ_Object_Core_QuerySecondary}, kLabelledInterfaces}, sizeof(Labelled), ShapeConstruct,
    nullptr};

TEST_F(BrowserObject, AnAggregateListedTwiceIsDestructedOnce) {
    void* object = RZ_Object_New(&kLabelled, 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "Counter.construct"), 1);
    g_calls.clear();
    RZ_Object_Delete(object);
    // The aggregate goes after Shape.destruct, as it does for a Shape, although the subclass lists
    // it as well.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Shape.destruct", "Counter.destruct"}));
}

// The one walk of the class chain initializes the same secondaries and
// aggregates in the same order as the class tests of every level.
TEST_F(BrowserObject, SecondariesOfOneChainWalkAreThoseOfTheLevelByLevelTests) {
    struct Case {
        const RZ_Object_DynamicClass_t* cls;
        std::size_t size;
    };
    const Case cases[] = {{&kShape, sizeof(Shape)}, {&kSquare, sizeof(Square)}, {&kLabelled, sizeof(Labelled)},
                          {&kPlain, sizeof(Plain)}};
    for (const Case& c : cases) {
        std::vector<unsigned char> memory[2];
        std::vector<std::string> calls[2];
        for (int walk = 0; walk < 2; ++walk) {
            // Each class is initialized once with the switch off and once with it on; the results
            // are kept at index 0 and 1.
            RZ_Object_WalkSecondariesForTest(walk == 1);
            g_calls.clear();
            // Both blocks get the same non-zero fill, so a byte that only one of the walks writes
            // shows up in the comparison.
            memory[walk].assign(c.size, 0xA5);
            ASSERT_EQ(RZ_Object_Initialize(c.cls, memory[walk].data(), 7, 8), RZ_STAT_SUCCESS);
            calls[walk] = g_calls;
            auto* object = memory[walk].data();
            EXPECT_EQ(RZ_Object_QuerySecondary(object, &kResettableInterface) != nullptr, c.cls != &kPlain);
            // Termination clears class pointers, so the initialized bytes are saved before it and
            // put back for the comparison after the loop.
            std::vector<unsigned char> copy = memory[walk];
            RZ_Object_Terminate(object);
            memory[walk] = copy;
        }
        // The switch outlives the test, so it is turned off again for the others.
        RZ_Object_WalkSecondariesForTest(false);
        EXPECT_EQ(calls[0], calls[1]);
        EXPECT_EQ(memory[0].size(), memory[1].size());
        // No field points into its own object: the bytes compare.
        EXPECT_TRUE(memory[0] == memory[1]);
    }
}

}  // namespace
