// What the element screens and items promise a MIDlet without looking at
// the screen: Choice's selection rules in List and ChoiceGroup (the first
// element selected in the single kinds, the selection moving on a delete,
// flags in MULTIPLE, what each refuses), Alert's timeout and commands,
// AlertType's sound, Ticker's text; and java.util.Timer: tasks in the
// order they are due, fixed rate and fixed delay, cancelling a task or the
// timer, what may not be scheduled. Run in a VM on a phone task; what the
// screens paint is in the golden frames.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kvm.h"
#include "ui_natives_support.h"

namespace list_rules_test {

namespace {

// Each public method here prints its findings with say, and the tests compare those lines whole
// and in order, so a label or step changed here has to be changed in the expected list too.
// attempt turns a throw into a line of its label and name(t), which lets the steps after a refusal
// still run. flags passes an array one longer than the choice, its last entry set to true
// beforehand: the closing 0 in each result shows that getSelectedFlags clears the surplus.
// "multiple two 1010 n=2" is thus three elements, the first and third selected, then the cleared
// extra.
const char kProbe[] = R"(
import javax.microedition.lcdui.*;
import java.util.Timer;
import java.util.TimerTask;
import java.util.Date;

public class ListProbe extends ProbeSupport {
    interface Step {
        void run() throws Exception;
    }

    static void attempt(String label, Step s) {
        try {
            s.run();
            say(label + " ok");
        } catch (Throwable t) {
            say(label + " " + name(t));
        }
    }

    static String flags(Choice c) {
        boolean[] f = new boolean[c.size() + 1];
        f[c.size()] = true;
        int n = c.getSelectedFlags(f);
        String s = "";
        for (int i = 0; i < f.length; i++) {
            s += f[i] ? "1" : "0";
        }
        return s + " n=" + n + " index=" + c.getSelectedIndex();
    }

    static String names(Choice c) {
        String s = "";
        for (int i = 0; i < c.size(); i++) {
            s += (i > 0 ? "," : "") + c.getString(i);
        }
        return s;
    }

    public static void choices() {
        List ex = new List("Colours", Choice.EXCLUSIVE);
        say("empty " + ex.size() + " " + ex.getSelectedIndex());
        ex.append("Red", null);
        say("first " + flags(ex));
        ex.append("Green", null);
        ex.append("Blue", null);
        ex.setSelectedIndex(1, true);
        say("select 1 " + flags(ex));
        ex.setSelectedIndex(1, false);
        say("deselect ignored " + flags(ex));
        ex.delete(1);
        say("delete selected " + names(ex) + " " + flags(ex));
        ex.delete(1);
        say("delete last selected " + names(ex) + " " + flags(ex));
        ex.insert(0, "Black", null);
        say("insert before " + names(ex) + " " + flags(ex));
        ex.setSelectedFlags(new boolean[] {false, false});
        say("flags none " + flags(ex));
        ex.setSelectedFlags(new boolean[] {false, true, true});
        say("flags two " + flags(ex));
        ex.set(0, "White", null);
        say("set " + names(ex) + " " + flags(ex));
        ex.delete(0);
        ex.delete(0);
        say("all deleted " + ex.size() + " " + ex.getSelectedIndex());

        List im = new List("Menu", Choice.IMPLICIT, new String[] {"Open", "Save", "Quit"}, null);
        say("implicit " + flags(im));

        ChoiceGroup mu = new ChoiceGroup("Extras", Choice.MULTIPLE, new String[] {"A", "B", "C"}, null);
        say("multiple " + flags(mu));
        mu.setSelectedIndex(0, true);
        mu.setSelectedIndex(2, true);
        say("multiple two " + flags(mu));
        mu.setSelectedIndex(0, false);
        say("multiple one " + flags(mu));
        mu.setSelectedFlags(new boolean[] {true, true, false, true});
        say("multiple flags " + flags(mu));
        mu.delete(0);
        say("multiple delete " + names(mu) + " " + flags(mu));
        say("label " + mu.getLabel());
    }

    public static void refusals() {
        final Image mutable = Image.createImage(4, 4);
        final Image immutable = Image.createImage(mutable);
        final List l = new List("L", Choice.EXCLUSIVE, new String[] {"a", "b"}, new Image[] {immutable, null});
        attempt("list type 0", new Step() { public void run() { new List("x", 0); } });
        attempt("list type 4", new Step() { public void run() { new List("x", 4); } });
        attempt("group implicit", new Step() { public void run() { new ChoiceGroup("x", Choice.IMPLICIT); } });
        attempt("group exclusive", new Step() { public void run() { new ChoiceGroup("x", Choice.EXCLUSIVE); } });
        attempt("null strings", new Step() { public void run() { new List("x", Choice.MULTIPLE, null, null); } });
        attempt("null element", new Step() {
            public void run() { new List("x", Choice.MULTIPLE, new String[] {"a", null}, null); } });
        attempt("images shorter", new Step() {
            public void run() { new List("x", Choice.MULTIPLE, new String[] {"a", "b"}, new Image[1]); } });
        attempt("mutable element", new Step() {
            public void run() { new ChoiceGroup("x", Choice.MULTIPLE, new String[] {"a"}, new Image[] {mutable}); } });
        attempt("append null", new Step() { public void run() { l.append(null, null); } });
        attempt("append mutable", new Step() { public void run() { l.append("c", mutable); } });
        attempt("insert at size", new Step() { public void run() { l.insert(2, "c", null); } });
        attempt("insert past size", new Step() { public void run() { l.insert(4, "d", null); } });
        attempt("insert -1", new Step() { public void run() { l.insert(-1, "d", null); } });
        attempt("get at size", new Step() { public void run() { l.getString(3); } });
        attempt("get last", new Step() { public void run() { l.getString(2); } });
        attempt("delete at size", new Step() { public void run() { l.delete(3); } });
        attempt("set -1", new Step() { public void run() { l.set(-1, "x", null); } });
        attempt("isSelected at size", new Step() { public void run() { l.isSelected(3); } });
        attempt("select at size", new Step() { public void run() { l.setSelectedIndex(3, true); } });
        attempt("flags short", new Step() { public void run() { l.getSelectedFlags(new boolean[2]); } });
        attempt("flags exact", new Step() { public void run() { l.getSelectedFlags(new boolean[3]); } });
        attempt("flags null", new Step() { public void run() { l.getSelectedFlags(null); } });
        attempt("set flags short", new Step() { public void run() { l.setSelectedFlags(new boolean[2]); } });
        say("image kept " + (l.getImage(0) == immutable) + " " + (l.getImage(1) == null));
    }

    public static void alerts() {
        final Alert a = new Alert("Note");
        say("new " + a.getTitle() + " " + a.getString() + " " + a.getImage() + " " + a.getType() + " "
            + (a.getTimeout() == a.getDefaultTimeout()) + " " + (a.getDefaultTimeout() > 0));
        attempt("timeout 0", new Step() { public void run() { a.setTimeout(0); } });
        attempt("timeout -1", new Step() { public void run() { a.setTimeout(-1); } });
        attempt("timeout 1", new Step() { public void run() { a.setTimeout(1); } });
        attempt("timeout forever", new Step() { public void run() { a.setTimeout(Alert.FOREVER); } });
        say("timeout " + a.getTimeout());
        attempt("addCommand", new Step() { public void run() { a.addCommand(new Command("X", Command.OK, 1)); } });
        attempt("removeCommand", new Step() { public void run() { a.removeCommand(null); } });
        attempt("setCommandListener", new Step() { public void run() { a.setCommandListener(null); } });
        Image mutable = Image.createImage(3, 2);
        a.setImage(mutable);
        say("image copy " + (a.getImage() != mutable) + " " + a.getImage().isMutable() + " "
            + a.getImage().getWidth() + "x" + a.getImage().getHeight());
        Image fixed = Image.createImage(mutable);
        a.setImage(fixed);
        say("image kept " + (a.getImage() == fixed));
        a.setString("Saved");
        a.setType(AlertType.WARNING);
        say("set " + a.getString() + " " + (a.getType() == AlertType.WARNING));
        Alert full = new Alert("T", "text", fixed, AlertType.ERROR);
        say("full " + full.getString() + " " + (full.getImage() == fixed) + " " + (full.getType() == AlertType.ERROR));
        attempt("playSound null", new Step() { public void run() { AlertType.INFO.playSound(null); } });
        say("types distinct " + (AlertType.INFO != AlertType.WARNING && AlertType.ERROR != AlertType.ALARM
            && AlertType.CONFIRMATION != AlertType.INFO));
    }

    public static void tickers() {
        final Ticker t = new Ticker("News");
        say("text " + t.getString());
        t.setString("More news");
        say("set " + t.getString());
        attempt("new null", new Step() { public void run() { new Ticker(null); } });
        attempt("set null", new Step() { public void run() { t.setString(null); } });
        List l = new List("L", Choice.IMPLICIT);
        l.setTicker(t);
        say("on list " + (l.getTicker() == t));
        l.setTicker(null);
        say("dropped " + (l.getTicker() == null));
    }

    static final StringBuffer order = new StringBuffer();

    static class Mark extends TimerTask {
        final String tag;
        final Object done;
        int runs;
        final int stopAfter;
        long[] due = new long[8];

        Mark(String tag, Object done, int stopAfter) {
            this.tag = tag;
            this.done = done;
            this.stopAfter = stopAfter;
        }

        public void run() {
            synchronized (done) {
                if (runs < due.length) {
                    due[runs] = scheduledExecutionTime();
                }
                runs++;
                order.append(tag);
                if (runs == stopAfter) {
                    cancel();
                    done.notifyAll();
                }
            }
        }
    }

    static void await(Object lock, Mark m) throws InterruptedException {
        synchronized (lock) {
            // Bounded generously: a busy machine may run the timer late.
            for (int i = 0; i < 600 && m.runs < m.stopAfter; i++) {
                lock.wait(100);
            }
        }
    }

    public static void timers() throws Exception {
        final Timer timer = new Timer();
        Object lock = new Object();
        Mark c = new Mark("c", lock, 1);
        Mark a = new Mark("a", lock, 1);
        Mark b = new Mark("b", lock, 1);
        Mark same = new Mark("s", lock, 1);
        timer.schedule(c, 300);
        timer.schedule(a, 100);
        timer.schedule(b, new Date(System.currentTimeMillis() + 200));
        timer.schedule(same, 200);
        await(lock, c);
        say("order " + order + " runs " + a.runs + b.runs + c.runs + same.runs);
        say("once cancel " + a.cancel());

        Mark rate = new Mark("r", lock, 4);
        timer.scheduleAtFixedRate(rate, 0, 10);
        await(lock, rate);
        say("fixed rate " + rate.runs + " steps " + (rate.due[1] - rate.due[0]) + " " + (rate.due[2] - rate.due[1])
            + " " + (rate.due[3] - rate.due[2]));

        Mark delay = new Mark("d", lock, 3);
        timer.schedule(delay, 0, 10);
        await(lock, delay);
        say("fixed delay " + delay.runs + " at least a period " + (delay.due[1] - delay.due[0] >= 10) + " "
            + (delay.due[2] - delay.due[1] >= 10));

        Mark never = new Mark("n", lock, 1);
        timer.schedule(never, 30000);
        say("cancel scheduled " + never.cancel() + " again " + never.cancel());
        final Mark late = new Mark("l", lock, 1);
        attempt("reschedule cancelled", new Step() { public void run() { timer.schedule(never_(), 1); } });
        timer.schedule(late, 1);
        attempt("schedule twice", new Step() { public void run() { timer.schedule(late, 1); } });
        await(lock, late);
        attempt("negative delay", new Step() { public void run() { timer.schedule(new Mark("x", this, 1), -1); } });
        attempt("zero period", new Step() { public void run() { timer.schedule(new Mark("x", this, 1), 0, 0); } });
        attempt("negative rate", new Step() {
            public void run() { timer.scheduleAtFixedRate(new Mark("x", this, 1), 0, -5); } });
        attempt("null task", new Step() { public void run() { timer.schedule(null, 1); } });
        attempt("negative time", new Step() { public void run() { timer.schedule(new Mark("x", this, 1), new Date(-1)); } });

        // A task that fails ends its timer.
        final Timer failing = new Timer();
        failing.schedule(new TimerTask() { public void run() { throw new RuntimeException(); } }, 0);
        boolean refused = false;
        for (int i = 0; i < 3000 && !refused; i++) {
            try {
                failing.schedule(new Mark("y", lock, 1), 60000);
                Thread.sleep(10);
            } catch (IllegalStateException e) {
                refused = true;
            }
        }
        say("failed task ends its timer " + refused);

        timer.cancel();
        attempt("after cancel", new Step() { public void run() { timer.schedule(new Mark("x", this, 1), 1); } });
        timer.cancel();
        say("cancelled twice ok");
    }

    static Mark cancelledTask;

    static Mark never_() {
        if (cancelledTask == null) {
            cancelledTask = new Mark("z", new Object(), 1);
            cancelledTask.cancel();
        }
        return cancelledTask;
    }
}
)";

// The clock a suite's VM gets from the port, for the timers.
void CurrentTimeMillis(kvm::NativeCall& call) {
    // Java counts these milliseconds from 1970, as the system clock does. The value is about 1.7
    // million million, far beyond 32 bits, so it has to go back as a long. The timers probe adds
    // 200 to it to make an absolute Date.
    call.return_long(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
}
// Name and descriptor have to match the Java declaration: "()J" takes nothing and returns a long,
// which is what CurrentTimeMillis hands back through return_long.
const kvm::NativeMethod kClock[] = {{"currentTimeMillis", "()J", CurrentTimeMillis}};
// The class name is in the VM's form, with slashes. Lines passes the address of this table to the
// run options, so it stays at namespace scope, where it outlives every run.
const kvm::NativeTable kClockTable = {"java/lang/System", kClock, 1};

// Runs one probe method and returns what it printed. The descriptor "()V" is fixed, so only static
// methods without parameters or result can be named here; helpers such as await or flags cannot.
std::vector<std::string> Lines(const std::string& classes, const char* method) {
    ui_test::RunOptions options;
    options.natives.push_back(&kClockTable);
    const ui_test::JavaRun r = ui_test::RunStatic(classes, "ListProbe", method, "()V", options);
    // An ASSERT cannot stand in a function that returns a value. After a run that did not finish,
    // the lines printed so far still go back, and the caller's comparison then shows how far the
    // probe came.
    EXPECT_TRUE(r.finished()) << r;
    return r.lines;
}

// Compiles the probe together with kProbeSupport, which it needs for its superclass ProbeSupport
// and the say and name it inherits. An empty result means the compilation failed; the compiler's
// message is reported here, and each test checks again for empty so that it ends before starting a
// phone.
std::string Classes() {
    std::string error;
    const std::string classes = ui_test::CompileJava({{"ListProbe", kProbe}, ui_test::kProbeSupport}, &error);
    EXPECT_FALSE(classes.empty()) << error;
    return classes;
}

// Takes one EXCLUSIVE list through appends, selection, deletes and an insert, then looks at an
// IMPLICIT list and a MULTIPLE group. The steps build on each other: each line shows the state the
// previous ones left, so a step added or moved changes the lines after it. The single kinds keep
// exactly one element selected while they have any, and report -1 only when empty.
TEST(ListRules, ChoiceSelectionFollowsTheKinds) {
    const std::string classes = Classes();
    ASSERT_FALSE(classes.empty());
    // The comparison runs inside the phone run, and the run's own result is checked as well, so a
    // run that ends with anything but 0 fails the test even if the lines matched. Capturing by
    // reference is enough, as the result is compared within this test.
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // With Green selected at 1 of Red, Green, Blue, delete(1) moves Blue to index 1 and it
        // takes the selection; the next delete(1) removes Blue, so the selection falls back to 0.
        // Inserting Black at 0 pushes selected Red to 1. All flags false selects the first
        // element. For "flags two" the array has three entries but the list two elements, so only
        // entry 1 counts. "multiple flags" likewise ignores its fourth entry. A MULTIPLE group
        // gives index -1 even with a single element selected.
        EXPECT_EQ(Lines(classes, "choices"),
                  (std::vector<std::string>{
                      "empty 0 -1",
                      "first 10 n=1 index=0",
                      "select 1 0100 n=1 index=1",
                      "deselect ignored 0100 n=1 index=1",
                      // The element after the deleted one takes the selection,
                      // the new last one when the last was deleted.
                      "delete selected Red,Blue 010 n=1 index=1",
                      "delete last selected Red 10 n=1 index=0",
                      "insert before Black,Red 010 n=1 index=1",
                      "flags none 100 n=1 index=0",
                      "flags two 010 n=1 index=1",
                      "set White,Red 010 n=1 index=1",
                      "all deleted 0 -1",
                      "implicit 1000 n=1 index=0",
                      "multiple 0000 n=0 index=-1",
                      "multiple two 1010 n=2 index=-1",
                      "multiple one 0010 n=1 index=-1",
                      "multiple flags 1100 n=2 index=-1",
                      "multiple delete B,C 100 n=1 index=-1",
                      "label Extras",
                  }));
    }), 0);
}

// The attempts share the list l, and their order matters. It starts with two elements, the refused
// appends leave it at two, and "insert at size" succeeds with index 2 and makes three. From there
// on index 3 is one past the end, index 2 is the last element, a flags array of 2 is too short and
// one of 3 fits exactly.
TEST(ListRules, ChoiceRefusesBadKindsElementsAndIndexes) {
    const std::string classes = Classes();
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // The list types run from 1 to 3, so 0 and 4 are the nearest values outside. IMPLICIT is
        // refused for a ChoiceGroup although a List takes it. An image array must be as long as
        // the strings, and a mutable image is refused in the constructor as well as in append. The
        // last line shows that the refusals left the images as they were: element 0 still holds
        // the same Image object and element 1 has none.
        EXPECT_EQ(Lines(classes, "refusals"),
                  (std::vector<std::string>{
                      "list type 0 IllegalArgumentException",
                      "list type 4 IllegalArgumentException",
                      "group implicit IllegalArgumentException",
                      "group exclusive ok",
                      "null strings NullPointerException",
                      "null element NullPointerException",
                      "images shorter IllegalArgumentException",
                      "mutable element IllegalArgumentException",
                      "append null NullPointerException",
                      "append mutable IllegalArgumentException",
                      "insert at size ok",
                      "insert past size IndexOutOfBoundsException",
                      "insert -1 IndexOutOfBoundsException",
                      "get at size IndexOutOfBoundsException",
                      "get last ok",
                      "delete at size IndexOutOfBoundsException",
                      "set -1 IndexOutOfBoundsException",
                      "isSelected at size IndexOutOfBoundsException",
                      "select at size IndexOutOfBoundsException",
                      "flags short IllegalArgumentException",
                      "flags exact ok",
                      "flags null NullPointerException",
                      "set flags short IllegalArgumentException",
                      "image kept true true",
                  }));
    }), 0);
}

// Checks an Alert through its getters and setters without ever showing it, then the Ticker in the
// same phone run. A mismatch in the first list does not stop the second from being checked.
TEST(ListRules, AlertTimeoutCommandsAndImage) {
    const std::string classes = Classes();
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // Alert.FOREVER is -2, so a timeout check cannot simply refuse negative numbers: 0 and -1
        // throw, while 1 and -2 are taken, and "timeout -2" shows the last one accepted. The
        // command methods throw IllegalStateException even for a null argument, so that refusal
        // comes before any null check. A mutable image is replaced by an immutable copy of the
        // same 3x2 size, while an immutable one is kept as the same object.
        EXPECT_EQ(Lines(classes, "alerts"),
                  (std::vector<std::string>{
                      "new Note null null null true true",
                      "timeout 0 IllegalArgumentException",
                      "timeout -1 IllegalArgumentException",
                      "timeout 1 ok",
                      "timeout forever ok",
                      "timeout -2",
                      "addCommand IllegalStateException",
                      "removeCommand IllegalStateException",
                      "setCommandListener IllegalStateException",
                      "image copy true false 3x2",
                      "image kept true",
                      "set Saved true",
                      "full text true true",
                      "playSound null NullPointerException",
                      "types distinct true",
                  }));
        // Null is refused as a Ticker's text, both in the constructor and in setString, but
        // setTicker(null) is allowed and takes the ticker off the list.
        EXPECT_EQ(Lines(classes, "tickers"),
                  (std::vector<std::string>{
                      "text News",
                      "set More news",
                      "new null NullPointerException",
                      "set null NullPointerException",
                      "on list true",
                      "dropped true",
                  }));
    }), 0);
}

// Runs on real time, so the probe waits for tasks instead of trusting a sleep. await gives up
// after 600 waits of 100 ms, about a minute, without an error of its own; a task that never ran
// then shows as a wrong count in the next line. Its loop rechecks the run count because the other
// tasks notify the same lock. Waiting for c alone is enough for the first line, as it is due last,
// at 300 ms.
TEST(ListRules, TimerRunsTasksInTheirOrderAndEndsWithCancel) {
    const std::string classes = Classes();
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // Fixed-rate steps are exactly 10 because scheduledExecutionTime gives the time a run was
        // due, not when it began; fixed delay counts from the actual run, so there only "at least
        // 10" holds on a busy machine. "once cancel" is false as the task has already run. Each
        // bad argument comes with a new Mark, since a used one would throw IllegalStateException
        // instead. The exception's line must precede "failed task ends its timer", which is
        // printed only after the probe has seen that timer refuse a task.
        EXPECT_EQ(Lines(classes, "timers"),
                  (std::vector<std::string>{
                      // Due at the same time: in the order scheduled.
                      "order absc runs 1111",
                      "once cancel false",
                      "fixed rate 4 steps 10 10 10",
                      "fixed delay 3 at least a period true true",
                      "cancel scheduled true again false",
                      "reschedule cancelled IllegalStateException",
                      "schedule twice IllegalStateException",
                      "negative delay IllegalArgumentException",
                      "zero period IllegalArgumentException",
                      "negative rate IllegalArgumentException",
                      "null task NullPointerException",
                      "negative time IllegalArgumentException",
                      // The failed task's exception, on the console.
                      "java.lang.RuntimeException",
                      "failed task ends its timer true",
                      "after cancel IllegalStateException",
                      "cancelled twice ok",
                  }));
    }), 0);
}

}  // namespace

}  // namespace list_rules_test
