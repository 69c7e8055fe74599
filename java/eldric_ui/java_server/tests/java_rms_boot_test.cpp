// Record stores as a developer meets them: MIDlets compiled at test time,
// opened as .jad files from the PC in a booted phone (installed into a fresh
// "MIDLET" folder and shown by the launcher), their records kept in the
// suite's container "RMS.rms" on the phone when they exit and mirrored into
// the run folder's jam-apps/<file name>/RMS, which the next open from the
// PC installs again. Every suite has a file name of its own (the mirror root
// is shared) and its mirror folder is removed before and after. Every wait
// is bounded and waits on what the MIDlet prints or on its end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimJavaSuite.h"
#include "fs.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"

namespace java_rms_boot_test {

namespace {

namespace fsys = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- The bytes a container should hold ----

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Record {
    std::uint32_t id;
    std::string data;
};

// A store's bytes in the record stores' format: the head (tag, next id,
// version, time of the last change) and the records in the order added.
Bytes StoreBytes(std::uint32_t next_id, std::uint32_t version, std::int64_t modified,
                 const std::vector<Record>& records) {
    Bytes b = {'R', 'S', 1, 0};
    Put32(b, next_id);
    Put32(b, version);
    Put32(b, static_cast<std::uint32_t>(modified));
    Put32(b, static_cast<std::uint32_t>(static_cast<std::uint64_t>(modified) >> 32));
    for (const Record& r : records) {
        Put32(b, r.id);
        Put32(b, static_cast<std::uint32_t>(r.data.size()));
        b.insert(b.end(), r.data.begin(), r.data.end());
    }
    return b;
}

struct Store {
    std::string name;
    Bytes data;
};

// The container: a 72-byte header per store (data length, the name in at
// most 31 UCS-2 units zero-padded to 64 bytes, 1 on the last header, three
// reserved zeros; little-endian), then the stores' data in header order.
Bytes ContainerBytes(const std::vector<Store>& stores) {
    Bytes b;
    for (std::size_t i = 0; i < stores.size(); ++i) {
        Put32(b, static_cast<std::uint32_t>(stores[i].data.size()));
        for (std::size_t u = 0; u < 32; ++u) {
            const std::uint16_t unit =
                u < 31 && u < stores[i].name.size() ? static_cast<unsigned char>(stores[i].name[u]) : 0;
            b.push_back(static_cast<std::uint8_t>(unit));
            b.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        b.push_back(i + 1 == stores.size() ? 1 : 0);
        b.insert(b.end(), 3, 0);
    }
    for (const Store& s : stores) b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    fsys::create_directories(fsys::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string MirrorFile(const std::string& jad) { return java_test::MirrorFolder(jad) + "/RMS"; }

// The container "RMS.rms" in the folder of the suite opened from the PC (the
// "MIDLET" folder under "Temp_memory"); empty when there is none.
Bytes PhoneContainer() {
    const std::uint32_t folder_type = FS_TYPE_FOLDER;
    const fs_criterion folders = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &folder_type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    fs_id suite = SIM_NO_FILE;
    if (fs_folder_list(FS_TEMP_MEMORY, 0, 1, &folders, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids) {
        for (std::uint32_t i = 0; i < count && suite == SIM_NO_FILE; ++i) {
            void* block = nullptr;
            std::uint32_t size = 0;
            if (fs_entry_record_read(ids[i], FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) continue;
            std::string name;
            const auto* e = static_cast<const fs_entry*>(block);
            for (unsigned u = 0; size >= sizeof(fs_entry) && u < FS_NAME_UNITS && e->name[u]; ++u)
                name += static_cast<char>(e->name[u]);
            fs_free(block);
            if (name == SIM_JAM_FOLDER) suite = ids[i];
        }
        fs_free(ids);
    }
    if (suite == SIM_NO_FILE) return {};
    const std::uint32_t file = SimFindFileOfType(SIM_FILE_RECORD_STORE, suite);
    std::uint32_t size = 0;
    if (file == SIM_NO_FILE || fs_file_size_get(file, &size) != FS_OK) return {};
    Bytes bytes(size);
    if (size && fs_file_data_get(file, 0, size, bytes.data()) != FS_OK) return {};
    return bytes;
}

// A printed line "<key> <a> <b> <c>" of the MIDlet: its three numbers.
bool Stamp(const std::string& out, const std::string& key, std::uint32_t* next_id, std::uint32_t* version,
           std::int64_t* modified) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + " ", 0) != 0) continue;
        long long t = 0;
        unsigned long n = 0, v = 0;
        if (std::sscanf(line.c_str() + key.size(), " %lu %lu %lld", &n, &v, &t) != 3) return false;
        *next_id = static_cast<std::uint32_t>(n);
        *version = static_cast<std::uint32_t>(v);
        *modified = t;
        return true;
    }
    return false;
}

// Removes the suites' mirror folders now and at the end of the test.
struct Mirrors {
    std::vector<std::string> jads;
    explicit Mirrors(std::vector<std::string> j) : jads(std::move(j)) {
        for (const std::string& jad : jads) java_test::RemoveMirror(jad);
    }
    ~Mirrors() {
        for (const std::string& jad : jads) java_test::RemoveMirror(jad);
    }
};

// The suite's descriptor with an extra line "Mode: <mode>".
void SetMode(const java_test::SuiteFiles& suite, const std::string& base, const std::string& mode) {
    std::ofstream(suite.jad, std::ios::binary) << base << "Mode: " << mode << "\r\n";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Records, the container's bytes, the mirror; the limit; a damaged container ----

const char* const kRecords = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class Records extends MIDlet implements RecordListener {
    private final StringBuffer heard = new StringBuffer("heard");

    public void recordAdded(RecordStore s, int id) { heard.append(" a").append(id); }
    public void recordChanged(RecordStore s, int id) { heard.append(" c").append(id); }
    public void recordDeleted(RecordStore s, int id) { heard.append(" d").append(id); }

    static void add(RecordStore s, String text) throws RecordStoreException {
        s.addRecord(text.getBytes(), 0, text.length());
    }

    static void stamp(RecordStore s) throws RecordStoreException {
        System.out.println("store " + s.getName() + " " + s.getNextRecordID() + " " + s.getVersion() + " "
            + s.getLastModified());
    }

    protected void startApp() {
        try {
            RecordStore notes = RecordStore.openRecordStore("notes", true);
            notes.addRecordListener(this);
            add(notes, "milk");
            add(notes, "eggs");
            add(notes, "bread");
            add(notes, "tea");
            notes.setRecord(2, "butter".getBytes(), 0, 6);
            notes.deleteRecord(3);
            RecordEnumeration e = notes.enumerateRecords(new RecordFilter() {
                public boolean matches(byte[] c) { return c.length > 3; }
            }, new RecordComparator() {
                public int compare(byte[] a, byte[] b) {
                    int c = new String(a).compareTo(new String(b));
                    return c < 0 ? PRECEDES : c > 0 ? FOLLOWS : EQUIVALENT;
                }
            }, false);
            StringBuffer sorted = new StringBuffer("sorted");
            while (e.hasNextElement()) sorted.append(' ').append(new String(e.nextRecord()));
            System.out.println(sorted.toString());
            System.out.println(heard.toString());
            RecordStore prefs = RecordStore.openRecordStore("prefs", true);
            add(prefs, "volume=3");
            stamp(notes);
            stamp(prefs);
            notes.closeRecordStore();
            prefs.closeRecordStore();
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

const char* const kFull = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class Full extends MIDlet {
    static String tryAdd(RecordStore s, int n) throws RecordStoreException {
        try {
            s.addRecord(new byte[n], 0, n);
            return "added";
        } catch (RecordStoreFullException e) {
            return "refused";
        }
    }

    protected void startApp() {
        try {
            RecordStore s = RecordStore.openRecordStore("big", true);
            if (s.getNumRecords() > 0) {
                System.out.println("reopened " + s.getNumRecords() + " " + s.getRecordSize(s.getNextRecordID() - 1));
            } else {
                int added = 0;
                byte[] k = new byte[1000];
                try {
                    for (;;) {
                        s.addRecord(k, 0, k.length);
                        added++;
                    }
                } catch (RecordStoreFullException e) {
                    System.out.println("full after " + added + " records, " + s.getNumRecords() + " kept");
                }
                int a = s.getSizeAvailable();
                System.out.println("available " + (a > 8 ? "some" : "none: " + a));
                // A record takes its bytes and 8 more: a - 7 bytes is one too many, a - 8 fits.
                System.out.println("outside " + tryAdd(s, a - 7));
                System.out.println("inside " + tryAdd(s, a - 8));
                System.out.println("then " + tryAdd(s, 0) + " " + s.getSizeAvailable());
                try {
                    s.setRecord(1, new byte[1001], 0, 1001);
                    System.out.println("grown");
                } catch (RecordStoreFullException e) {
                    System.out.println("growth refused " + s.getRecordSize(1));
                }
                System.out.println("records " + s.getNumRecords() + " last " + s.getRecordSize(s.getNextRecordID() - 1));
            }
            s.closeRecordStore();
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

const char* const kDamaged = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class Damaged extends MIDlet {
    static String all(RecordStore s) throws RecordStoreException {
        StringBuffer b = new StringBuffer(s.getName());
        RecordEnumeration e = s.enumerateRecords(null, null, false);
        while (e.hasNextElement()) {
            int id = e.nextRecordId();
            b.append(' ').append(id).append('=').append(new String(s.getRecord(id)));
        }
        return b.toString();
    }

    protected void startApp() {
        try {
            String[] names = RecordStore.listRecordStores();
            StringBuffer b = new StringBuffer("stores");
            for (int i = 0; names != null && i < names.length; i++) b.append(' ').append(names[i]);
            System.out.println(b.toString());
            RecordStore good = RecordStore.openRecordStore("good", false);
            System.out.println(all(good));
            RecordStore cut = RecordStore.openRecordStore("cut", false);
            System.out.println(all(cut));
            int id = cut.addRecord("two".getBytes(), 0, 3);
            System.out.println("added " + id + ": " + all(cut));
            RecordStore dup = RecordStore.openRecordStore("dup", false);
            System.out.println(all(dup));
            dup.closeRecordStore();
            try {
                RecordStore.openRecordStore("alien", false);
                System.out.println("alien opened");
            } catch (RecordStoreException e) {
                System.out.println("alien refused");
            }
            good.closeRecordStore();
            cut.closeRecordStore();
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

TEST(JavaRmsBoot, RecordsTheContainerItsMirrorTheLimitAndADamagedContainer) {
    java_test::TempFolder dir("rms_boot");
    ASSERT_FALSE(dir.path.empty());
    const java_test::SuiteFiles records =
        java_test::MakeSuite(dir.path + "/records", "Records", kRecords, false, {}, "rms_records");
    const java_test::SuiteFiles full = java_test::MakeSuite(dir.path + "/full", "Full", kFull, false, {}, "rms_full");
    const java_test::SuiteFiles damaged =
        java_test::MakeSuite(dir.path + "/damaged", "Damaged", kDamaged, false, {}, "rms_damaged");
    if (HasFailure()) return;
    Mirrors mirrors({records.jad, full.jad, damaged.jad});

    // The damaged container the PC holds for the third suite: "good" whole,
    // "cut" whose second record runs past its store's end, "dup" whose second
    // record repeats an id already read, "alien" whose bytes are no record
    // store's, and a last store whose length runs past the container's end.
    const Bytes good = StoreBytes(3, 2, 1000, {{1, "alpha"}, {2, "beta"}});
    Bytes cut = StoreBytes(3, 2, 2000, {{1, "one"}});
    Put32(cut, 2);
    Put32(cut, 50);
    cut.insert(cut.end(), {'s', 'h', 'o', 'r', 't'});
    const Bytes dup = StoreBytes(3, 2, 2500, {{2, "b"}, {2, "again"}});
    const Bytes alien = {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes container = ContainerBytes({{"good", good}, {"cut", cut}, {"dup", dup}, {"alien", alien},
                                      {"lost", StoreBytes(2, 1, 3000, {{1, "gone"}})}});
    container[4 * 72 + 1] = 0x13;  // the last store's length: 0x1300 + its own
    WriteFile(MirrorFile(damaged.jad), container);

    java_test::JavaPhone::RunPhone([&](java_test::JavaPhone& phone) {
        // Records added, changed, deleted, enumerated with a filter and a
        // comparator and heard by a listener.
        EXPECT_FALSE(fsys::exists(java_test::MirrorFolder(records.jad)));
        ASSERT_TRUE(phone.OpenFromPc(records.jad, false));
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        const std::string out = phone.Out();
        EXPECT_TRUE(phone.Printed("sorted butter milk")) << out;
        EXPECT_TRUE(phone.Printed("heard a1 a2 a3 a4 c2 d3")) << out;
        std::uint32_t notes_next = 0, notes_version = 0, prefs_next = 0, prefs_version = 0;
        std::int64_t notes_time = 0, prefs_time = 0;
        ASSERT_TRUE(Stamp(out, "store notes", &notes_next, &notes_version, &notes_time)) << out;
        ASSERT_TRUE(Stamp(out, "store prefs", &prefs_next, &prefs_version, &prefs_time)) << out;
        EXPECT_EQ(notes_next, 5u);
        EXPECT_EQ(notes_version, 6u);
        EXPECT_EQ(prefs_next, 2u);
        EXPECT_EQ(prefs_version, 1u);
        // RMS.rms on the phone and the mirror on the PC hold the stores in
        // the container's layout, each store's bytes in the records' format.
        const Bytes expected = ContainerBytes(
            {{"notes", StoreBytes(5, 6, notes_time, {{1, "milk"}, {2, "butter"}, {4, "tea"}})},
             {"prefs", StoreBytes(2, 1, prefs_time, {{1, "volume=3"}})}});
        EXPECT_EQ(PhoneContainer(), expected);
        EXPECT_EQ(ReadFile(MirrorFile(records.jad)), expected);

        // RecordStoreFullException at the suite's limit, one byte outside and
        // at the limit itself; what fitted is there at the next open.
        ASSERT_TRUE(phone.OpenFromPc(full.jad, false));
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_TRUE(phone.Printed("full after 20 records, 20 kept")) << phone.Out();
        EXPECT_TRUE(phone.Printed("available some")) << phone.Out();
        EXPECT_TRUE(phone.Printed("outside refused")) << phone.Out();
        EXPECT_TRUE(phone.Printed("inside added")) << phone.Out();
        EXPECT_TRUE(phone.Printed("then refused 0")) << phone.Out();
        EXPECT_TRUE(phone.Printed("growth refused 1000")) << phone.Out();
        const Bytes saved = ReadFile(MirrorFile(full.jad));
        ASSERT_GT(saved.size(), 72u);
        EXPECT_LE(saved.size(), 72u + 20480u);
        ASSERT_TRUE(phone.OpenFromPc(full.jad, false));
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_NE(phone.Out().find("reopened 21 "), std::string::npos) << phone.Out();

        // The damaged container keeps "good" and "cut" up to its damaged
        // record; the damaged bytes are kept beside the mirror.
        ASSERT_TRUE(phone.OpenFromPc(damaged.jad, false));
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_TRUE(phone.Printed("stores good cut dup alien")) << phone.Out();
        EXPECT_TRUE(phone.Printed("good 1=alpha 2=beta")) << phone.Out();
        EXPECT_TRUE(phone.Printed("cut 1=one")) << phone.Out();
        EXPECT_TRUE(phone.Printed("added 3: cut 1=one 3=two")) << phone.Out();
        EXPECT_TRUE(phone.Printed("dup 2=b")) << phone.Out();
        EXPECT_TRUE(phone.Printed("alien refused")) << phone.Out();
        // Written back: the four readable stores, "alien" untouched.
        const Bytes after = ReadFile(MirrorFile(damaged.jad));
        ASSERT_GE(after.size(), 4 * 72u + good.size());
        EXPECT_EQ(after[3 * 72 + 68], 1) << "four stores left";
        EXPECT_EQ(Bytes(after.begin() + 4 * 72, after.begin() + 4 * 72 + static_cast<std::ptrdiff_t>(good.size())), good);
        EXPECT_EQ(Bytes(after.end() - static_cast<std::ptrdiff_t>(alien.size()), after.end()), alien);
        EXPECT_TRUE(fsys::exists(java_test::MirrorFolder(damaged.jad) + "/RMS.damaged"));
    });
}

// ---- Reopening from the PC; another suite opened meanwhile ----

const char* const kReopen = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class Reopen extends MIDlet {
    protected void startApp() {
        try {
            RecordStore s = RecordStore.openRecordStore("runs", true);
            if (s.getNumRecords() == 0) {
                s.addRecord("run 1".getBytes(), 0, 5);
                System.out.println("first run");
            } else {
                String text = new String(s.getRecord(1));
                System.out.println("found " + text);
                String next = "run " + (Integer.parseInt(text.substring(4)) + 1);
                s.setRecord(1, next.getBytes(), 0, next.length());
            }
            s.closeRecordStore();
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// Writes its descriptor's Mode into a record, then waits for a key to end.
const char* const kMarker = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class Marker extends MIDlet {
    private RecordStore store;

    protected void startApp() {
        final String mark = getAppProperty("Mode");
        try {
            store = RecordStore.openRecordStore("mark", true);
            store.addRecord(mark.getBytes(), 0, mark.length());
            System.out.println("marked " + mark + " " + store.getNumRecords());
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        Display.getDisplay(this).setCurrent(new Canvas() {
            protected void paint(Graphics g) {
            }
            protected void keyPressed(int key) {
                try {
                    store.closeRecordStore();
                } catch (Exception x) {
                }
                System.out.println("leaving " + mark);
                notifyDestroyed();
            }
        });
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

TEST(JavaRmsBoot, RecordsOutliveReopeningAndStayWithTheSuiteLaunched) {
    java_test::TempFolder dir("rms_boot");
    ASSERT_FALSE(dir.path.empty());
    const java_test::SuiteFiles reopen =
        java_test::MakeSuite(dir.path + "/reopen", "Reopen", kReopen, false, {}, "rms_reopen");
    const java_test::SuiteFiles first =
        java_test::MakeSuite(dir.path + "/first", "Marker", kMarker, false, {}, "rms_first");
    const java_test::SuiteFiles second =
        java_test::MakeSuite(dir.path + "/second", "Marker", kMarker, false, {}, "rms_second");
    if (HasFailure()) return;
    SetMode(first, ReadText(first.jad), "first");
    SetMode(second, ReadText(second.jad), "second");
    Mirrors mirrors({reopen.jad, first.jad, second.jad});

    java_test::JavaPhone::RunPhone([&](java_test::JavaPhone& phone) {
        // Three opens from the PC: the second run's change is there in the third.
        for (const char* line : {"first run", "found run 1", "found run 2"}) {
            ASSERT_TRUE(phone.OpenFromPc(reopen.jad, false)) << line;
            ASSERT_TRUE(phone.WaitEnded()) << line << "\n" << phone.Out();
            EXPECT_TRUE(phone.Printed(line)) << phone.Out();
        }

        // The second suite leaves its mirror.
        ASSERT_TRUE(phone.OpenFromPc(second.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("marked second 1"); }, "the second suite's record"));
        phone.Key('5');
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        const Bytes second_mirror = ReadFile(MirrorFile(second.jad));
        ASSERT_FALSE(second_mirror.empty());

        // While the first suite runs, the PC opens the second suite's file:
        // the first suite's records still go to its own mirror.
        ASSERT_TRUE(phone.OpenFromPc(first.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("marked first 1"); }, "the first suite's record"));
        std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "%s", second.jad.c_str());
        phone.Key('5');
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_TRUE(phone.Printed("leaving first")) << phone.Out();
        EXPECT_EQ(ReadFile(MirrorFile(second.jad)), second_mirror);
        const Bytes first_mirror = ReadFile(MirrorFile(first.jad));
        const std::string mark = "first";
        EXPECT_NE(std::search(first_mirror.begin(), first_mirror.end(), mark.begin(), mark.end()), first_mirror.end());
        EXPECT_EQ(PhoneContainer(), first_mirror);
    });
}

// ---- Which ends save ----

// Mode "notify" ends by notifyDestroyed; "destroy" waits and lets
// destroyApp return; "hang" waits and never returns from destroyApp;
// "check" only reads. Every run but "check" adds a record first.
const char* const kExits = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;

public class Exits extends MIDlet {
    private String mode;

    protected void startApp() {
        mode = getAppProperty("Mode");
        try {
            RecordStore s = RecordStore.openRecordStore("log", true);
            int n = s.getNumRecords();
            if (!mode.equals("check")) s.addRecord(mode.getBytes(), 0, mode.length());
            System.out.println(mode + " sees " + n);
            s.closeRecordStore();
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        if (mode.equals("notify") || mode.equals("check")) {
            notifyDestroyed();
            return;
        }
        Display.getDisplay(this).setCurrent(new Canvas() {
            protected void paint(Graphics g) {
            }
        });
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean u) {
        System.out.println(mode + " destroyed");
        if (mode.equals("hang")) {
            Object never = new Object();
            synchronized (never) {
                for (;;) {
                    try {
                        never.wait();
                    } catch (InterruptedException e) {
                    }
                }
            }
        }
    }
}
)";

TEST(JavaRmsBoot, NotifyDestroyedAndACompletedDestroySaveAForcedEndSavesNothing) {
    java_test::TempFolder dir("rms_boot");
    ASSERT_FALSE(dir.path.empty());
    const java_test::SuiteFiles exits = java_test::MakeSuite(dir.path + "/exits", "Exits", kExits, false, {}, "rms_exits");
    if (HasFailure()) return;
    const std::string base = ReadText(exits.jad);
    Mirrors mirrors({exits.jad});

    java_test::JavaPhone::RunPhone([&](java_test::JavaPhone& phone) {
        SetMode(exits, base, "notify");
        ASSERT_TRUE(phone.OpenFromPc(exits.jad, false));
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_TRUE(phone.Printed("notify sees 0")) << phone.Out();

        // Closed by the user with a generous exit timeout (30 s): destroyApp
        // returns within it.
        SetMode(exits, base, "destroy");
        ASSERT_TRUE(phone.OpenFromPc(exits.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("destroy sees 1"); }, "the destroy run's record"));
        ASSERT_TRUE(phone.Exit(30000)) << phone.Out();
        EXPECT_TRUE(phone.Printed("destroy destroyed")) << phone.Out();
        const Bytes kept = ReadFile(MirrorFile(exits.jad));

        // Closed by the user with an exit timeout of 1 s: destroyApp never
        // returns, the timeout forces the end, and nothing of this run is
        // saved.
        SetMode(exits, base, "hang");
        ASSERT_TRUE(phone.OpenFromPc(exits.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("hang sees 2"); }, "the hanging run's record"));
        ASSERT_TRUE(phone.Exit(1000)) << phone.Out();
        EXPECT_TRUE(phone.Printed("hang destroyed")) << phone.Out();
        EXPECT_EQ(ReadFile(MirrorFile(exits.jad)), kept);

        SetMode(exits, base, "check");
        ASSERT_TRUE(phone.OpenFromPc(exits.jad, false));
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_TRUE(phone.Printed("check sees 2")) << phone.Out();
    });
}

}  // namespace

}  // namespace java_rms_boot_test
