// The VM in this process: its options and limits, its hooks and natives,
// runs stopped and resumed, and the class file reader's checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classfile.h"
#include "cldc_natives.h"
#include "kvm.h"
#include "kvm_image.h"
#include "kvm_test_support.h"

namespace {

// A port that records what the VM tells it.
struct Port {
    std::string console;
    std::vector<std::string> log;
    std::string uncaught;
    int schedules = 0;
    // What the schedule hook answers: true ends the current run with kYield.
    bool yield = false;

    static Port& Of(void* context) { return *static_cast<Port*>(context); }
    // The hooks keep this object's address and reach it through the context, so the Port must
    // outlive the Vm and stay where it is.
    void Hook(kvm::Options& o) {
        o.hooks.context = this;
        o.hooks.console = [](void* c, int ch) { Of(c).console.push_back(static_cast<char>(ch)); };
        o.hooks.log = [](void* c, const char* line) { Of(c).log.push_back(line); };
        // The separator is added even when there is no message, which is why tests expect texts
        // such as "java.lang.OutOfMemoryError: " with a space at the end.
        o.hooks.uncaught = [](void* c, kvm::Vm& vm, kvm::Ref e) {
            Of(c).uncaught = vm.class_name_of(e) + ": " + vm.throwable_message(e);
        };
        o.hooks.schedule = [](void* c) {
            ++Of(c).schedules;
            return Of(c).yield;
        };
    }
};

// The time the probes see instead of the clock, so that a result can be compared exactly.
std::int64_t g_fake_time = 1234567890123;
void FakeTime(kvm::NativeCall& call) { call.return_long(g_fake_time); }
const kvm::NativeMethod kFakeTimeMethods[] = {{"currentTimeMillis", "()J", FakeTime}};
const kvm::NativeTable kFakeTime = {"java/lang/System", kFakeTimeMethods, 1};

// The options carry the port's address in their hooks: declare the Port before the Vm that is made
// from them.
kvm::Options ProbeOptions(Port& port) {
    kvm::Options o;
    o.image = &kvm::system_image();
    o.class_path.push_back(kvm_test::CompiledPrograms());
    o.natives.push_back(&kFakeTime);
    eldric_api::cldc_natives_add(o);
    port.Hook(o);
    return o;
}

// Runs VmProbe.name(args) to its end.
kvm::RunResult RunProbe(kvm::Vm& vm, const char* name, const char* descriptor, const std::vector<std::uint32_t>& args) {
    // Arguments are passed as 32-bit words, a long as two of them. The check is an EXPECT because
    // gtest's ASSERT macros return without a value, which this function can't do.
    std::string error;
    EXPECT_TRUE(vm.start_static("VmProbe", name, descriptor, args, &error)) << error;
    kvm::RunResult r;
    // A yield only ends a slice, so the run is taken up again; any other result goes back to the
    // caller.
    do {
        r = vm.run();
    } while (r == kvm::RunResult::kYield);
    return r;
}

TEST(VmOptions, TheHeapSizeIsBetween4096And1048576Bytes) {
    const struct {
        std::uint32_t size;
        bool ok;
    } cases[] = {{4095, false}, {4096, true}, {kvm::kDefaultHeapSize, true}, {1048576, true}, {1048577, false}};
    // Both sides of each bound are tried. The Vm dies at the end of each round, which the next one
    // needs, since a second living VM is refused.
    for (const auto& c : cases) {
        kvm::Options o;
        o.image = &kvm::system_image();
        o.heap_size = c.size;
        kvm::Vm vm(o);
        EXPECT_EQ(vm.ok(), c.ok) << c.size << ": " << vm.error();
    }
}

TEST(VmOptions, OneVmLivesAtATime) {
    kvm::Options o;
    o.image = &kvm::system_image();
    {
        // The block ends both VMs before the third is made. The refused second must neither
        // disturb the first nor keep the place occupied after its end.
        kvm::Vm first(o);
        ASSERT_TRUE(first.ok()) << first.error();
        kvm::Vm second(o);
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(second.error(), "another VM is running");
    }
    kvm::Vm third(o);
    EXPECT_TRUE(third.ok()) << third.error();
}

TEST(VmOptions, WithoutItsSystemClassesTheVmDoesNotStart) {
    // No image and no class path are set, so the very first system class can't be found.
    kvm::Options o;
    kvm::Vm vm(o);
    EXPECT_FALSE(vm.ok());
    EXPECT_EQ(vm.error(), "system class java/lang/Object: java/lang/NoClassDefFoundError java/lang/Object");
}

TEST(Heap, AnArrayFillingTheRestFitsAndOneByteMoreDoesNot) {
    Port port;
    // Measured by a VM that is started but not run: what the heap holds just before the probe
    // allocates. That VM must be gone before the loop makes its own.
    std::uint32_t used = 0;
    {
        kvm::Options o = ProbeOptions(port);
        o.heap_size = 65536;
        kvm::Vm vm(o);
        ASSERT_TRUE(vm.start_static("VmProbe", "allocate", "(I)I", {0}));
        used = static_cast<std::uint32_t>(vm.heap_used());
    }
    // An array: a 12-byte header and its bytes, rounded up to 8.
    const std::uint32_t largest = 65536 - used - 12;
    for (std::uint32_t n : {largest, largest + 1}) {
        kvm::Options o = ProbeOptions(port);
        o.heap_size = 65536;
        kvm::Vm vm(o);
        ASSERT_TRUE(vm.start_static("VmProbe", "allocate", "(I)I", {n}));
        // The size computed above holds only if this VM starts with the same heap contents as the
        // measured one.
        ASSERT_EQ(vm.heap_used(), used);
        const kvm::RunResult r = vm.run();
        if (n == largest) {
            EXPECT_EQ(r, kvm::RunResult::kFinished) << port.uncaught;
            EXPECT_EQ(vm.result_word(), n);
            // Full to the last byte: neither the header nor the rounding left anything over.
            EXPECT_EQ(vm.heap_used(), 65536u);
        } else {
            EXPECT_EQ(r, kvm::RunResult::kUncaught);
            EXPECT_EQ(port.uncaught, "java.lang.OutOfMemoryError: ");
        }
    }
}

TEST(Run, ALimitedRunStopsAtASchedulingPointAndTheNextGoesOn) {
    Port port;
    kvm::Options o = ProbeOptions(port);
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.start_static("VmProbe", "sum", "(I)I", {1000}));
    // The limit is looked at only at scheduling points, so the run passes 10 instructions before
    // it stops. The upper bound of 200 shows that it stops soon after, far from the end of the
    // 1000 rounds.
    EXPECT_EQ(vm.run(10), kvm::RunResult::kLimit);
    const std::uint64_t first = vm.bytecodes_executed();
    EXPECT_GT(first, 10u);
    EXPECT_LT(first, 200u);
    EXPECT_EQ(vm.run(10), kvm::RunResult::kLimit);
    // The count goes on across runs; it does not start again with each call.
    EXPECT_GT(vm.bytecodes_executed(), first);
    EXPECT_EQ(vm.run(), kvm::RunResult::kFinished);
    // The sum made here independently of the VM. As 1000 is a multiple of 8, i ^ 7 only reorders
    // each block of eight numbers, and the total is that of 0 to 999: 499500.
    std::int32_t expected = 0;
    for (int i = 0; i < 1000; ++i) expected += i ^ 7;
    EXPECT_EQ(static_cast<std::int32_t>(vm.result_word()), expected);
}

// The interpreter runs a loop's test of two locals as one step: the count
// of instructions run and the trace still have each of them once.
TEST(Run, EveryInstructionIsCountedAndTracedOnceAlsoInALoopsTest) {
    constexpr std::uint32_t kRounds = 50;
    // Kept outside the block, whose end destroys the first VM so that the second can start.
    std::uint64_t untraced = 0;
    {
        Port port;
        kvm::Vm vm(ProbeOptions(port));
        ASSERT_EQ(RunProbe(vm, "sum", "(I)I", {kRounds}), kvm::RunResult::kFinished);
        untraced = vm.bytecodes_executed();
    }
    Port port;
    kvm::Options o = ProbeOptions(port);
    // Trace lines arrive through the port's log hook, mixed with whatever else the VM logs.
    o.traces = kvm::kTraceBytecodes;
    kvm::Vm vm(o);
    ASSERT_EQ(RunProbe(vm, "sum", "(I)I", {kRounds}), kvm::RunResult::kFinished);
    EXPECT_EQ(vm.bytecodes_executed(), untraced);
    // "Class.method PC name" for each instruction.
    std::uint64_t instructions = 0;
    std::vector<std::string> test;  // the loop's test, in order
    for (const std::string& line : port.log) {
        // An instruction's line has exactly two spaces; lines of another shape are skipped. In
        // "VmProbe.sum 12 iload_2" the name begins after the second space.
        const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
            continue;
        ++instructions;
        if (line.rfind("VmProbe.sum ", 0) == 0) {
            const std::string name = line.substr(second + 1);
            // Only the instructions that can belong to the test are kept, so its three parts stand
            // next to each other in the list.
            if (name == "iload_2" || name == "iload_0" || name.rfind("if_icmp", 0) == 0) test.push_back(name);
        }
    }
    // One line per counted instruction, over all methods that ran: a fused step that logged once
    // but counted twice, or the reverse, would show here.
    EXPECT_EQ(instructions, untraced);
    // Each round's body reads i too (iload_2); the test is the three in a row.
    std::uint64_t tests = 0;
    // Starts at 2 because each match looks two entries back. A lone iload_2 of the body doesn't
    // match, as no iload_0 and comparison follow it.
    for (std::size_t i = 2; i < test.size(); ++i)
        if (test[i].rfind("if_icmp", 0) == 0 && test[i - 1] == "iload_0" && test[i - 2] == "iload_2") ++tests;
    // The test that ends the loop is run too: 50 rounds make 51 tests.
    EXPECT_EQ(tests, kRounds + 1);
}

// Other steps the interpreter fuses (a loop's step with its jump back, a
// test against an array's length, a field updated in place, a result stored
// to a local) count each instruction as a traced run, which runs them one
// by one, does.
TEST(Run, FusedStepsCountEachInstructionAsARunOneByOneDoes) {
    for (const char* method : {"sum", "lengths", "fields"}) {
        // Index 0 holds the plain run, index 1 the traced one. They are compared with each other,
        // not with fixed numbers, so a change of the probe's code needs no change here.
        std::uint64_t counts[2] = {};
        std::uint64_t results[2] = {};
        for (int traced = 0; traced < 2; ++traced) {
            Port port;
            kvm::Options o = ProbeOptions(port);
            if (traced) o.traces = kvm::kTraceBytecodes;
            kvm::Vm vm(o);
            ASSERT_EQ(RunProbe(vm, method, "(I)I", {40}), kvm::RunResult::kFinished) << method;
            counts[traced] = vm.bytecodes_executed();
            results[traced] = vm.result_word();
        }
        EXPECT_EQ(counts[0], counts[1]) << method;
        // Equal counts alone would not show a fused step that computes something else.
        EXPECT_EQ(results[0], results[1]) << method;
    }
}

TEST(Run, TheScheduleHookEndsASliceAtEachTimeslicesEnd) {
    Port port;
    port.yield = true;
    kvm::Options o = ProbeOptions(port);
    // Counted in scheduling points, not in instructions: with about one per iteration, 1000
    // iterations make about 20 slices.
    o.timeslice = 50;
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.start_static("VmProbe", "sum", "(I)I", {1000}));
    int slices = 0;
    kvm::RunResult r;
    while ((r = vm.run()) == kvm::RunResult::kYield) ++slices;
    EXPECT_EQ(r, kvm::RunResult::kFinished);
    // About one scheduling point per iteration: 1000 of them.
    EXPECT_GE(slices, 1000 / 50 - 1);
    // One slice of tolerance on either side, so 19 to 21, since the points before and after the
    // loop may shift the count.
    EXPECT_LE(slices, 1000 / 50 + 1);
    // The hook answered true each time, so each call of it must have ended exactly one run.
    EXPECT_EQ(port.schedules, slices);
}

TEST(Run, LongArgumentsAndResultsTakeTwoWordsLowFirst) {
    Port port;
    kvm::Options o = ProbeOptions(port);
    kvm::Vm vm(o);
    // Negative and wider than 32 bits, so that swapped words or a lost sign would change the
    // result. Its two's complement is 0xFFFFFFFEDCBA9877: low word 0xDCBA9877, high word
    // 0xFFFFFFFE.
    const std::int64_t b = -0x123456789LL;
    const std::uint64_t u = static_cast<std::uint64_t>(b);
    // Three parameters, four words: the long in the middle takes two, and the 9 behind it arrives
    // right only if both were counted.
    EXPECT_EQ(RunProbe(vm, "mix", "(IJI)J", {4, static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32), 9}),
              kvm::RunResult::kFinished);
    // The probe gives (b << 4) - 9, here -0x1234567899. The shift is done on the unsigned value
    // and the result then taken as signed.
    EXPECT_EQ(vm.result_long(), static_cast<std::int64_t>(u << 4) - 9);
}

TEST(Natives, ThePortsTableBindsToTheImagesClassesAndAMissingNativeIsUnsatisfied) {
    Port port;
    {
        kvm::Options o = ProbeOptions(port);
        kvm::Vm vm(o);
        EXPECT_EQ(RunProbe(vm, "now", "()J", {}), kvm::RunResult::kFinished);
        EXPECT_EQ(vm.result_long(), g_fake_time);
    }
    kvm::Options o = ProbeOptions(port);
    // Takes out the tables registered in ProbeOptions. The VM still starts and the probe still
    // begins; the error comes as an uncaught exception of the run, not from start_static.
    o.natives.clear();
    kvm::Vm vm(o);
    EXPECT_EQ(RunProbe(vm, "now", "()J", {}), kvm::RunResult::kUncaught);
    EXPECT_EQ(port.uncaught, "java.lang.UnsatisfiedLinkError: java.lang.System.currentTimeMillis()J");
}

TEST(Hooks, TheConsoleGetsSystemOutAndTheUncaughtHookTheException) {
    Port port;
    {
        kvm::Options o = ProbeOptions(port);
        kvm::Vm vm(o);
        EXPECT_EQ(RunProbe(vm, "chars", "(I)I", {30}), kvm::RunResult::kFinished);
        // The probe goes round the alphabet: 26 letters and then 4 more make the 30 asked for. The
        // whole console is compared, so nothing else may have been printed on this port.
        EXPECT_EQ(port.console, "abcdefghijklmnopqrstuvwxyzabcd");
        EXPECT_EQ(vm.result_word(), 30u);
    }
    kvm::Options o = ProbeOptions(port);
    kvm::Vm vm(o);
    EXPECT_EQ(RunProbe(vm, "fails", "(I)I", {0}), kvm::RunResult::kUncaught);
    EXPECT_EQ(port.uncaught, "java.lang.ArithmeticException: / by zero");
    // The exception object can still be read from the VM after the run has ended, not only inside
    // the hook.
    EXPECT_EQ(vm.class_name_of(vm.uncaught_exception()), "java.lang.ArithmeticException");
}

TEST(Stack, TheThreadsStackIsCappedBySetting) {
    Port port;
    // The same depth of 500 calls for both sizes, so the setting alone decides between a result
    // and an overflow.
    for (const std::uint32_t size : {kvm::kDefaultStackSize, 4096u}) {
        kvm::Options o = ProbeOptions(port);
        o.stack_size = size;
        // The Port serves both rounds; without this, a text from the round before could pass for
        // this round's.
        port.uncaught.clear();
        kvm::Vm vm(o);
        const kvm::RunResult r = RunProbe(vm, "deep", "(I)I", {500});
        if (size == kvm::kDefaultStackSize) {
            EXPECT_EQ(r, kvm::RunResult::kFinished) << port.uncaught;
            EXPECT_EQ(vm.result_word(), 500u);
        } else {
            EXPECT_EQ(r, kvm::RunResult::kUncaught);
            EXPECT_EQ(port.uncaught, "java.lang.StackOverflowError: ");
        }
    }
}

// The live threads' stacks count against a bound the heap size sets: the
// last thread that fits starts, the next raises OutOfMemoryError, which
// the program catches; the threads then end and a new VM starts afresh.
TEST(Stack, ThreadsStartWhileTheirStacksFitTheBoundOfTheHeap) {
    Port port;
    // Two heap sizes, as the bound is set by the heap and not by the stack size, which is the same
    // in both rounds.
    for (const std::uint32_t heap : {65536u, 131072u}) {
        SCOPED_TRACE(heap);
        kvm::Options o = ProbeOptions(port);
        o.heap_size = heap;
        o.stack_size = 4096;
        // The division drops the rest: a stack that fits only in part does not count.
        const std::size_t fit = kvm::thread_memory_limit(o) / kvm::thread_memory(o);
        // Guards the test itself: with hardly any room, the count below would say little about the
        // bound.
        ASSERT_GE(fit, 4u);
        port.uncaught.clear();
        kvm::Vm vm(o);
        // With the main thread, `fit` stacks fit.
        const kvm::RunResult r = RunProbe(vm, "threads", "(I)I", {10000});
        ASSERT_EQ(r, kvm::RunResult::kFinished) << port.uncaught;
        // The main thread's stack takes one place: if 16 fit, 15 can be started.
        EXPECT_EQ(vm.result_word(), fit - 1);
    }
}

TEST(Loader, EveryClassOfTheImageLoadsAndVerifies) {
    kvm::Options o;
    o.image = &kvm::system_image();
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.ok()) << vm.error();
    const kvm::ClassImage& image = kvm::system_image();
    // Keeps the loop below from passing on an image that is empty or nearly so.
    EXPECT_GT(image.count, 50u);
    for (std::size_t i = 0; i < image.count; ++i) {
        std::string error;
        EXPECT_TRUE(vm.link_class(image.entries[i].name, &error)) << image.entries[i].name << ": " << error;
        // The names must rise strictly in strcmp's order, which also rules out a name that occurs
        // twice.
        if (i > 0) EXPECT_LT(std::strcmp(image.entries[i - 1].name, image.entries[i].name), 0);
    }
}

// The throwables the VM raises by name: a missing one would leave the VM's
// error with nowhere to go.
TEST(Loader, EveryThrowableTheVmRaisesByNameIsInTheImage) {
    kvm::Options o;
    o.image = &kvm::system_image();
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.ok()) << vm.error();
    // The list is kept by hand: a throwable that the VM newly raises by name is checked only once
    // it is added here.
    for (const char* name :
         {"java/io/IOException", "java/lang/AbstractMethodError", "java/lang/ArithmeticException",
          "java/lang/ArrayIndexOutOfBoundsException", "java/lang/ArrayStoreException", "java/lang/ClassCastException",
          "java/lang/ClassCircularityError", "java/lang/ClassFormatError", "java/lang/ClassNotFoundException",
          "java/lang/Error", "java/lang/ExceptionInInitializerError", "java/lang/IllegalAccessError",
          "java/lang/IllegalAccessException", "java/lang/IllegalArgumentException",
          "java/lang/IllegalMonitorStateException", "java/lang/IllegalThreadStateException",
          "java/lang/IncompatibleClassChangeError", "java/lang/InstantiationError", "java/lang/InstantiationException",
          "java/lang/InternalError", "java/lang/NegativeArraySizeException", "java/lang/NoClassDefFoundError",
          "java/lang/NoSuchFieldError", "java/lang/NoSuchMethodError", "java/lang/NullPointerException",
          "java/lang/OutOfMemoryError", "java/lang/SecurityException", "java/lang/StackOverflowError",
          "java/lang/UnsatisfiedLinkError", "java/lang/VerifyError"}) {
        std::string error;
        EXPECT_TRUE(vm.link_class(name, &error)) << name << ": " << error;
    }
}

TEST(Loader, TheImageComesFirstAndMemoryClassesOfSystemPackagesAreRefused) {
    // A class of the image's name and one of a system package, both as
    // class-path classes: the first is the image's, the second refused.
    const kvm::ClassImage& image = kvm::system_image();
    // Real class bytes are borrowed from the image, so that a refusal can't come from a malformed
    // file.
    const kvm::ClassImageEntry* boolean = nullptr;
    for (std::size_t i = 0; i < image.count; ++i)
        if (std::strcmp(image.entries[i].name, "java/lang/Boolean") == 0) boolean = &image.entries[i];
    ASSERT_NE(boolean, nullptr);
    Port port;
    kvm::Options o;
    o.image = &image;
    port.Hook(o);
    // The entries below are given pointers into this copy; declared before the VM, it outlives it.
    const std::vector<std::uint8_t> bytes(boolean->bytes, boolean->bytes + boolean->size);
    o.memory_classes.push_back({"java/lang/Boolean", bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    // The same bytes under another name. Refusal comes from the package in the requested name, as
    // the log line below says.
    o.memory_classes.push_back({"java/lang/Shadow", bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    kvm::Vm vm(o);
    std::string error;
    EXPECT_TRUE(vm.link_class("java/lang/Boolean", &error)) << error;
    // The image's class was taken without a word about the other one of the same name.
    EXPECT_TRUE(port.log.empty());
    EXPECT_FALSE(vm.link_class("java/lang/Shadow", &error));
    EXPECT_EQ(error, "java/lang/NoClassDefFoundError: java/lang/Shadow");
    EXPECT_FALSE(vm.link_class("java/lang/Shadow", &error));
    // Asked for twice and refused twice, but logged once.
    ASSERT_EQ(port.log.size(), 1u);
    EXPECT_EQ(port.log[0], "class java/lang/Shadow of the class path not loaded: a system package");
}

// ---- The class file reader ----

using Bytes = std::vector<std::uint8_t>;

// Two bytes, high one first, as class files store their numbers: 0x0421 becomes 04 21.
void Put2(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
// Tag 1, a length in bytes, then the bytes as given. Nothing is checked or encoded, so that a test
// can put malformed text in.
void PutUtf8(Bytes& b, const std::string& s) {
    b.push_back(1);
    Put2(b, static_cast<unsigned>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A small class: T extends Object with a field and an abstract method.
// The constant pool: 1 "T", 2 Class #1, 3 "java/lang/Object", 4 Class #3,
// 5 "f", 6 "I", 7 "m", 8 "()V".
struct Tiny {
    // The defaults make a class that the reader accepts; a test case changes a field or two and
    // leaves the rest valid, so the error it gets has one cause.
    unsigned minor = 0, major = 51;
    std::string field_descriptor = "I";
    // Indexes of the two Class constants. Being plain numbers, they can also be set to a constant
    // of another kind or past the pool.
    unsigned this_class = 2, super_class = 4;
    unsigned method_flags = 0x0401;  // public abstract
    std::string first_utf8 = "T";
    // The first of these gets index 9.
    Bytes extra_constants;  // behind the eight, counted in `extra_count`
    // Given apart from the bytes because the count is in indexes, not constants: a long takes two.
    // A wrong count can thus be written on purpose.
    unsigned extra_count = 0;
    // Bytes put after the complete class, where the format allows none.
    Bytes trailing;

    Bytes Build() const {
        Bytes b = {0xCA, 0xFE, 0xBA, 0xBE};
        Put2(b, minor);
        Put2(b, major);
        // The pool's count is one more than its last index, as index 0 is not used: eight
        // constants give 9, and an extra long gives 11.
        Put2(b, 9 + extra_count);
        PutUtf8(b, first_utf8);
        // Tag 7, a Class constant, whose name is the Utf8 at index 1; the next one points to index
        // 3 in the same way.
        b.insert(b.end(), {7, 0, 1});
        PutUtf8(b, "java/lang/Object");
        b.insert(b.end(), {7, 0, 3});
        PutUtf8(b, "f");
        PutUtf8(b, field_descriptor);
        PutUtf8(b, "m");
        PutUtf8(b, "()V");
        b.insert(b.end(), extra_constants.begin(), extra_constants.end());
        Put2(b, 0x0421);  // public super abstract
        Put2(b, this_class);
        Put2(b, super_class);
        // No interfaces.
        Put2(b, 0);
        Put2(b, 1);  // a field
        // Private; then the name at index 5, the descriptor at index 6 and no attributes.
        Put2(b, 0x0002);
        Put2(b, 5);
        Put2(b, 6);
        Put2(b, 0);
        Put2(b, 1);  // a method
        // The method has no attributes and so no Code, which is right only while the flags say
        // abstract. Setting them to plain public gives the case of the method without code.
        Put2(b, method_flags);
        Put2(b, 7);
        Put2(b, 8);
        Put2(b, 0);
        Put2(b, 0);  // class attributes
        b.insert(b.end(), trailing.begin(), trailing.end());
        return b;
    }
};

TEST(ClassFileReader, ChecksEveryCountIndexAndLengthAgainstTheBytes) {
    struct Case {
        const char* what;
        std::function<void(Tiny&)> change;
        const char* error;  // empty: read
    };
    // The pair of cases with a long shows how the indexes work. Its constant starts at index 9 and
    // needs 10 as well: with an extra count of 1 the pool ends at 9 and the class is refused, with
    // 2 it is read.
    const Case cases[] = {
        {"the class as made", [](Tiny&) {}, ""},
        {"version 45.0", [](Tiny& t) { t.major = 45; }, ""},
        {"version 45.65535", [](Tiny& t) { t.major = 45, t.minor = 65535; }, ""},
        {"version 44.0", [](Tiny& t) { t.major = 44; }, "unsupported class file version 44.0"},
        {"version 51.1", [](Tiny& t) { t.minor = 1; }, "unsupported class file version 51.1"},
        {"version 52.0", [](Tiny& t) { t.major = 52; }, "unsupported class file version 52.0"},
        {"this_class a Utf8", [](Tiny& t) { t.this_class = 1; }, "bad this_class"},
        {"this_class past the pool", [](Tiny& t) { t.this_class = 9; }, "bad this_class"},
        {"super_class past the pool", [](Tiny& t) { t.super_class = 200; }, "bad super_class"},
        {"a bad field descriptor", [](Tiny& t) { t.field_descriptor = "Q"; }, "bad field descriptor"},
        {"an unterminated class type", [](Tiny& t) { t.field_descriptor = "Ljava/lang/String"; },
         "bad field descriptor"},
        {"a method without code", [](Tiny& t) { t.method_flags = 0x0001; }, "no code in method m()V"},
        {"a class name with a dot", [](Tiny& t) { t.first_utf8 = "a.T"; }, "bad class name at constant pool index 2"},
        {"a zero byte in a Utf8", [](Tiny& t) { t.first_utf8 = std::string("T\0", 2); },
         "malformed Utf8 constant at index 1"},
        {"a four-byte Utf8 form", [](Tiny& t) { t.first_utf8 = "T\xF0\x9F\x98\x80"; },
         "malformed Utf8 constant at index 1"},
        {"an unknown tag", [](Tiny& t) { t.extra_constants = {2, 0, 0}, t.extra_count = 1; },
         "unknown constant pool tag 2 at index 9"},
        {"a long at the last index", [](Tiny& t) { t.extra_constants = {5, 0, 0, 0, 0, 0, 0, 0, 1}, t.extra_count = 1; },
         "long constant at the constant pool's last index"},
        {"a long with its second index", [](Tiny& t) { t.extra_constants = {5, 0, 0, 0, 0, 0, 0, 0, 1}, t.extra_count = 2; },
         ""},
        {"a method handle before 51", [](Tiny& t) { t.major = 50, t.extra_constants = {15, 1, 0, 1}, t.extra_count = 1; },
         "method handle constant before version 51"},
        {"a method ref to a Utf8", [](Tiny& t) { t.extra_constants = {10, 0, 1, 0, 5}, t.extra_count = 1; },
         "bad member reference at constant pool index 9"},
        {"a trailing byte", [](Tiny& t) { t.trailing = {0}; }, "extra bytes after the class file's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh class for each case, so changes don't add up.
        Tiny t;
        c.change(t);
        const Bytes bytes = t.Build();
        kvm::ClassFile file;
        std::string error;
        const bool read = kvm::read_class_file(bytes, file, error);
        EXPECT_EQ(read, std::string(c.error).empty()) << error;
        // The whole message is compared; for a class that is read, the error must have stayed
        // empty.
        EXPECT_EQ(error, c.error);
        if (read) EXPECT_EQ(file.name(), "T");
    }
    // Every shorter run of the bytes is refused.
    const Bytes whole = Tiny().Build();
    // From no bytes at all up to all but the last. Only the refusal is checked, since the message
    // depends on where the cut falls.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        kvm::ClassFile file;
        std::string error;
        EXPECT_FALSE(kvm::read_class_file(std::span<const std::uint8_t>(whole.data(), n), file, error)) << n;
    }
}

TEST(ClassFileReader, AttributeLengthsAreChecked) {
    // The image's classes carry Code and other attributes; a Code attribute
    // one byte longer than its contents is refused.
    const kvm::ClassImage& image = kvm::system_image();
    // First all classes are read unchanged, so that the refusal at the end can be put down to the
    // one changed byte.
    for (std::size_t i = 0; i < image.count; ++i) {
        kvm::ClassFile file;
        std::string error;
        ASSERT_TRUE(kvm::read_class_file({image.entries[i].bytes, image.entries[i].size}, file, error))
            << image.entries[i].name << ": " << error;
    }
    const kvm::ClassImageEntry& e = image.entries[0];
    Bytes bytes(e.bytes, e.bytes + e.size);
    kvm::ClassFile file;
    std::string error;
    ASSERT_TRUE(kvm::read_class_file(bytes, file, error));
    // The loop below doesn't stop at the first match, so the last method with code is taken; any
    // would do.
    const kvm::MethodDef* with_code = nullptr;
    for (const kvm::MethodDef& m : file.methods)
        if (m.has_code) with_code = &m;
    ASSERT_NE(with_code, nullptr);
    // The attribute's length sits 14 bytes before the code: u4 length, u2
    // max_stack, u2 max_locals, u4 code_length; its low byte 9 before.
    const std::size_t code_at = static_cast<std::size_t>(with_code->code.data() - bytes.data());
    Bytes longer = bytes;
    // Between the length and the code stand 2 + 2 + 4 = 8 bytes, so the length's lowest byte is
    // the ninth before the code. There is no carry: 0xFF would become 0x00, which is a wrong
    // length as well.
    longer[code_at - 9] = static_cast<std::uint8_t>(longer[code_at - 9] + 1);
    // Reads into the same object that with_code points into, so that pointer must not be used from
    // here on.
    EXPECT_FALSE(kvm::read_class_file(longer, file, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
