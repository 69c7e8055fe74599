// The record store files under javax.microedition.rms (RecordStoreFile's
// natives) on a phone task: a probe of the package, compiled at test time,
// runs one case per VM over a suite folder of the file services; the
// container RMS.rms and the host mirror under the run folder are looked at
// as files. Each case has a mirror name of its own (the run folder is shared)
// and removes its mirror folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "SimDevice.h"
#include "SimulationStart.h"
#include "fs.h"
#include "jam.h"
#include "kvm_port.h"
#include "rms_container.h"
#include "rms_natives.h"
#include "simulation_ext_if.h"
#include "ui_natives_support.h"
#include "vm_interface.h"

namespace rms_natives_test {

namespace {

namespace stdfs = std::filesystem;
namespace rms = eldric_ui::rms;

// The source sits in package javax.microedition.rms so that it can call RecordStoreFile as a class
// of that package. run returns the number of the failed check, which Probe hands on, and 99 for a
// case number it does not know. Several cases leave their handles open on purpose; the C++ side
// closes them afterwards. full catches RuntimeException before Throwable, so an index or null
// error is not taken for a full store.
const char* const kProbe = R"(
package javax.microedition.rms;

public class RmsNativesProbe {
    static final int END = 0x0FFFFFFF;
    static byte[] bytes(int n, int first) {
        byte[] b = new byte[n];
        for (int i = 0; i < n; i++) b[i] = (byte) (first + i);
        return b;
    }
    static String name(int n) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < n; i++) s.append((char) ('a' + i % 26));
        return s.toString();
    }
    static boolean full(int h, byte[] b, int off, int n) {
        try {
            RecordStoreFile.write(h, b, off, n);
            return false;
        } catch (RuntimeException e) {
            return false;
        } catch (Throwable t) {
            return t instanceof RecordStoreFullException;
        }
    }
    static boolean outOfBounds(int h, byte[] b, int off, int n, boolean write) {
        try {
            if (write) RecordStoreFile.write(h, b, off, n); else RecordStoreFile.read(h, b, off, n);
            return false;
        } catch (IndexOutOfBoundsException e) {
            return true;
        }
    }

    // 0 when the case holds, else the number of the first check that failed.
    public static int run(int n) {
        switch (n) {
        case 0: {  // the first open of a suite: handle 1, store id 2
            int h = RecordStoreFile.open("first");
            int[] ids = RecordStoreFile.storeIds();
            if (h != 1) return 1;
            if (ids.length != 2 || ids[0] != 2 || ids[1] != END) return 2;
            if (RecordStoreFile.open("second") != 2) return 3;
            if (RecordStoreFile.storeIds()[1] != 3) return 4;
            return 0;
        }
        case 1: {  // a write at 100 of 10 bytes into an empty store
            int h = RecordStoreFile.open("gap");
            if (RecordStoreFile.seek(h, 100) != 0) return 1;
            if (RecordStoreFile.write(h, bytes(10, 1), 0, 10) != 0) return 2;
            if (RecordStoreFile.length(h) != 110) return 3;
            byte[] back = new byte[120];
            RecordStoreFile.seek(h, 0);
            if (RecordStoreFile.read(h, back, 0, 120) != 110) return 4;
            for (int i = 0; i < 100; i++) if (back[i] != 0) return 5;
            for (int i = 0; i < 10; i++) if (back[100 + i] != 1 + i) return 6;
            if (RecordStoreFile.read(h, back, 0, 1) != 0) return 7;
            return 0;
        }
        case 2: {  // 20,481 bytes are refused, 20,480 written at once fit
            int h = RecordStoreFile.open("big");
            if (!full(h, new byte[20481], 0, 20481)) return 1;
            if (RecordStoreFile.length(h) != 0) return 2;
            if (RecordStoreFile.write(h, new byte[20480], 0, 20480) != 0) return 3;
            if (RecordStoreFile.length(h) != 20480) return 4;
            if (RecordStoreFile.available() != 0) return 5;
            if (!full(h, new byte[1], 0, 1)) return 6;
            return 0;
        }
        case 3: {  // truncating: larger -1, the same size 0, smaller cuts
            int h = RecordStoreFile.open("cut");
            RecordStoreFile.write(h, bytes(10, 1), 0, 10);
            if (RecordStoreFile.truncate(h, 11) != -1) return 1;
            if (RecordStoreFile.length(h) != 10) return 2;
            if (RecordStoreFile.truncate(h, 10) != 0) return 3;
            if (RecordStoreFile.truncate(h, 4) != 0) return 4;
            if (RecordStoreFile.length(h) != 4) return 5;
            if (RecordStoreFile.read(h, new byte[4], 0, 4) != 0) return 6;  // pulled back to the end
            if (RecordStoreFile.available() != 20480 - 4) return 7;
            return 0;
        }
        case 4: {  // an open store is not deleted
            int h = RecordStoreFile.open("busy");
            if (RecordStoreFile.delete("busy")) return 1;
            if (!RecordStoreFile.exists("busy")) return 2;
            if (RecordStoreFile.close(h) != 0) return 3;
            if (!RecordStoreFile.delete("busy")) return 4;
            if (RecordStoreFile.exists("busy") || RecordStoreFile.delete("busy")) return 5;
            if (RecordStoreFile.close(h) != -1) return 6;
            return 0;
        }
        case 5: {  // no stores: only the end mark
            int[] ids = RecordStoreFile.storeIds();
            if (ids.length != 1 || ids[0] != END) return 1;
            return 0;
        }
        case 6: {  // every store deleted (the container holds one)
            if (!RecordStoreFile.exists("kept")) return 1;
            if (!RecordStoreFile.delete("kept")) return 2;
            return 0;
        }
        case 7: {  // a 40-character name, written back
            int h = RecordStoreFile.open(name(40));
            if (RecordStoreFile.write(h, bytes(3, 7), 0, 3) != 0) return 1;
            if (!RecordStoreFile.storeName(RecordStoreFile.storeIds()[0]).equals(name(40))) return 2;
            return 0;
        }
        case 8: {  // ... and read again: cut to 31
            int[] ids = RecordStoreFile.storeIds();
            if (ids.length != 2) return 1;
            if (!RecordStoreFile.storeName(ids[0]).equals(name(31))) return 2;
            if (!RecordStoreFile.exists(name(31)) || RecordStoreFile.exists(name(40))) return 3;
            return 0;
        }
        case 9: {  // 5,000 bytes used leave 15,480
            int h = RecordStoreFile.open("used");
            RecordStoreFile.write(h, new byte[5000], 0, 5000);
            if (RecordStoreFile.available() != 15480) return 1;
            return 0;
        }
        case 10: {  // offsets and counts are checked against the array
            int h = RecordStoreFile.open("range");
            byte[] b = new byte[8];
            if (!outOfBounds(h, b, -1, 1, true) || !outOfBounds(h, b, 0, -1, true)) return 1;
            if (!outOfBounds(h, b, 1, 8, true) || !outOfBounds(h, b, 0x7FFFFFFF, 2, true)) return 2;
            if (!outOfBounds(h, b, 1, 8, false) || !outOfBounds(h, b, -1, 0, false)) return 3;
            if (RecordStoreFile.write(h, b, 1, 7) != 0) return 4;
            if (RecordStoreFile.seek(h, 0) != 0 || RecordStoreFile.read(h, b, 1, 7) != 7) return 5;
            try {
                RecordStoreFile.write(h, null, 0, 1);
                return 6;
            } catch (NullPointerException e) {
            }
            if (RecordStoreFile.length(h) != 7) return 7;
            return 0;
        }
        case 11: {  // far positions: full, never a huge store
            int h = RecordStoreFile.open("far");
            RecordStoreFile.seek(h, 0x7FFFFFFF);
            if (!full(h, new byte[4], 0, 4)) return 1;
            RecordStoreFile.seek(h, -1);
            if (!full(h, new byte[4], 0, 4)) return 2;
            RecordStoreFile.seek(h, 20479);
            if (!full(h, new byte[2], 0, 2)) return 3;
            if (RecordStoreFile.write(h, new byte[1], 0, 1) != 0) return 4;
            if (RecordStoreFile.length(h) != 20480) return 5;
            return 0;
        }
        case 12: {  // unknown handles and store ids
            if (RecordStoreFile.close(7) != -1 || RecordStoreFile.seek(7, 0) != -1) return 1;
            if (RecordStoreFile.length(0) != -1 || RecordStoreFile.truncate(7, 0) != -1) return 2;
            if (RecordStoreFile.write(7, new byte[1], 0, 1) != -1 || RecordStoreFile.read(7, new byte[1], 0, 1) != -1) return 3;
            try {
                RecordStoreFile.storeName(99);
                return 4;
            } catch (Throwable t) {
                if (!(t instanceof RecordStoreException)) return 5;
            }
            int dir = RecordStoreFile.openDir();
            if (dir <= 0 || RecordStoreFile.length(dir) != -1) return 6;
            if (RecordStoreFile.closeDir(dir) != 0 || RecordStoreFile.closeDir(dir) != -1) return 7;
            return 0;
        }
        case 13: {  // 256 handles at most; a freed one is taken again
            int last = 0;
            for (int i = 0; i < 256; i++) {
                last = RecordStoreFile.open("many");
                if (last <= 0) return 1;
            }
            if (RecordStoreFile.open("many") != -1) return 2;
            if (RecordStoreFile.close(last) != 0) return 3;
            if (RecordStoreFile.open("many") <= 0) return 4;
            return 0;
        }
        case 14: {  // a container's stores, read
            String[] names = RecordStoreFile.names();
            if (names.length != 2 || !names[0].equals("one") || !names[1].equals("two")) return 1;
            int h = RecordStoreFile.open("two");
            byte[] b = new byte[4];
            if (RecordStoreFile.read(h, b, 0, 4) != 3 || b[0] != 'x' || b[2] != 'z') return 2;
            return 0;
        }
        case 15: {  // a change to a loaded store
            int h = RecordStoreFile.open("two");
            RecordStoreFile.seek(h, 3);
            if (RecordStoreFile.write(h, bytes(2, 0x41), 0, 2) != 0) return 1;
            return 0;
        }
        case 16: {  // a damaged container: what could be read
            String[] names = RecordStoreFile.names();
            if (names.length != 1 || !names[0].equals("one")) return 1;
            return 0;
        }
        case 18: {  // names of 100 characters are read, longer ones not
            RecordStoreFile.open(name(100));
            RecordStoreFile.open(name(101));
            int[] ids = RecordStoreFile.storeIds();
            if (!name(100).equals(RecordStoreFile.storeName(ids[0]))) return 1;
            if (RecordStoreFile.storeName(ids[1]) != null) return 2;
            if (RecordStoreFile.names().length != 1) return 3;
            return 0;
        }
        case 17: {  // 5,000 bytes more
            int h = RecordStoreFile.open("grow");
            return RecordStoreFile.write(h, new byte[5000], 0, 5000);
        }
        }
        return 99;
    }
}
)";

// Compiled on the first call and kept for the whole process. The string is the folder of the
// compiled classes, not their bytes; ProbeClass appends the package path to it.
const std::string& Classes() {
    static const std::string classes = ui_test::CompileJava({{"javax/microedition/rms/RmsNativesProbe", kProbe}});
    return classes;
}

std::string RunDirectory() {
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // unset becomes the empty string. A caller has to check for that before it creates or removes
    // anything below the folder.
    const char* home = std::getenv("R740_HOME");
    return home ? home : "";
}

// The name has to be the last part of the launched location, as Launch writes it, for the natives
// and the tests to look at the same folder. With an empty run directory the result is a path
// relative to the working directory.
stdfs::path MirrorFolder(const std::string& name) { return stdfs::path(RunDirectory()) / "jam-apps" / name; }

// A file that is missing or cannot be opened gives an empty vector, the same as an empty file.
// Comparing the result with expected bytes that are not empty therefore also checks that the file
// exists.
std::vector<std::uint8_t> ReadHost(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A suite folder of its own on the drive, and the stores' state cleared.
fs_id NewSuiteFolder(fs_id parent, const std::string& name) {
    // This has to come before the folder is changed, so that stores left open by an earlier case
    // do not end up in the new one. The argument is 0 here, where CloseSaving passes 1 to have the
    // stores written back.
    rms_close_all(0);
    fs_entry entry{};
    // The entry starts out zeroed, so the units behind the copied name stay zero and end it. The
    // cast through unsigned char keeps a byte above 127 from turning into a negative value. The
    // name has to be plain one-byte text that fits the entry.
    for (std::size_t i = 0; i < name.size(); ++i) entry.name[i] = static_cast<unsigned char>(name[i]);
    entry.type = FS_TYPE_FOLDER;
    fs_id id = FS_NO_FILE;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one. On failure the test goes on with whatever id then holds.
    EXPECT_EQ(fs_folder_create(&id, parent, &entry), FS_OK);
    // From here on the record store natives work in this folder. Tests that use it set FS_NO_FILE
    // at their end, so that the folder does not stay set for the next one.
    rms_test_folder_set(id);
    return id;
}

// The container file of the folder, FS_NO_FILE for none.
fs_id ContainerOf(fs_id folder) {
    // The criterion holds a pointer to this value, so it has to live until fs_folder_list has
    // returned. The search goes by file type and not by the name RMS.rms.
    const std::uint32_t kind = FS_TYPE_RECORD_STORE;
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &kind};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    fs_id found = FS_NO_FILE;
    // At most one entry is asked for, starting at the first. The list belongs to the caller
    // afterwards and is freed even when the count is 0; found then keeps FS_NO_FILE, which the
    // tests read as "no container".
    if (fs_folder_list(folder, 0, 1, &test, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids) {
        if (count) found = ids[0];
        fs_free(ids);
    }
    return found;
}

// The service hands out a buffer that the caller frees, so the bytes are copied before fs_free. A
// failed call gives an empty vector, just like a file without data, so an id of FS_NO_FILE can be
// passed straight from ContainerOf when the comparison expects bytes.
std::vector<std::uint8_t> FileData(fs_id id) {
    std::uint32_t size = 0;
    void* data = nullptr;
    std::vector<std::uint8_t> out;
    if (fs_entry_info_get(id, &size, &data) == FS_OK && data)
        out.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    fs_free(data);
    return out;
}

// The ASSERT inside leaves this helper alone; the calling test runs on after a failed create. It
// has to be called after NewSuiteFolder and before the first probe, so that the natives find the
// container when they first look at the folder.
void PutContainer(fs_id folder, const std::vector<std::uint8_t>& bytes) {
    fs_entry entry{};
    const char* name = "RMS.rms";
    for (std::size_t i = 0; name[i]; ++i) entry.name[i] = static_cast<unsigned char>(name[i]);
    entry.type = FS_TYPE_RECORD_STORE;
    fs_id id = FS_NO_FILE;
    ASSERT_EQ(fs_file_create(&id, folder, &entry, static_cast<std::uint32_t>(bytes.size()),
                             const_cast<std::uint8_t*>(bytes.data())),
              FS_OK);
}

// The container bytes as the layout gives them, built by hand.
std::vector<std::uint8_t> Container(const std::vector<std::pair<std::string, std::string>>& stores) {
    // All headers come first, then the data of the stores in the same order. {"one", "ab"} and
    // {"two", "xyz"} give two headers of 72 bytes and 2 + 3 bytes of data, 149 in all, with the
    // data of "two" at 146. Building this by hand keeps the expected bytes independent of
    // rms::container_build.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < stores.size(); ++i) {
        std::uint8_t h[72] = {};
        const auto n = static_cast<std::uint32_t>(stores[i].second.size());
        h[0] = static_cast<std::uint8_t>(n);
        // The length is stored low byte first, and two bytes of it are filled in here, which
        // covers stores up to 65,535 bytes. The 20,480 bytes that a folder may hold fit well
        // within that.
        h[1] = static_cast<std::uint8_t>(n >> 8);
        // Each character takes two bytes, low byte first, from offset 4 on. The 31st and last one
        // lands at 4 + 2 * 30 = 64, so the two bytes at 66 stay zero behind even the longest name.
        for (std::size_t u = 0; u < stores[i].first.size() && u < 31; ++u) h[4 + 2 * u] = static_cast<std::uint8_t>(stores[i].first[u]);
        // The last header alone carries the flag at 68, which ends the chain; the first data byte
        // follows directly behind that header. An empty list of stores gives no header at all,
        // hence an empty vector.
        h[68] = i + 1 == stores.size() ? 1 : 0;
        out.insert(out.end(), h, h + 72);
    }
    for (const auto& s : stores) out.insert(out.end(), s.second.begin(), s.second.end());
    return out;
}

// The launched location: a suite file of its own name under /tmp.
void Launch(const std::string& name) {
    // The process id is part of the path, and the last part of the path becomes the name of the
    // mirror folder. The size limit makes snprintf cut a long location instead of writing past the
    // simulator's buffer.
    std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "/tmp/rmsnat-%d/%s", static_cast<int>(::getpid()),
                  name.c_str());
    // Takes over the location as it stands in the buffer now, so it must follow the write above.
    // Later changes to the buffer do not reach the mirror until this is called again.
    rms_launch_location_keep();
}

// The process id keeps test processes that run at the same time apart, since they may share one
// run folder. Case 3 in process 812 gets "rmsnat-812-3.jad".
std::string Unique(const std::string& name) { return "rmsnat-" + std::to_string(::getpid()) + "-" + name + ".jad"; }

// The probe joins the class image (a class of the package cannot come from
// the class path).
const std::vector<std::uint8_t>& ProbeClass() {
    // Being static, the bytes stay at the same address for the whole process; Probe passes the VM
    // a pointer into them, not a copy. A failed compile shows up here as an empty vector, which
    // the tests check first.
    static const std::vector<std::uint8_t> bytes =
        ReadHost(stdfs::path(Classes()) / "javax/microedition/rms/RmsNativesProbe.class");
    return bytes;
}

// Runs one probe case in a VM of its own with an empty class path and the probe handed over as a
// system class. The result is 0 or the number of the failed check. A VM that did not finish is
// reported here with its case number, and its value is still returned.
int Probe(int n) {
    ui_test::RunOptions options;
    options.args = {static_cast<std::uint32_t>(n)};
    options.system_classes = {{"javax/microedition/rms/RmsNativesProbe", ProbeClass().data(),
                               static_cast<std::uint32_t>(ProbeClass().size())}};
    const ui_test::JavaRun r = ui_test::RunStatic("", "javax/microedition/rms/RmsNativesProbe", "run", "(I)I", options);
    EXPECT_TRUE(r.finished()) << "case " << n << ": " << r;
    return r.value;
}

// rms_close_all(1) as the exit runs it: under a VM error guard; its code.
int CloseSaving() {
    // The guard turns a VM error raised during the write-back into a return code, so the test can
    // look at it instead of being torn down: 0 when all was saved, 8 when the drive had no room.
    return kvm::vm_error_guard([] { rms_close_all(1); });
}

struct Case {
    const char* what;
    fs_id parent;                            // the suite folder's drive
    std::vector<std::uint8_t> container;     // RMS.rms before (none when empty)
    std::vector<int> probes;                 // probe cases, each in a VM of its own
    // Needed where the second probe has to see what the container gives back and not what is still
    // in memory. Probe 7 still reads its full 40 characters; the cut to 31 shows in probe 8, after
    // the write-back.
    bool save_between = false;               // written back between the probes
    bool mirrored_before = false;            // the mirror file "RMS" exists before
    // May be empty, so it is tested before the call. It runs before the mirror folder is removed,
    // because it compares the files in there.
    std::function<void(fs_id folder, const std::string& mirror)> after;  // with the stores closed by saving
};

TEST(RmsNatives, StoreFilesContainerAndMirrorFollowTheirEdgeCases) {
    ASSERT_FALSE(ProbeClass().empty());
    // Without the run directory the mirror paths would be relative, and the loop below would
    // create and remove folders under the working directory.
    ASSERT_FALSE(RunDirectory().empty());
    const std::vector<std::uint8_t> two = Container({{"one", "ab"}, {"two", "xyz"}});
    std::vector<std::uint8_t> damaged = Container({{"one", "ab"}, {"two", "xyz"}});
    // 148 of 149 bytes stay: "two" starts at 146 and claims 3 bytes where 2 are left. The store
    // "one" at 144 is still whole, and it is the one name that probe 16 expects.
    damaged.resize(damaged.size() - 1);  // "two" runs past the end
    std::vector<std::uint8_t> no_last = Container({{"one", "ab"}});
    // With the flag gone a reader looks for a second header at 72, where just the 2 bytes "ab" are
    // left. The container counts as damaged, yet probe 16 still expects "one" to be found.
    no_last[68] = 0;  // no header carries the last flag
    const std::vector<Case> cases = {
        {"the first open gives handle 1 on store 2", FS_APPLICATIONS, {}, {0}, false, false, {}},
        {"a write beyond the end fills the gap with zeros", FS_APPLICATIONS, {}, {1}, false, false, {}},
        {"20,481 bytes throw, 20,480 fit", FS_APPLICATIONS, {}, {2}, false, false, {}},
        {"truncate", FS_APPLICATIONS, {}, {3}, false, false, {}},
        {"an open store is not deleted", FS_APPLICATIONS, {}, {4}, false, false, {}},
        {"no stores: the end mark alone", FS_APPLICATIONS, {}, {5}, false, false, {}},
        {"saving after every store is deleted deletes RMS.rms and its mirror", FS_APPLICATIONS,
         Container({{"kept", "1234"}}), {6}, false, true,
         [](fs_id folder, const std::string& mirror) {
             // Probe 6 deletes the one store, so saving has nothing left to write. The container
             // must be gone and not just empty, and the mirror file that was put there with the
             // text "old" must go with it.
             EXPECT_EQ(ContainerOf(folder), FS_NO_FILE);
             EXPECT_FALSE(stdfs::exists(MirrorFolder(mirror) / "RMS"));
         }},
        {"a 40-character name comes back with 31", FS_APPLICATIONS, {}, {7, 8}, true, false,
         [](fs_id folder, const std::string&) {
             const std::vector<std::uint8_t> image = FileData(ContainerOf(folder));
             const rms::ContainerRead read = rms::container_read(image.data(), image.size());
             ASSERT_EQ(read.stores.size(), 1u);
             EXPECT_EQ(read.stores[0].name.size(), 31u);
         }},
        {"5,000 bytes used leave 15,480", FS_APPLICATIONS, {}, {9}, false, false, {}},
        {"offsets and counts are checked against the array", FS_APPLICATIONS, {}, {10}, false, false, {}},
        {"a far position gives full, never a huge store", FS_APPLICATIONS, {}, {11}, false, false, {}},
        {"unknown handles and store ids", FS_APPLICATIONS, {}, {12}, false, false, {}},
        {"256 handles", FS_APPLICATIONS, {}, {13}, false, false, {}},
        {"names over 100 characters read as none", FS_APPLICATIONS, {}, {18}, false, false, {}},
        {"a container is read and a change written back byte for byte, mirrored (flash)", FS_APPLICATIONS, two,
         {14, 15}, false, false,
         [](fs_id folder, const std::string& mirror) {
             // Probe 15 seeks to 3 in "xyz" and writes 0x41 and 0x42, so the store grows to
             // "xyzAB" and its header length from 3 to 5. The image is then 144 + 7 = 151 bytes,
             // with "one" and the order of the stores unchanged.
             const std::vector<std::uint8_t> expected = Container({{"one", "ab"}, {"two", "xyzAB"}});
             EXPECT_EQ(FileData(ContainerOf(folder)), expected);
             EXPECT_EQ(ReadHost(MirrorFolder(mirror) / "RMS"), expected);
         }},
        {"the same on the RAM drive (a suite opened on the PC)", FS_TEMP_MEMORY, two, {14, 15}, false, false,
         [](fs_id folder, const std::string& mirror) {
             const std::vector<std::uint8_t> expected = Container({{"one", "ab"}, {"two", "xyzAB"}});
             EXPECT_EQ(FileData(ContainerOf(folder)), expected);
             EXPECT_EQ(ReadHost(MirrorFolder(mirror) / "RMS"), expected);
         }},
        {"a new container is made and mirrored", FS_TEMP_MEMORY, {}, {9}, false, false,
         [](fs_id folder, const std::string& mirror) {
             const std::vector<std::uint8_t> image = FileData(ContainerOf(folder));
             // One header and the 5,000 bytes that probe 9 wrote into its single store. The mirror
             // is compared with the file on the drive, so both have to come from the same write.
             EXPECT_EQ(image.size(), 72u + 5000u);
             EXPECT_EQ(ReadHost(MirrorFolder(mirror) / "RMS"), image);
         }},
        {"a store running past the end: the stores before it, RMS.damaged", FS_TEMP_MEMORY, damaged, {16}, false, false,
         [damaged](fs_id, const std::string& mirror) {
             // The bytes as they were before reading are kept beside the mirror under a name of
             // their own, so nothing is lost when the container is later written back with just
             // the stores that could be read.
             EXPECT_EQ(ReadHost(MirrorFolder(mirror) / "RMS.damaged"), damaged);
         }},
        {"a header chain without its last flag: the stores it holds", FS_TEMP_MEMORY, no_last, {16}, false, false,
         [no_last](fs_id, const std::string& mirror) {
             EXPECT_EQ(ReadHost(MirrorFolder(mirror) / "RMS.damaged"), no_last);
         }},
    };
    const int code = ui_test::RunOnPhone([&] {
        // The hooks have to be in place before the first container is touched, as the mirror files
        // are checked right after the first cases save.
        rms_hooks_install();
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The mirror name uses n before the next line counts it up, so mirror and folder of
            // one case carry the same number: case 0 has a mirror ending in "-0.jad" and the
            // folder "suite0".
            const std::string mirror = Unique(std::to_string(n));
            const fs_id folder = NewSuiteFolder(c.parent, "suite" + std::to_string(n++));
            if (!c.container.empty()) PutContainer(folder, c.container);
            Launch(mirror);
            if (c.mirrored_before) {
                stdfs::create_directories(MirrorFolder(mirror));
                std::ofstream(MirrorFolder(mirror) / "RMS") << "old";
            }
            for (int p : c.probes) {
                // Check numbers start at 1, so a failure here prints which check of the probe did
                // not hold, next to the case's own text from the trace.
                EXPECT_EQ(Probe(p), 0) << "probe case " << p;
                if (c.save_between) EXPECT_EQ(CloseSaving(), 0);
            }
            // Runs for all cases, also for those without an after step, so handles that a probe
            // left open are gone before the next folder is set. After save_between it runs once
            // more with nothing new to save and must still give 0.
            EXPECT_EQ(CloseSaving(), 0);
            if (c.after) c.after(folder, mirror);
            std::error_code ec;
            // Many cases never get a mirror folder. The overload with an error code reports
            // trouble in ec instead of throwing out of the phone task.
            stdfs::remove_all(MirrorFolder(mirror), ec);
        }
        rms_test_folder_set(FS_NO_FILE);
    });
    EXPECT_EQ(code, 0);
}

// A drive without room for the write-back ends the VM with the full
// exception's name and code 8; the container keeps its old bytes.
TEST(RmsNatives, AWriteBackWithoutRoomEndsAsFull) {
    ASSERT_FALSE(ProbeClass().empty());
    const int code = ui_test::RunOnPhone([&] {
        rms_hooks_install();
        const fs_id folder = NewSuiteFolder(FS_TEMP_MEMORY, "fullsuite");
        const std::vector<std::uint8_t> before = Container({{"one", "ab"}, {"two", "xyz"}});
        PutContainer(folder, before);
        const std::string mirror = Unique("full");
        Launch(mirror);
        // Probe 17 returns the result of the write itself, so 0 means that the 5,000 bytes were
        // taken. They are not in the container yet; that happens in CloseSaving, after the drive
        // has been filled.
        EXPECT_EQ(Probe(17), 0);
        // The RAM drive keeps a few hundred bytes.
        std::uint32_t free_bytes = 0;
        ASSERT_EQ(fs_drive_free_get(FS_DRIVE_RAM, &free_bytes), FS_OK);
        // Guards the subtraction below: the values are unsigned, and with fewer than 1,000 bytes
        // free the size of the filler would wrap round to a huge number.
        ASSERT_GT(free_bytes, 1000u);
        fs_entry entry{};
        entry.name[0] = 'f';
        entry.type = FS_TYPE_MEDIA;
        std::vector<std::uint8_t> filler(free_bytes - 1000);
        fs_id id = FS_NO_FILE;
        ASSERT_EQ(fs_file_create(&id, FS_TEMP_MEMORY, &entry, static_cast<std::uint32_t>(filler.size()), filler.data()),
                  FS_OK);
        ASSERT_EQ(fs_drive_free_get(FS_DRIVE_RAM, &free_bytes), FS_OK);
        // The new container would need three headers and the data, 3 * 72 + 2 + 3 + 5000 = 5,221
        // bytes. With less than 5,000 free it cannot fit, so the save has to fail for want of
        // room.
        ASSERT_LT(free_bytes, 5000u);
        EXPECT_EQ(CloseSaving(), 8);
        EXPECT_STREQ(kvm_port_text(), "javax/microedition/rms/RecordStoreFullException");
        // The failed save must not have cut or removed the file: it still holds the 149 bytes from
        // before, without the store "grow".
        EXPECT_EQ(FileData(ContainerOf(folder)), before);
        std::error_code ec;
        stdfs::remove_all(MirrorFolder(mirror), ec);
        rms_test_folder_set(FS_NO_FILE);
    });
    EXPECT_EQ(code, 0);
}

// The mirror is named from the location the suite was launched from, kept at
// launch: opening another file meanwhile changes nothing. A name that is no
// single folder name gets no mirror.
TEST(RmsNatives, TheMirrorFolderIsTheLaunchedLocationsName) {
    ASSERT_FALSE(ProbeClass().empty());
    const int code = ui_test::RunOnPhone([&] {
        rms_hooks_install();
        const fs_id folder = NewSuiteFolder(FS_TEMP_MEMORY, "launched");
        const std::string mine = Unique("launched"), other = Unique("other");
        Launch(mine);
        // Changes the buffer without calling rms_launch_location_keep, as opening another file
        // would. The write-back below must still go to the folder named by Launch.
        std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "/tmp/elsewhere/%s", other.c_str());
        EXPECT_EQ(Probe(9), 0);
        EXPECT_EQ(CloseSaving(), 0);
        EXPECT_EQ(ReadHost(MirrorFolder(mine) / "RMS"), FileData(ContainerOf(folder)));
        EXPECT_FALSE(stdfs::exists(MirrorFolder(other)));
        struct Named {
            const char* location;
            std::string name;
        };
        const std::vector<Named> names = {
            {"/a/b/s.jad", "s.jad"},       {"s.jad", "s.jad"},  {"/a/b/", ""},  {"/a/..", ""},
            {"/a/.", ""},                  {"c:", ""},          {"/x/a\\b", ""}, {"http://h/p/s.jad", ""},
            {"", ""},
        };
        for (const Named& n : names) {
            std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "%s", n.location);
            // rms_mirror_name answers for the kept location and not for the buffer, so the
            // location has to be kept anew for each row.
            rms_launch_location_keep();
            EXPECT_EQ(rms_mirror_name(), n.name) << n.location;
        }
        std::error_code ec;
        stdfs::remove_all(MirrorFolder(mine), ec);
        rms_test_folder_set(FS_NO_FILE);
    });
    EXPECT_EQ(code, 0);
}

// The file services' hooks follow one file on either drive: its writes give
// the whole new data, its own deletion is told, a folder deleted with it is
// not, and a file no longer followed is not.
TEST(RmsNatives, TheFileServicesFollowTheRecordedContainerOnBothDrives) {
    // Static, because the hooks below capture nothing and so can reach no ordinary local variable.
    // For the same reason both are reset at the start of each pass over the drives.
    static std::vector<std::vector<std::uint8_t>> written;
    static int deleted = 0;
    const int code = ui_test::RunOnPhone([&] {
        // These hooks take the place of the record store's own until rms_hooks_install is called
        // again at the end. The bytes are copied at once, so the pointer need not stay valid after
        // the hook returns.
        fs_container_hooks_set({[](const std::uint8_t* d, std::size_t n) { written.emplace_back(d, d + n); },
                                [] { ++deleted; }});
        for (const fs_id parent : {FS_TEMP_MEMORY, FS_APPLICATIONS}) {
            SCOPED_TRACE(parent);
            written.clear();
            deleted = 0;
            const fs_id folder = NewSuiteFolder(parent, "followed");
            PutContainer(folder, {1, 2, 3, 4});
            const fs_id file = ContainerOf(folder);
            std::uint8_t two[2] = {8, 9};
            EXPECT_EQ(fs_file_write(file, 0, 0, 2, two), FS_OK);
            EXPECT_TRUE(written.empty());  // not followed yet
            // Following starts with this call; the write before it left no trace in written, so
            // the one entry expected below must come from the next write.
            fs_container_follow(file);
            EXPECT_EQ(fs_file_write(file, 1, 1, 2, two), FS_OK);
            ASSERT_EQ(written.size(), 1u);
            // The first 8 is left from the earlier write at 0; the write at 1 puts 8 and 9 behind
            // it, and nothing of the old tail remains. The hook gets the whole file, not just the
            // two bytes written.
            EXPECT_EQ(written[0], (std::vector<std::uint8_t>{8, 8, 9}));
            EXPECT_EQ(fs_entry_delete(folder), FS_OK);  // the folder goes, the file with it
            EXPECT_EQ(deleted, 0);
            const fs_id again = NewSuiteFolder(parent, "followed2");
            PutContainer(again, {5});
            fs_container_follow(ContainerOf(again));
            EXPECT_EQ(fs_entry_delete(ContainerOf(again)), FS_OK);
            // Exactly 1, so the deletion of the first folder has not been counted late either.
            EXPECT_EQ(deleted, 1);
            // Ends the following before the next pass, which first checks that a write to a file
            // nobody follows stays unreported.
            fs_container_follow(FS_NO_FILE);
        }
        rms_hooks_install();
        rms_test_folder_set(FS_NO_FILE);
    });
    EXPECT_EQ(code, 0);
}

// The shut-down's close with save (the window's close among them) runs on the
// Java task, asked from a thread of the host and waited for: the running
// MIDlet's record reaches the container and the mirror.
const char* const kRunning = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.RecordStore;

public class RmsKeepsRunning extends MIDlet {
    protected void startApp() {
        try {
            RecordStore rs = RecordStore.openRecordStore("kept", true);
            rs.addRecord(new byte[] {1, 2, 3}, 0, 3);
            System.out.println("added");
        } catch (Exception e) {
            System.out.println("FAIL " + e);
        }
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean unconditional) {}
}
)";

TEST(RmsNatives, TheShutDownsCloseRunsOnTheJavaTaskAndSaves) {
    std::string error;
    const std::string classes = ui_test::CompileJava({{"RmsKeepsRunning", kRunning}}, &error);
    ASSERT_FALSE(classes.empty()) << error;
    const ui_test::Suite suite = ui_test::PackSuite(classes, "RmsKeepsRunning");
    ASSERT_FALSE(suite.jar.empty());
    const int code = ui_test::RunOnPhone([&] {
        // The simulator and the hooks are set up and the location is kept before the suite starts,
        // so the mirror already has its name when the MIDlet opens its store.
        simulation_ext_if_init();
        SimMarkPhoneStarted();
        rms_hooks_install();
        const std::string mirror = Unique("shutdown");
        Launch(mirror);
        {
            // The inner block ends the suite before the mirror folder is removed, so no running
            // MIDlet can write there afterwards.
            ui_test::RunningSuite run(suite);
            ASSERT_TRUE(run.ok()) << run.start_result();
            std::string out;
            ASSERT_TRUE(run.Run([&] {
                // The console is taken piece by piece and collected, since a word may arrive in
                // parts. Waiting for "FAIL" as well ends the run at once on an exception instead
                // of at the time limit.
                out += run.TakeConsole();
                return out.find("added\n") != std::string::npos || out.find("FAIL") != std::string::npos;
            })) << out;
            ASSERT_EQ(out.find("FAIL"), std::string::npos) << out;
            std::uint32_t folder = FS_NO_FILE;
            ASSERT_TRUE(jam_midlet_info_get(3, &folder));
            // The record has been added, but no container exists yet: it is first written by the
            // close below, which makes the later checks prove that this close did the saving.
            EXPECT_EQ(ContainerOf(folder), FS_NO_FILE);
            // -1 while the close is still running, then 1 for success or 0 for failure, so the
            // wait below can tell "not done" from "failed".
            std::atomic<int> closed{-1};
            // The call waits for the Java task, so it runs on a thread of its own while this one
            // keeps the phone going in run.Run.
            std::thread host([&] { closed = rms_close_all_on_java_task(1, 120000) ? 1 : 0; });
            // The limit is longer than the 120,000 given to the close, so a close that runs out of
            // time still reports its 0. EXPECT lets the code go on to join; returning early would
            // destroy a joinable thread, which ends the whole process.
            EXPECT_TRUE(run.Run([&] { return closed.load() >= 0; }, 180000));
            host.join();
            EXPECT_EQ(closed.load(), 1);
            const std::vector<std::uint8_t> image = FileData(ContainerOf(folder));
            const rms::ContainerRead read = rms::container_read(image.data(), image.size());
            ASSERT_EQ(read.stores.size(), 1u);
            EXPECT_EQ(read.stores[0].name, u"kept");
            EXPECT_FALSE(read.damaged);
            EXPECT_EQ(ReadHost(MirrorFolder(mirror) / "RMS"), image);
        }
        std::error_code ec;
        stdfs::remove_all(MirrorFolder(mirror), ec);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace rms_natives_test
