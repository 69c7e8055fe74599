// The shared test support itself: what a run reports (value, console lines,
// an uncaught exception, a fatal error), a refused compile, the stress
// mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi.h"
#include "java_display.h"
#include "ui_natives_support.h"

namespace style_support_test {

namespace {

// Each method ends in a different way, so each fills other fields of JavaRun. printsAndThrows
// leaves its last text without a newline on purpose, and overflow recurses a million calls deep to
// exhaust the Java stack.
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
    // CompileJava writes each source to a file called after its name, so javac's message for the
    // missing expression mentions Broken.java.
    EXPECT_EQ(ui_test::CompileJava({{"Broken", "public class Broken { int x = ; }"}}, &error), "");
    EXPECT_NE(error.find("Broken.java"), std::string::npos) << error;

    const std::string classes = ui_test::CompileJava({{"SupportProbe", kSupportProbe}});
    ASSERT_FALSE(classes.empty());
    // The folder's name is a hash of the names and texts, so equal sources give an equal path and
    // the second call finds the finished classes.
    EXPECT_EQ(ui_test::CompileJava({{"SupportProbe", kSupportProbe}}), classes) << "the same sources compile once";
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        ui_test::RunOptions two;
        // The arguments go in order: 4 * 10 + 2 is 42, while swapped ones would give 24.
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
        // Every pass of the loop builds new strings, so a live string missed by the collector
        // would show as a wrong length or a failed run.
        stress.collect_every_allocation = true;
        r = ui_test::RunStatic(classes, "SupportProbe", "allocates", "()I", stress);
        EXPECT_TRUE(r.finished()) << r;
        // The numbers 0 to 9 add ten characters and 10 to 19 add twenty.
        EXPECT_EQ(r.value, 30);

        r = ui_test::RunStatic(classes, "SupportProbe", "overflow", "()I");
        EXPECT_EQ(r.uncaught, "java.lang.StackOverflowError") << r;

        // The class cannot be found, so start_static fails and the run returns with its error
        // before any bytecode is executed.
        r = ui_test::RunStatic(classes, "NoSuchClass", "main", "()V");
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.error.empty());
    }), 0);
}

// The bridge on the LCD: what is drawn into its canvas reaches the LCD frame
// at the zone's place with a repaint.
TEST(StyleSupport, TheBridgeDrawsOntoTheLcd) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        ui_test::BridgeOnLcd bridge({0, 9, 128, 108});
        ASSERT_TRUE(bridge.ok());
        GDI_DISPLAY* canvas = bridge.canvas();
        ASSERT_NE(canvas, nullptr);
        GDI_CONTEXT ctx = gdi_default_context;
        ctx.fg = 0x00F;  // blue
        gdi_fillrect(canvas, &ctx, 0, 0, 4, 4);
        auto lcd = [](int x, int y) {
            // A pixel takes two bytes, low byte first. The mask drops the top four bits, so the
            // 0xFFFF that the bridge fills in reads as 0xFFF.
            return static_cast<unsigned>(gdi_lcd_disp.pixels[2 * (y * gdi_lcd_disp.width + x)] |
                                         gdi_lcd_disp.pixels[2 * (y * gdi_lcd_disp.width + x) + 1] << 8) & 0xFFF;
        };
        EXPECT_EQ(lcd(0, 9), 0xFFFu) << "white before the repaint";
        EXPECT_EQ(java_display_repaint(bridge.handle(), 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(lcd(0, 9), 0x00Fu);
        // Canvas pixel (3, 3) is the last one of the 4 by 4 square and lands at row 9 + 3 = 12; x
        // = 4 is the first column outside it.
        EXPECT_EQ(lcd(3, 12), 0x00Fu);
        EXPECT_EQ(lcd(4, 12), 0xFFFu);
        EXPECT_EQ(lcd(0, 8), 0xFFFu) << "above the zone";
    }), 0);
}

}  // namespace

}  // namespace style_support_test
