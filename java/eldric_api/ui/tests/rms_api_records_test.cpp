// MIDP's record store API (javax.microedition.rms) in a running suite over
// the real store files: a MIDlet compiled at test time runs one case after
// another and prints "ok <case>" or "FAIL <case>: <why>"; the test reads the
// console. The booted-phone tests (java_rms_boot_test.cpp) show the stores as
// the user meets them: opened from the PC, kept in the container, mirrored.
#include <gtest/gtest.h>

#include <string>

#include "ui_natives_support.h"

namespace rms_api_records_test {

namespace {

// A raw string, so the Java text ends at the first closing parenthesis directly followed by a
// double quote and must not contain that pair itself. Within a case, check and fail keep only the
// first failure, because later ones are often its consequence, and the case runs on. An exception
// ends the case, and its text replaces a failure noted earlier. startApp clears failure before
// each case and catches Throwable, so one broken case doesn't stop the next. In cases 4 and 5 a
// local store b stands beside the method b(String); Java keeps variable and method names apart, so
// b("k") still calls the method.
const char* const kProbe = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class RmsProbe extends MIDlet {
    static String failure;

    static void check(boolean c, String what) {
        if (!c && failure == null) failure = what;
    }

    static void fail(String what) {
        if (failure == null) failure = what;
    }

    static byte[] b(String s) { return s.getBytes(); }
    static String s(byte[] b) { return b == null ? "null" : new String(b); }

    static String walk(RecordEnumeration e) throws RecordStoreException {
        StringBuffer out = new StringBuffer();
        while (e.hasNextElement()) out.append(e.nextRecordId()).append(' ');
        return out.toString().trim();
    }

    static String back(RecordEnumeration e) throws RecordStoreException {
        StringBuffer out = new StringBuffer();
        while (e.hasPreviousElement()) out.append(e.previousRecordId()).append(' ');
        return out.toString().trim();
    }

    static RecordStore fresh(String name) throws RecordStoreException {
        try {
            RecordStore.deleteRecordStore(name);
        } catch (RecordStoreNotFoundException e) {
        }
        return RecordStore.openRecordStore(name, true);
    }

    static final RecordFilter LONGER_THAN_1 = new RecordFilter() {
        public boolean matches(byte[] c) { return c.length > 1; }
    };
    static final RecordComparator BY_TEXT = new RecordComparator() {
        public int compare(byte[] x, byte[] y) {
            int c = s(x).compareTo(s(y));
            return c < 0 ? PRECEDES : c > 0 ? FOLLOWS : EQUIVALENT;
        }
    };

    static class Log implements RecordListener {
        StringBuffer seen = new StringBuffer();
        public void recordAdded(RecordStore r, int id) { seen.append("a").append(id).append(' '); }
        public void recordChanged(RecordStore r, int id) { seen.append("c").append(id).append(' '); }
        public void recordDeleted(RecordStore r, int id) { seen.append("d").append(id).append(' '); }
    }

    void run(int n) throws Exception {
        switch (n) {
        case 0: {  // nothing yet
            check(RecordStore.listRecordStores() == null, "a suite without stores lists null");
            try {
                RecordStore.openRecordStore("missing", false);
                fail("opened a missing store");
            } catch (RecordStoreNotFoundException e) {
            }
            try {
                RecordStore.deleteRecordStore("missing");
                fail("deleted a missing store");
            } catch (RecordStoreNotFoundException e) {
            }
            check(RecordStore.listRecordStores() == null, "a refused open created nothing");
            break;
        }
        case 1: {  // ids, versions, sizes
            RecordStore r = fresh("ids");
            int v0 = r.getVersion();
            long t0 = r.getLastModified();
            check(r.getNextRecordID() == 1 && r.getNumRecords() == 0, "a new store starts at id 1");
            check(r.addRecord(b("one"), 0, 3) == 1, "first id 1");
            check(r.addRecord(b("xtwox"), 1, 3) == 2, "second id 2");
            check(r.addRecord(null, 0, 0) == 3, "an empty record gets id 3");
            r.deleteRecord(3);
            check(r.addRecord(b("four"), 0, 4) == 4, "ids are not reused");
            check(r.getNextRecordID() == 5 && r.getNumRecords() == 3, "next id 5, three records");
            check(r.getVersion() == v0 + 5, "one version per change: " + (r.getVersion() - v0));
            check(r.getLastModified() >= t0, "the change time moves on");
            check(s(r.getRecord(2)).equals("two"), "the added bytes come from the offset");
            check(r.getRecordSize(4) == 4, "record size");
            check(r.getName().equals("ids"), "name");
            check(r.getSize() > 10 && r.getSizeAvailable() > 0, "sizes");
            r.closeRecordStore();
            break;
        }
        case 2: {  // set, get with buffers, empty records
            RecordStore r = fresh("set");
            r.addRecord(b("aa"), 0, 2);
            r.addRecord(b("bbbb"), 0, 4);
            r.addRecord(b("cc"), 0, 2);
            r.setRecord(2, b("longer bytes"), 0, 12);
            check(s(r.getRecord(1)).equals("aa") && s(r.getRecord(2)).equals("longer bytes")
                && s(r.getRecord(3)).equals("cc"), "a longer record moves those after it");
            r.setRecord(2, b("b"), 0, 1);
            check(s(r.getRecord(2)).equals("b") && s(r.getRecord(3)).equals("cc"), "a shorter one too");
            r.setRecord(1, b("zz"), 0, 2);
            check(s(r.getRecord(1)).equals("zz"), "the same length in place");
            r.setRecord(3, null, 0, 0);
            check(r.getRecord(3) == null && r.getRecordSize(3) == 0, "a record without data reads null");
            byte[] buf = new byte[4];
            check(r.getRecord(1, buf, 2) == 2 && buf[2] == 'z' && buf[3] == 'z', "a buffer filled exactly");
            try {
                r.getRecord(1, buf, 3);
                fail("a buffer one byte short");
            } catch (ArrayIndexOutOfBoundsException e) {
            }
            try {
                r.addRecord(b("abc"), 1, 3);
                fail("added past the end of the data");
            } catch (ArrayIndexOutOfBoundsException e) {
            }
            check(r.getNumRecords() == 3, "a refused add changes nothing");
            r.closeRecordStore();
            break;
        }
        case 3: {  // invalid ids
            RecordStore r = fresh("bad ids");
            r.addRecord(b("x"), 0, 1);
            r.addRecord(b("y"), 0, 1);
            r.deleteRecord(1);
            int[] bad = {0, -1, 1, 3};
            for (int i = 0; i < bad.length; i++) {
                try {
                    r.getRecord(bad[i]);
                    fail("read record " + bad[i]);
                } catch (InvalidRecordIDException e) {
                }
                try {
                    r.setRecord(bad[i], b("z"), 0, 1);
                    fail("set record " + bad[i]);
                } catch (InvalidRecordIDException e) {
                }
                try {
                    r.deleteRecord(bad[i]);
                    fail("deleted record " + bad[i]);
                } catch (InvalidRecordIDException e) {
                }
            }
            check(s(r.getRecord(2)).equals("y") && r.getNumRecords() == 1, "record 2 untouched");
            r.closeRecordStore();
            break;
        }
        case 4: {  // opening, closing, deleting
            RecordStore a = fresh("count");
            RecordStore b = RecordStore.openRecordStore("count", false);
            check(a == b, "one object for both openings");
            a.addRecord(b("k"), 0, 1);
            b.closeRecordStore();
            check(a.getNumRecords() == 1, "open until the last close");
            try {
                RecordStore.deleteRecordStore("count");
                fail("deleted an open store");
            } catch (RecordStoreException e) {
                check(!(e instanceof RecordStoreNotFoundException), "an open store is there");
            }
            a.closeRecordStore();
            try {
                a.getNumRecords();
                fail("counted a closed store");
            } catch (RecordStoreNotOpenException e) {
            }
            try {
                a.closeRecordStore();
                fail("closed a closed store");
            } catch (RecordStoreNotOpenException e) {
            }
            try {
                a.addRecord(b("k"), 0, 1);
                fail("added to a closed store");
            } catch (RecordStoreNotOpenException e) {
            }
            RecordStore c = RecordStore.openRecordStore("count", false);
            check(c != a && s(c.getRecord(1)).equals("k"), "reopened with its record");
            c.closeRecordStore();
            RecordStore.deleteRecordStore("count");
            try {
                RecordStore.openRecordStore("count", false);
                fail("opened a deleted store");
            } catch (RecordStoreNotFoundException e) {
            }
            break;
        }
        case 5: {  // names: 1 and 32 characters fit, 0 and 33 do not; names are case-sensitive
            String n32 = "abcdefghijklmnopqrstuvwxyz012345";
            RecordStore a = RecordStore.openRecordStore(n32, true);
            RecordStore b = RecordStore.openRecordStore("x", true);
            RecordStore c = RecordStore.openRecordStore("X", true);
            check(b != c, "names are case-sensitive");
            String[] bad = {"", n32 + "6"};
            for (int i = 0; i < bad.length; i++) {
                try {
                    RecordStore.openRecordStore(bad[i], true);
                    fail("a name of " + bad[i].length() + " characters");
                } catch (IllegalArgumentException e) {
                }
            }
            String[] names = RecordStore.listRecordStores();
            String all = " ";
            for (int i = 0; names != null && i < names.length; i++) all += names[i] + " ";
            check(all.indexOf(" x ") >= 0 && all.indexOf(" X ") >= 0 && all.indexOf(" ids ") >= 0, "listed: " + all);
            // The container keeps 31 characters of a name: a 32-character
            // store is the store of its first 31 already before the reload,
            // so it is found again after it.
            check(all.indexOf(" " + n32.substring(0, 31) + " ") >= 0, "listed as kept: " + all);
            a.addRecord(b("kept"), 0, 4);
            RecordStore cut = RecordStore.openRecordStore(n32.substring(0, 31), false);
            check(cut == a && a.getName().equals(n32), "one store for the name and its first 31 characters");
            cut.closeRecordStore();
            a.closeRecordStore();
            b.closeRecordStore();
            c.closeRecordStore();
            break;
        }
        case 6: {  // enumerations
            RecordStore r = fresh("enum");
            String[] texts = {"pear", "a", "apple", "fig", "b", "banana"};
            for (int i = 0; i < texts.length; i++) r.addRecord(b(texts[i]), 0, texts[i].length());
            check(walk(r.enumerateRecords(null, null, false)).equals("1 2 3 4 5 6"), "all records, in id order");
            RecordEnumeration e = r.enumerateRecords(LONGER_THAN_1, BY_TEXT, false);
            check(e.numRecords() == 4, "the filter keeps 4");
            check(walk(e).equals("3 6 4 1"), "sorted by text");
            e.reset();
            check(back(e).equals("1 4 6 3"), "backwards from the start");
            e.reset();
            check(s(e.nextRecord()).equals("apple") && s(e.nextRecord()).equals("banana")
                && s(e.previousRecord()).equals("apple"), "records in both directions");
            try {
                e.previousRecordId();
                fail("before the first");
            } catch (InvalidRecordIDException x) {
            }
            r.addRecord(b("cherry"), 0, 6);
            check(e.numRecords() == 4, "not kept updated: the old list");
            e.rebuild();
            check(walk(e).equals("3 6 7 4 1"), "rebuilt with the new record");
            e.destroy();
            try {
                e.hasNextElement();
                fail("a destroyed enumeration answered");
            } catch (IllegalStateException x) {
            }
            r.closeRecordStore();
            break;
        }
        case 7: {  // kept updated
            RecordStore r = fresh("kept");
            String[] texts = {"d", "bb", "cc", "aa"};
            for (int i = 0; i < texts.length; i++) r.addRecord(b(texts[i]), 0, texts[i].length());
            RecordEnumeration e = r.enumerateRecords(LONGER_THAN_1, BY_TEXT, true);
            check(e.isKeptUpdated() && walk(e).equals("4 2 3"), "kept: aa bb cc");
            e.reset();
            check(e.nextRecordId() == 4 && e.nextRecordId() == 2, "at bb");
            r.addRecord(b("ab"), 0, 2);
            check(e.numRecords() == 4 && e.nextRecordId() == 3, "an added record is in, the place kept");
            r.deleteRecord(3);
            check(e.numRecords() == 3 && !e.hasNextElement() && e.previousRecordId() == 5,
                  "the current record deleted: back to the one before");
            r.setRecord(1, b("zz"), 0, 2);
            e.reset();
            check(walk(e).equals("4 5 2 1"), "a changed record passes the filter now");
            e.keepUpdated(false);
            r.deleteRecord(1);
            check(e.numRecords() == 4, "no longer kept");
            r.closeRecordStore();
            e.reset();
            try {
                e.nextRecord();
                fail("read through an enumeration of a closed store");
            } catch (RecordStoreNotOpenException x) {
            } catch (InvalidRecordIDException x) {
                fail("a closed store's enumeration: not open expected");
            }
            break;
        }
        case 8: {  // listeners
            RecordStore r = fresh("heard");
            Log log = new Log();
            Log other = new Log();
            r.addRecordListener(log);
            r.addRecordListener(log);
            r.addRecordListener(other);
            r.addRecord(b("a"), 0, 1);
            r.addRecord(b("b"), 0, 1);
            r.setRecord(1, b("c"), 0, 1);
            r.deleteRecord(2);
            r.removeRecordListener(other);
            r.addRecord(b("d"), 0, 1);
            check(log.seen.toString().equals("a1 a2 c1 d2 a3 "), "heard once each: " + log.seen);
            check(other.seen.toString().equals("a1 a2 c1 d2 "), "removed: " + other.seen);
            RecordStore again = RecordStore.openRecordStore("heard", false);
            again.closeRecordStore();
            r.addRecord(b("e"), 0, 1);
            check(log.seen.toString().endsWith("a4 "), "heard while one opening is left");
            r.closeRecordStore();
            r = RecordStore.openRecordStore("heard", false);
            r.addRecord(b("f"), 0, 1);
            check(log.seen.toString().endsWith("a4 "), "the last close drops the listeners");
            r.closeRecordStore();
            break;
        }
        }
    }

    protected void startApp() {
        for (int n = 0; n <= 8; n++) {
            failure = null;
            try {
                run(n);
            } catch (Throwable t) {
                failure = "threw " + t;
            }
            System.out.println(failure == null ? "ok " + n : "FAIL " + n + ": " + failure);
        }
        System.out.println("done");
        notifyDestroyed();
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// Each case of the probe: its number and what it shows.
struct Case {
    // Ties the row to the probe: the same number is the case label in run(int) and the number
    // startApp prints. A new case needs its label, a higher bound in startApp's loop (now n <= 8)
    // and a row here. Without the row its result would be printed but not asserted.
    int number;
    // Printed only when the case's ok line is absent. It says what the case covers as a whole;
    // which check failed stands after the case number on the FAIL line of the console text printed
    // below it.
    const char* shows;
};
// The cases run in number order in one suite and leave stores behind, so order matters: case 0
// needs a suite without stores, and case 5 expects "ids" from case 1 in the list. Others start
// with fresh(), which deletes the store first so that ids begin at 1. Case 7 in numbers: d, bb,
// cc, aa get ids 1 to 4, the filter drops the one-byte d, and sorting gives 4 2 3. Standing at 2,
// adding "ab" as id 5 makes 4 5 2 3, and the next is still 3. Deleting 3 steps back to 2, so the
// previous is 5.
const Case kCases[] = {
    {0, "a suite without stores: null list, missing stores refused"},
    {1, "ids from 1 never reused, a version per change, sizes"},
    {2, "setRecord longer, shorter, same length, empty; buffers at their limit"},
    {3, "invalid ids refused by get, set and delete"},
    {4, "one object per name with an open count; closed and deleted stores"},
    {5, "names of 1 and 32 characters, not 0 or 33; case-sensitive; listed"},
    {6, "enumeration: filter, comparator, both directions, rebuild, destroy"},
    {7, "enumeration kept updated through adds, deletes and changes"},
    {8, "listeners heard once, removed, dropped at the last close"},
};

// One compile, one jar and one start serve all the cases, so a failure in those stages ends the
// test with no case judged. Once the probe runs, each case is judged separately from the console
// text, and several can be reported as failed in one go.
TEST(RmsApi, RecordStoresInARunningSuite) {
    // Passed to the compile step by address and shown by the assertion after it, so that a mistake
    // in the Java text can be found from the test's output.
    std::string error;
    // The name RmsProbe has to agree in three places: here beside the source, in the public class
    // declaration inside kProbe, and in the PackSuite call. Renaming the class means changing all
    // three.
    const std::string classes = ui_test::CompileJava({{"RmsProbe", kProbe}}, &error);
    // An empty result counts as a failed compile. The test stops here because there would be
    // nothing to pack.
    ASSERT_FALSE(classes.empty()) << error;
    // Built outside the lambda, which only borrows it by reference; as a local of the test it
    // lives until after the RunOnPhone call. The second argument names the class the suite is
    // packed for.
    const ui_test::Suite suite = ui_test::PackSuite(classes, "RmsProbe");
    // Keeps a packing failure apart from a start failure: without this stop an empty jar would
    // only show up later, as a suite that doesn't start.
    ASSERT_FALSE(suite.jar.empty());
    // The lambda returns nothing, which the ASSERT macros inside it require, since they leave the
    // enclosing function with a plain return. A failed ASSERT in there therefore ends only the
    // lambda, not the test body, and the result of RunOnPhone is still compared with 0 afterwards.
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // A local of the lambda, so the running suite is destroyed when the lambda ends, also when
        // one of the ASSERTs below leaves it early. The console has to be read while this object
        // still exists.
        ui_test::RunningSuite run(suite);
        // Checked before anything else is asked of the suite. If it didn't start, there is no
        // probe output to judge, and the start result is the useful thing to print.
        ASSERT_TRUE(run.ok()) << run.start_result();
        // The probe ends by itself, calling notifyDestroyed after its last line. This is an EXPECT
        // and not an ASSERT so that the console is still read when the run doesn't end properly:
        // the lines printed so far show which case it reached.
        EXPECT_TRUE(run.RunToEnd());
        // Read after the run has ended, so the lines of all the cases can be in it, and kept in
        // one string because every search below goes over the same text.
        const std::string out = run.TakeConsole();
        // The probe prints "done" after its loop, and a case that throws still reaches it. If it
        // is missing, the loop itself was cut short, for instance by a case that never returned.
        // The test then stops with the whole console instead of adding a failure for each case
        // that had no chance to run.
        ASSERT_NE(out.find("done\n"), std::string::npos) << out;
        // EXPECT lets the loop go on, so every failing case is named. The newline is part of the
        // searched text to match the whole number: "ok 1" alone would also be found in "ok 10". A
        // failed case prints "FAIL 3: why" in place of "ok 3", so its ok line is absent, and a row
        // whose number the probe doesn't run fails the same way.
        for (const Case& c : kCases)
            EXPECT_NE(out.find("ok " + std::to_string(c.number) + "\n"), std::string::npos) << c.shows << "\n" << out;
    }), 0);
}

}  // namespace

}  // namespace rms_api_records_test
