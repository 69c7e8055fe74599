// The shared test support itself: what a run reports (value, console lines,
// an uncaught exception, a fatal error), a refused compile, the stress
// mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_natives_support.h"

namespace {

const char kSupportProbe[] = R"(
public class SupportProbe {
    static int answer(int a, int b) { return a * 10 + b; }
    static void printsAndThrows() {
        System.out.println("first");
        System.out.println("second");
        System.out.print("partial");
        throw new IllegalArgumentException("bad value");
    }
    static int allocates() {
        String s = "";
        for (int i = 0; i < 20; i++) {
            s = s + i;
        }
        return s.length();
    }
    static int deep(int n) { return n == 0 ? 0 : 1 + deep(n - 1); }
    static int overflow() { return deep(1000000); }
}
)";

TEST(StyleSupport, RunsReportValuesConsoleLinesAndExceptions) {
    std::string error;
    EXPECT_EQ(ui_test::CompileJava({{"Broken", "public class Broken { int x = ; }"}}, &error), "");
    EXPECT_NE(error.find("Broken.java"), std::string::npos) << error;

    const std::string classes = ui_test::CompileJava({{"SupportProbe", kSupportProbe}});
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(ui_test::CompileJava({{"SupportProbe", kSupportProbe}}), classes) << "the same sources compile once";
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        ui_test::RunOptions two;
        two.args = {4, 2};
        ui_test::JavaRun r = ui_test::RunStatic(classes, "SupportProbe", "answer", "(II)I", two);
        EXPECT_TRUE(r.finished()) << r;
        EXPECT_EQ(r.value, 42);

        r = ui_test::RunStatic(classes, "SupportProbe", "printsAndThrows", "()V");
        EXPECT_EQ(r.result, kvm::RunResult::kUncaught);
        EXPECT_EQ(r.uncaught, "java.lang.IllegalArgumentException");
        EXPECT_EQ(r.message, "bad value");
        EXPECT_EQ(r.lines, (std::vector<std::string>{"first", "second"})) << "complete lines only";
        EXPECT_EQ(r.console, "first\nsecond\npartial");

        ui_test::RunOptions stress;
        stress.collect_every_allocation = true;
        r = ui_test::RunStatic(classes, "SupportProbe", "allocates", "()I", stress);
        EXPECT_TRUE(r.finished()) << r;
        EXPECT_EQ(r.value, 30);

        r = ui_test::RunStatic(classes, "SupportProbe", "overflow", "()I");
        EXPECT_EQ(r.uncaught, "java.lang.StackOverflowError") << r;

        r = ui_test::RunStatic(classes, "NoSuchClass", "main", "()V");
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.error.empty());
    }), 0);
}

}  // namespace
