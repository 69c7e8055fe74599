// Programs run the way a user meets them: compiled by the JDK's javac,
// run by HotSpot and by our vmrun, in processes of their own.
//
// - The corpus: each program prints byte for byte what HotSpot prints (in
//   the time zone GMT, the zone of our Date and Calendar); the
//   threaded ones decide their order by hand-offs, never by sleeps. Again,
//   all of it, with a collection before every allocation.
// - Hand-made class files: a version 45.3 class with a CLDC stack map runs
//   as on HotSpot; without the map, with a subroutine, and in each hostile
//   form it is refused with VerifyError before any of its code runs; at
//   each bound of the verifier, one step inside runs and one outside is
//   refused.
// - Access: another class's private method, a class of a system package on
//   the class path, a native of a class-path class.
// - The heap: filling it throws OutOfMemoryError, which the program catches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvm_test_support.h"

namespace {

using kvm_test::CompiledPrograms;
using kvm_test::HandMadeClasses;
using kvm_test::Java;
using kvm_test::Outcome;
using kvm_test::RunProgram;
using kvm_test::Vmrun;

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, PrintsWhatHotSpotPrints) {
    const std::string& classes = CompiledPrograms();
    const Outcome hotspot = RunProgram({Java(), "-Duser.timezone=GMT", "-cp", classes, GetParam()});
    ASSERT_EQ(hotspot.status, 0) << hotspot.err;
    const Outcome ours = RunProgram({Vmrun(), "-heap", "1048576", "-cp", classes, GetParam()});
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, hotspot.out);
}

INSTANTIATE_TEST_SUITE_P(Programs, Corpus, ::testing::ValuesIn(kvm_test::CorpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every object a program or a native of the VM holds without a root is gone
// at the next allocation (and overwritten), so a missed root changes what
// the program prints or trips a check.
TEST(CorpusUnderCollectionStress, EveryProgramPrintsWhatHotSpotPrintsWithACollectionAtEveryAllocation) {
    const std::string& classes = CompiledPrograms();
    for (const std::string& name : kvm_test::CorpusNames()) {
        SCOPED_TRACE(name);
        const Outcome hotspot = RunProgram({Java(), "-Duser.timezone=GMT", "-cp", classes, name});
        ASSERT_EQ(hotspot.status, 0) << hotspot.err;
        const Outcome ours = RunProgram({Vmrun(), "-gc", "every", "-heap", "1048576", "-cp", classes, name});
        EXPECT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.out, hotspot.out);
    }
}

TEST(HandMadeClasses, AVersion45ClassWithACldcStackMapRunsAsOnHotSpot) {
    const Outcome hotspot = RunProgram({Java(), "-cp", HandMadeClasses(), "Cldc45"});
    const Outcome ours = RunProgram({Vmrun(), "-cp", HandMadeClasses(), "Cldc45"});
    ASSERT_EQ(hotspot.status, 0) << hotspot.err;
    EXPECT_EQ(hotspot.out, "45\ncldc\n");
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, hotspot.out);
}

struct Refused {
    const char* cls;
    const char* why;  // in the VerifyError's message
};

// Refused with VerifyError naming class and method, and not one instruction
// of the class run: its static initialiser would print, and the bytecode
// trace names no method of it.
void ExpectRefusedUnrun(const Refused& c) {
    SCOPED_TRACE(c.cls);
    const Outcome r = RunProgram({Vmrun(), "-trace", "bytecodes", "-cp", HandMadeClasses(), c.cls});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string expected = std::string("java.lang.VerifyError: ") + c.cls;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(std::string("[kvm] ") + c.cls + "."), std::string::npos) << r.err;
}

TEST(HandMadeClasses, WithoutItsMapOrWithASubroutineTheClassIsRefused) {
    const Refused cases[] = {
        {"Cldc45NoMap", "main([Ljava/lang/String;)V: the branch target 20 has no stack map frame"},
        {"Cldc45Jsr", "main([Ljava/lang/String;)V: unsupported instruction jsr"},
    };
    for (const Refused& c : cases) ExpectRefusedUnrun(c);
}

TEST(HandMadeClasses, HostileClassesAreRefusedBeforeAnyOfTheirCodeRuns) {
    const Refused cases[] = {
        {"BranchIntoOperand", "branch into the operands of an instruction (target 1) at pc 3"},
        {"HandlerPastCode", "the handler is not an instruction of the code"},
        {"StackUnderflow", "stack underflow at pc 0"},
        {"GetfieldOnInt", "a reference expected at pc 1"},
        {"UseBeforeInit", "the receiver has the wrong type at pc 3"},
        {"FrameContradicts", "does not match"},
        {"LdcMethodRef", "ldc of constant pool index"},
        {"LocalPastMaxLocals", "local 5 past max_locals 1"},
        {"CodeLengthZero", "code length 0"},
        {"FloatConstant", "a float constant"},
        {"FloatInstruction", "floating point instruction fconst_1"},
    };
    for (const Refused& c : cases) ExpectRefusedUnrun(c);
}

// At each bound of the verifier, the class one step inside verifies and
// runs (its initialiser prints), the one a step outside is refused unrun: a
// branch to the last instruction and to the code length, a long pushed
// with two slots of max_stack left and with one.
TEST(HandMadeClasses, AtTheVerifiersBoundsOneStepInsideRunsAndOneOutsideIsRefused) {
    for (const char* cls : {"BranchToTheLastInstruction", "LongIntoTheLastTwoSlots"}) {
        SCOPED_TRACE(cls);
        const Outcome r = RunProgram({Vmrun(), "-cp", HandMadeClasses(), cls});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("initialiser of ") + cls + " ran\n");
    }
    const Refused cases[] = {
        {"BranchToTheCodeLength", "branch past the code at pc 0"},
        {"LongIntoTheLastSlot", "stack overflow at pc 1"},
    };
    for (const Refused& c : cases) ExpectRefusedUnrun(c);
}

TEST(HandMadeClasses, CallingAnotherClassesPrivateMethodIsAnIllegalAccessError) {
    const Outcome hotspot = RunProgram({Java(), "-cp", HandMadeClasses(), "PrivateCaller"});
    const Outcome ours = RunProgram({Vmrun(), "-cp", HandMadeClasses(), "PrivateCaller"});
    EXPECT_EQ(hotspot.status, 1);
    EXPECT_NE(hotspot.err.find("java.lang.IllegalAccessError"), std::string::npos) << hotspot.err;
    EXPECT_EQ(ours.status, 1);
    EXPECT_EQ(ours.out, "");
    EXPECT_NE(ours.err.find("java.lang.IllegalAccessError: tried to access method PrivateOwner.secret()V"),
              std::string::npos)
        << ours.err;
}

TEST(HandMadeClasses, AClassOfASystemPackageOnTheClassPathIsNotLoaded) {
    const std::string line = "[kvm] class java/lang/Evil of the class path not loaded: a system package\n";
    const Outcome direct = RunProgram({Vmrun(), "-cp", HandMadeClasses(), "java.lang.Evil"});
    EXPECT_EQ(direct.status, 1);
    EXPECT_EQ(direct.out, "");
    EXPECT_EQ(direct.err, line + "Exception in thread \"main\" java.lang.NoClassDefFoundError: java/lang/Evil\n");
    // Used from a class of the class path: refused at the call, one log line.
    const Outcome used = RunProgram({Vmrun(), "-cp", HandMadeClasses(), "EvilUser"});
    EXPECT_EQ(used.status, 1);
    EXPECT_EQ(used.out, "before\n");
    EXPECT_EQ(used.err, line + "Exception in thread \"main\" java.lang.NoClassDefFoundError: java/lang/Evil\n");
}

TEST(HandMadeClasses, ANativeOfAClassPathClassIsNotBound) {
    const Outcome hotspot = RunProgram({Java(), "-cp", HandMadeClasses(), "UserNative"});
    const Outcome ours = RunProgram({Vmrun(), "-cp", HandMadeClasses(), "UserNative"});
    EXPECT_NE(hotspot.err.find("java.lang.UnsatisfiedLinkError"), std::string::npos) << hotspot.err;
    EXPECT_EQ(ours.status, 1);
    EXPECT_EQ(ours.out, "");
    EXPECT_NE(ours.err.find("java.lang.UnsatisfiedLinkError: UserNative.putchar(I)V"), std::string::npos) << ours.err;
}

TEST(HandMadeClasses, AFieldLookupVisitsEachInterfaceOnce) {
    // Through every path of the diamond it would not end in this life.
    const Outcome r = RunProgram({Vmrun(), "-cp", HandMadeClasses(), "DiamondUser"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Exception in thread \"main\" java.lang.NoSuchFieldError: absent\n");
}

TEST(Heap, FillingItThrowsACatchableOutOfMemoryError) {
    for (const char* heap : {"217088", "1048576"}) {
        SCOPED_TRACE(heap);
        const Outcome r = RunProgram({Vmrun(), "-heap", heap, "-cp", CompiledPrograms(), "OutOfMemory"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "a single large array: OutOfMemoryError\ncaught java.lang.OutOfMemoryError\n");
    }
}

TEST(Vmrun, SystemExitEndsTheProgramWithItsStatusAsOnHotSpot) {
    const Outcome hotspot = RunProgram({Java(), "-cp", CompiledPrograms(), "Exits"});
    const Outcome ours = RunProgram({Vmrun(), "-cp", CompiledPrograms(), "Exits"});
    EXPECT_EQ(hotspot.status, 3);
    EXPECT_EQ(ours.status, 3) << ours.err;
    EXPECT_EQ(ours.out, hotspot.out);
    EXPECT_EQ(ours.out, "before\n");
}

// An unknown scheme, and a known one whose protocol class is not present
// or cannot link (vmrun has none of the phone's networking natives),
// are ConnectionNotFoundException; a name without a scheme, a bad scheme or
// mode an IllegalArgumentException. vmrun answers the configuration's
// properties.
TEST(Connector, RefusesWhatItCannotOpen) {
    const Outcome r = RunProgram({Vmrun(), "-cp", CompiledPrograms(), "ConnectorProbe"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "nosuch://host/: ConnectionNotFoundException\n"
              "HTTP://127.0.0.1/: ConnectionNotFoundException\n"
              "socket://127.0.0.1:80: ConnectionNotFoundException\n"
              "noscheme: IllegalArgumentException\n"
              ":empty: IllegalArgumentException\n"
              "bad scheme://x: IllegalArgumentException\n"
              "http://x: IllegalArgumentException\n"
              "http://x: IllegalArgumentException\n"
              "null: IllegalArgumentException\n"
              "openInputStream: javax.microedition.io.ConnectionNotFoundException\n"
              "openDataOutputStream: javax.microedition.io.ConnectionNotFoundException\n"
              "ISO-8859-1 CLDC-1.0 null\n");
}

TEST(Vmrun, AMissingMainClassOrBadUsageSaysSo) {
    const Outcome missing = RunProgram({Vmrun(), "-cp", CompiledPrograms(), "NoSuchClass"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Exception in thread \"main\" java.lang.NoClassDefFoundError: NoSuchClass\n");
    const Outcome no_main = RunProgram({Vmrun(), "-cp", CompiledPrograms(), "VmProbe"});
    EXPECT_EQ(no_main.status, 1);
    EXPECT_EQ(no_main.err, "Exception in thread \"main\" java.lang.NoSuchMethodError: main\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{Vmrun()},
                                                 std::vector<std::string>{Vmrun(), "-heap", "x", "Main"},
                                                 std::vector<std::string>{Vmrun(), "-trace", "nothing", "Main"},
                                                 std::vector<std::string>{Vmrun(), "-heap", "1048577", "Main"}}) {
        const Outcome r = RunProgram(args);
        EXPECT_EQ(r.status, 2) << r.err;
    }
}

}  // namespace
