// The string and converter natives on the VM's own stack: each case is a
// static method of StringNativesProbe run in a VM of this process, once as
// it is and once with a collection before every allocation (a native that
// held an object without a root would then see it overwritten).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cldc_natives.h"
#include "kvm.h"
#include "kvm_image.h"
#include "kvm_test_support.h"

namespace {

struct Result {
    kvm::RunResult run;
    std::int32_t value;
    std::string uncaught;
};

Result RunCase(const char* method, bool with_natives, bool stress) {
    kvm::Options o;
    o.image = &kvm::system_image();
    o.class_path.push_back(kvm_test::CompiledPrograms());
    o.collect_every_allocation = stress;
    if (with_natives) eldric_api::cldc_natives_add(o);
    kvm::Vm vm(o);
    EXPECT_TRUE(vm.ok()) << vm.error();
    std::string error;
    EXPECT_TRUE(vm.start_static("StringNativesProbe", method, "()I", {}, &error)) << error;
    Result r{};
    do {
        r.run = vm.run();
    } while (r.run == kvm::RunResult::kYield);
    r.value = static_cast<std::int32_t>(vm.result_word());
    if (r.run == kvm::RunResult::kUncaught) r.uncaught = vm.class_name_of(vm.uncaught_exception());
    return r;
}

TEST(StringNatives, EdgeCasesOnTheVmsStack) {
    const struct {
        const char* method;
        std::int32_t expected;
    } cases[] = {
        {"indexOfFromNegative", 2},
        {"indexOfFromPastEnd", -1},
        {"indexOfInSubstring", 4},
        {"indexOfWide", 10 - 1},
        {"equalsNull", 0},
        {"equalsBuffer", 0},
        {"equalsCopy", 1},
        {"equalsSubstring", 1},
        {"equalsDiffers", 0},
        {"growBy10", 32 * 1000 + 20},
        {"growBy30", 40 * 1000 + 40},
        {"appendNull", 1},
        // 2 -> 4 ("0,"), 8 ("0,-1,"), 16, 32, 64 ("...,2147483647" is 28).
        {"appendInts", 32},
        {"charAtPastEnd", -1},
        {"charAtNegative", -1},
        {"charAtLast", 'c'},
        {"sharedArray", 1},
        {"defaultEncoding", 2 * 1000 + 0xE9 * 10 + 1},
        // At the default heap (217088 bytes) 60000 more characters do not fit.
        {"appendOutOfMemory", 30000 + 1},
        // Each native answers 0: ((((((1*2)*2)*2)*2)*2)*2).
        {"convAnswers", 64},
    };
    for (const bool stress : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.method) + (stress ? " with a collection at every allocation" : ""));
            const Result r = RunCase(c.method, true, stress);
            ASSERT_EQ(r.run, kvm::RunResult::kFinished) << r.uncaught;
            EXPECT_EQ(r.value, c.expected);
        }
    }
}

// The methods have no bytecode of their own: without the tables they are
// unbound.
TEST(StringNatives, WithoutTheTablesTheMethodsAreUnbound) {
    for (const char* method : {"charAtLast", "equalsCopy", "indexOfFromNegative", "convAnswers"}) {
        SCOPED_TRACE(method);
        const Result r = RunCase(method, false, false);
        EXPECT_EQ(r.run, kvm::RunResult::kUncaught);
        EXPECT_EQ(r.uncaught, "java.lang.UnsatisfiedLinkError");
    }
}

}  // namespace
