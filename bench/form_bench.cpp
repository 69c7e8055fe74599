// The library's screens: a 20-item Form laid out and painted per second
// (each frame a StringItem's text changes, so the form lays all its items
// out again and paints the zone) beside a Canvas that draws the same texts
// at the same places per second, in the same run. Both MIDlets run as suites
// of the application manager in the Java task's loop, as the Java server
// runs them, on the display bridge with the speed delay 0.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "java_bench_support.h"
#include "java_display.h"

namespace {

constexpr int kFramesPerIteration = 20;

// Mode "form": a Form of 20 StringItems; each frame changes the first
// item's text (a new layout of every item) once the last frame's paint is
// done (callSerially runs after the repaint event). Mode "canvas": a Canvas
// drawing the same 20 texts where the form shows them, each paint asking
// for the next.
const char kMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class FormBench extends MIDlet implements Runnable {
    static final int ITEMS = 20;
    private Display display;
    private StringItem first;
    private int frame;

    static String text(int i) {
        return "Item " + i + " of the form";
    }

    protected void startApp() {
        display = Display.getDisplay(this);
        if ("canvas".equals(getAppProperty("Mode"))) {
            display.setCurrent(new TextCanvas());
            return;
        }
        Form f = new Form(null);
        for (int i = 0; i < ITEMS; i++) {
            StringItem s = new StringItem(null, text(i));
            if (i == 0) first = s;
            f.append(s);
        }
        display.setCurrent(f);
        display.callSerially(this);
    }

    public void run() {
        frame++;
        first.setText((frame & 1) != 0 ? "Item 0 of the form!" : text(0));
        display.callSerially(this);
    }

    protected void pauseApp() {
    }
    protected void destroyApp(boolean unconditional) {
    }
}

class TextCanvas extends Canvas {
    protected void paint(Graphics g) {
        g.setColor(0xFFFFFF);
        g.fillRect(0, 0, getWidth(), getHeight());
        g.setColor(0x000000);
        Font f = Font.getDefaultFont();
        g.setFont(f);
        int y = 1;
        for (int i = 0; i < FormBench.ITEMS; i++) {
            g.drawString(FormBench.text(i), 2, y, Graphics.TOP | Graphics.LEFT);
            y += f.getHeight() + 1;
        }
        repaint();
    }
}
)";

void Midlet(benchmark::State& state, bool canvas) {
    static const bool configured = [] {
        bench::java::Configure({FORM_BENCH_DATA, "FormBench", {}, java_display_repaint_count, {},
                                [] { return bench::java::BuildSuite(kMidlet); }});
        return true;
    }();
    (void)configured;
    std::uint64_t done = 0;
    if (!bench::java::MeasureMidlet(state, canvas ? "canvas" : "form", kFramesPerIteration,
                                    "the MIDlet shows no frame", "the MIDlet stopped showing frames", &done))
        return;
    const double frames = static_cast<double>(done);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetLabel(canvas ? "items = frames: a Canvas drawing the 20 texts, refreshed"
                          : "items = frames: a 20-item Form laid out and painted, refreshed");
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The baseline first: the ratio of the two rates is the form's cost.
void BM_CanvasSameTexts(benchmark::State& state) { Midlet(state, true); }
void BM_FormLayoutAndPaint(benchmark::State& state) { Midlet(state, false); }
BENCHMARK(BM_CanvasSameTexts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormLayoutAndPaint)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
