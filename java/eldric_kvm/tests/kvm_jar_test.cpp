// JARs made at test time by the JDK's jar (stored with -0, and deflated)
// and by Python's zipfile: every entry reads back as the file it was made
// from; damaged images (a flipped CRC byte, the encrypted flag, a truncated
// image, a central directory past the end) give the absent entry or the
// failed locate. vmrun runs a program from a JAR as HotSpot does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jar.h"
#include "kvm.h"
#include "kvm_image.h"
#include "kvm_test_support.h"
#include "vm_interface.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The files the JARs hold: the HandOff program's classes, a text resource
// and a binary one that deflates well, and an empty one.
const std::string& Contents() {
    // Built once, on the first call, and shared by all tests in the process. Since every JAR is
    // made from this folder and its files are the expected contents, a test must not write into
    // it.
    static const std::string folder = [] {
        const std::string dir = kvm_test::NewFolder("jar-contents");
        for (const auto& e : fs::directory_iterator(kvm_test::CompiledPrograms())) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 matches only at the start, so this is a prefix test; it also
            // takes nested classes, whose file names begin with the outer class's name.
            if (name.rfind("HandOff", 0) == 0) fs::copy_file(e.path(), fs::path(dir) / name);
        }
        fs::create_directories(fs::path(dir) / "res");
        kvm_test::WriteFile(dir + "/res/hello.txt", "hello from the jar\n");
        std::string binary;
        // % binds tighter than ^, so a pattern with a period of 251 is XORed with a number that
        // changes every 512 bytes. It repeats enough to deflate well, yet differs from block to
        // block. The largest i >> 9 is 136, so each value fits in one byte.
        for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7) % 251 ^ (i >> 9)));
        kvm_test::WriteFile(dir + "/res/blob.bin", binary);
        kvm_test::WriteFile(dir + "/res/empty", "");
        return dir;
    }();
    return folder;
}

// Every file under the contents folder by its entry name.
std::map<std::string, std::string> ContentFiles() {
    std::map<std::string, std::string> files;
    // Names are taken relative to the folder and with forward slashes, as ZIP entries spell them,
    // so the keys compare directly with the names read from a JAR.
    for (const auto& e : fs::recursive_directory_iterator(Contents()))
        if (e.is_regular_file())
            files[fs::relative(e.path(), Contents()).generic_string()] = kvm_test::ReadFile(e.path().string());
    return files;
}

enum class Maker { kJarStored, kJarDeflated, kZipStored, kZipDeflated };

std::string MakeJar(Maker maker) {
    const std::string out = kvm_test::NewFolder("jar") + "/test.jar";
    kvm_test::Outcome r;
    if (maker == Maker::kJarStored || maker == Maker::kJarDeflated) {
        // The 0 in cf0 turns compression off. -C with "." makes the entry names relative to the
        // contents folder rather than to the working directory.
        std::vector<std::string> argv = {std::string(R740_JDK_BIN) + "/jar",
                                         maker == Maker::kJarStored ? "cf0" : "cf", out, "-C", Contents(), "."};
        r = kvm_test::RunProgram(argv);
    } else {
        const std::string script = kvm_test::NewFolder("zip") + "/make.py";
        kvm_test::WriteFile(script,
                            "import os, sys, zipfile\n"
                            "root, out, method = sys.argv[1], sys.argv[2], sys.argv[3]\n"
                            "m = zipfile.ZIP_STORED if method == 'stored' else zipfile.ZIP_DEFLATED\n"
                            "with zipfile.ZipFile(out, 'w', m) as z:\n"
                            "    for d, _, names in sorted(os.walk(root)):\n"
                            "        for n in sorted(names):\n"
                            "            p = os.path.join(d, n)\n"
                            "            z.write(p, os.path.relpath(p, root))\n");
        r = kvm_test::RunProgram({"/usr/bin/python3", script, Contents(), out,
                                  maker == Maker::kZipStored ? "stored" : "deflated"});
    }
    // ASSERT needs a function returning void, so a failed maker is only recorded here and the path
    // is returned anyway; the caller's own locate check then ends the test.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return out;
}

// Keeps the bytes together with the JarImage located in them. Entries are later read through jar
// alone, so the image must live as long as jar is used.
struct Located {
    Bytes image;
    kvm::JarImage jar;
    bool ok = false;
};

// The bytes move into the result before the locate, so the address handed over is that of the
// buffer l.image owns; moving the vector out afterwards keeps that buffer.
Located Locate(Bytes image) {
    Located l;
    l.image = std::move(image);
    l.ok = kvm::vm_jar_locate(l.image.data(), l.image.size(), l.jar);
    return l;
}

// Reads four little-endian bytes without a range check, so at + 3 must lie inside b. The top byte
// is cast first because shifting it by 24 as an int could reach the sign bit.
std::uint32_t Le4(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(Jar, EveryEntryOfEachMakersJarReadsBack) {
    const std::map<std::string, std::string> files = ContentFiles();
    // The three resources alone would give 3, so this also demands at least two HandOff class
    // files.
    ASSERT_GE(files.size(), 5u);
    for (const Maker maker : {Maker::kJarStored, Maker::kJarDeflated, Maker::kZipStored, Maker::kZipDeflated}) {
        SCOPED_TRACE(static_cast<int>(maker));
        const Located l = Locate(ToBytes(kvm_test::ReadFile(MakeJar(maker))));
        ASSERT_TRUE(l.ok);
        std::map<std::string, std::string> read;
        std::map<std::string, std::uint16_t> methods;
        EXPECT_TRUE(kvm::vm_jar_entries(l.jar, [&](const kvm::JarEntry& e) {
            Bytes data;
            EXPECT_TRUE(kvm::vm_jar_entry_read(l.jar, e, data)) << e.name;
            read[std::string(e.name)] = std::string(data.begin(), data.end());
            methods[std::string(e.name)] = e.method;
            return true;
        }));
        for (const auto& [name, contents] : files) {
            // Must come before read[name]: operator[] would insert an empty string for a missing
            // entry, and the empty file would then seem to have been read.
            ASSERT_EQ(read.count(name), 1u) << name;
            EXPECT_EQ(read[name], contents) << name;
            const bool stored = maker == Maker::kJarStored || maker == Maker::kZipStored;
            // Method 0 is stored and 8 is deflated. The empty file is left out, so a maker may
            // choose either for it.
            if (!contents.empty()) EXPECT_EQ(methods[name], stored ? 0 : 8) << name;
        }
        // The jar tool adds a manifest and its directory entry by itself; the Python script writes
        // only the files it finds.
        if (maker == Maker::kJarStored || maker == Maker::kJarDeflated) {
            EXPECT_EQ(read.count("META-INF/MANIFEST.MF"), 1u);
            EXPECT_EQ(read.count("META-INF/"), 1u);
        }
        // The reserve comes in front of the data.
        kvm::JarEntry hello;
        ASSERT_TRUE(kvm::vm_jar_find(l.jar, "res/hello.txt", hello));
        Bytes data;
        // With a reserve of 12 the 19 bytes of text start at index 12, giving 31 bytes in all, the
        // first 12 of them zero.
        ASSERT_TRUE(kvm::vm_jar_entry_read(l.jar, hello, data, 12));
        EXPECT_EQ(std::string(data.begin() + 12, data.end()), "hello from the jar\n");
        EXPECT_EQ(std::count(data.begin(), data.begin() + 12, 0), 12);
    }
}

TEST(Jar, DamagedImagesGiveTheAbsentEntryOrTheFailedLocate) {
    const Bytes good = ToBytes(kvm_test::ReadFile(MakeJar(Maker::kJarDeflated)));
    const Located base = Locate(good);
    ASSERT_TRUE(base.ok);
    kvm::JarEntry blob;
    ASSERT_TRUE(kvm::vm_jar_find(base.jar, "res/blob.bin", blob));
    // Where the blob's central record lies.
    std::size_t record = 0;
    // Tries every offset instead of walking record by record. The signature alone would match any
    // entry, so the local header offset at +42 must be the blob's too. The bound of 46, a record's
    // fixed part, also keeps Le4 in range.
    for (std::size_t at = base.jar.central; at + 46 <= base.jar.end; ++at) {
        if (Le4(good, at) == 0x02014B50 && Le4(good, at + 42) == blob.local) {
            record = at;
            break;
        }
    }
    // 0 can stand for "not found" because the image begins with a local header, so no central
    // record lies there.
    ASSERT_NE(record, 0u);
    // What a refused read leaves in its vector: no room at all when the size
    // is refused up front, at least the claimed size at the bound.
    enum Room { kAny, kNone, kClaimed };
    // Offsets used from the central record: flags at +8, method at +10, CRC at +16, compressed
    // size at +20, size at +24, local header offset at +42. The numbers are little-endian, so +23,
    // +27 and +45 are top bytes, and 0x7F there makes a value near 2 GiB.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool locates;
        // Cases that give no fourth value get kAny, which leaves the capacity unchecked.
        Room room = kAny;
    } cases[] = {
        {"a flipped CRC byte", [&](Bytes& b) { b[record + 16] ^= 0x01; }, true},
        {"the encrypted flag", [&](Bytes& b) { b[record + 8] |= 0x01; }, true},
        {"a compressed size past the end", [&](Bytes& b) { b[record + 23] = 0x7F; }, true},
        {"a local header past the end", [&](Bytes& b) { b[record + 45] = 0x7F; }, true},
        {"a deflated byte flipped", [&](Bytes& b) { b[blob.local + 30 + 12 + 40] ^= 0xFF; }, true},
        {"another method", [&](Bytes& b) { b[record + 10] = 12; }, true},
        // Claims 2 GiB of a few kilobytes: refused before any room is made.
        {"a size its bytes cannot inflate to", [&](Bytes& b) { b[record + 27] = 0x7F; }, true, kNone},
        {"a size one beyond what its bytes can inflate to",
         [&](Bytes& b) {
             // The bound is 1032 output bytes per compressed byte plus 1024. For 1000 compressed
             // bytes that is 1033024, so 1033025 is the first size to be refused.
             const std::uint32_t size = blob.compressed * 1032 + 1024 + 1;
             for (int i = 0; i < 4; ++i) b[record + 24 + i] = static_cast<std::uint8_t>(size >> (8 * i));
         },
         true, kNone},
        // At the bound the size is believed: room is made, the inflater then
        // gives too few bytes.
        {"a size at the most its bytes can inflate to",
         [&](Bytes& b) {
             const std::uint32_t size = blob.compressed * 1032 + 1024;
             for (int i = 0; i < 4; ++i) b[record + 24 + i] = static_cast<std::uint8_t>(size >> (8 * i));
         },
         true, kClaimed},
        {"a truncated image", [&](Bytes& b) { b.resize(b.size() - 30); }, false},
        {"a truncated image without its end record", [&](Bytes& b) { b.resize(b.size() / 2); }, false},
        {"a central directory past the end",
         [&](Bytes& b) {
             // Bytes 16 to 19 of the end record hold the directory's offset; setting the top one
             // moves it far beyond the image.
             const std::size_t end = base.jar.end;
             b[end + 19] = 0x7F;
         },
         false},
        {"a central directory larger than the image",
         [&](Bytes& b) {
             // Bytes 12 to 15 hold the directory's size; 0x40 in the top one claims at least 1
             // GiB.
             const std::size_t end = base.jar.end;
             b[end + 15] = 0x40;
         },
         false},
        {"no first local header", [&](Bytes& b) { b[0] = 'Q'; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        c.damage(damaged);
        const Located l = Locate(damaged);
        EXPECT_EQ(l.ok, c.locates);
        if (!l.ok) continue;
        kvm::JarEntry e;
        // The entry is still found by name: these damages must show at the read, not at the
        // lookup.
        ASSERT_TRUE(kvm::vm_jar_find(l.jar, "res/blob.bin", e));
        // Filled beforehand, so the check for empty proves that a refused read clears what the
        // vector held.
        Bytes data = {1, 2, 3};
        EXPECT_FALSE(kvm::vm_jar_entry_read(l.jar, e, data));
        EXPECT_TRUE(data.empty());
        // Clearing a vector keeps its capacity, so the capacity still tells how much room was made
        // before the refusal.
        if (c.room == kNone) EXPECT_LE(data.capacity(), 3u);
        if (c.room == kClaimed) EXPECT_GE(data.capacity(), e.size);
        // The other entries still read.
        kvm::JarEntry hello;
        ASSERT_TRUE(kvm::vm_jar_find(l.jar, "res/hello.txt", hello));
        EXPECT_TRUE(kvm::vm_jar_entry_read(l.jar, hello, data));
    }
    // Nothing at all, and the end record alone.
    kvm::JarImage jar;
    EXPECT_FALSE(kvm::vm_jar_locate(nullptr, 0, jar));
    const Bytes empty_zip = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // An archive without entries is valid although it has no local header at its start; one byte
    // less than the 22 of the end record is refused.
    EXPECT_TRUE(kvm::vm_jar_locate(empty_zip.data(), empty_zip.size(), jar));
    EXPECT_EQ(jar.entries, 0u);
    EXPECT_FALSE(kvm::vm_jar_locate(empty_zip.data(), empty_zip.size() - 1, jar));
}

TEST(Jar, TheInflaterStopsAtTheDeclaredSize) {
    const Located l = Locate(ToBytes(kvm_test::ReadFile(MakeJar(Maker::kZipDeflated))));
    ASSERT_TRUE(l.ok);
    kvm::JarEntry blob;
    ASSERT_TRUE(kvm::vm_jar_find(l.jar, "res/blob.bin", blob));
    ASSERT_EQ(blob.method, 8);
    // The data follows the 30 fixed bytes, the name and the extra field. Both lengths come from
    // the local header, at +26 and +28, as its extra field may differ in length from the central
    // record's.
    const std::uint8_t* data = l.image.data() + blob.local + 30 + (l.image[blob.local + 26] | (l.image[blob.local + 27] << 8)) +
                               (l.image[blob.local + 28] | (l.image[blob.local + 29] << 8));
    Bytes out(blob.size);
    EXPECT_EQ(kvm::vm_inflate(data, blob.compressed, out.data(), out.size()), static_cast<long>(blob.size));
    const std::string whole = kvm_test::ReadFile(Contents() + "/res/blob.bin");
    EXPECT_EQ(std::string(out.begin(), out.end()), whole);
    // A cap below the size: as much as fits; the input cut short: damaged.
    Bytes small(100);
    // The return value is the count of bytes written, so a full output buffer is a success, while
    // input that ends too early gives -1.
    EXPECT_EQ(kvm::vm_inflate(data, blob.compressed, small.data(), small.size()), 100);
    EXPECT_EQ(std::string(small.begin(), small.end()), whole.substr(0, 100));
    EXPECT_EQ(kvm::vm_inflate(data, blob.compressed / 2, out.data(), out.size()), -1);
}

TEST(Jar, VmrunRunsAProgramFromAJarAsHotSpotDoes) {
    for (const Maker maker : {Maker::kJarStored, Maker::kJarDeflated, Maker::kZipDeflated}) {
        const std::string jar = MakeJar(maker);
        const kvm_test::Outcome hotspot = kvm_test::RunProgram({kvm_test::Java(), "-cp", jar, "HandOff"});
        const kvm_test::Outcome ours = kvm_test::RunProgram({kvm_test::Vmrun(), "-cp", jar, "HandOff"});
        // The reference run has to succeed first; otherwise two failing runs with equal output
        // could pass as agreement.
        ASSERT_EQ(hotspot.status, 0) << hotspot.err;
        EXPECT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.out, hotspot.out);
    }
    // A file that is no JAR stops the start.
    const std::string not_jar = kvm_test::NewFolder("notjar") + "/x.jar";
    kvm_test::WriteFile(not_jar, "not a zip file");
    const kvm_test::Outcome r = kvm_test::RunProgram({kvm_test::Vmrun(), "-cp", not_jar, "HandOff"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Invalid JAR"), std::string::npos) << r.err;
}

TEST(Jar, ResourcesComeFromTheJarInMemoryOrAFolderThatIsNotLeft) {
    // The options take a raw pointer into this string, so it is declared before the Vm and
    // outlives it.
    const std::string image = kvm_test::ReadFile(MakeJar(Maker::kJarDeflated));
    kvm::Options o;
    o.image = &kvm::system_image();
    // The folder is res itself, so "hello.txt" resolves only here and "res/hello.txt" only in the
    // JAR.
    o.class_path.push_back(Contents() + "/res");
    o.jar_images.push_back({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()});
    kvm::Vm vm(o);
    ASSERT_TRUE(vm.ok()) << vm.error();
    // "../res/hello.txt" would name a real file if simply joined to the folder, so finding none
    // shows that the path may not climb out.
    const struct {
        const char* name;
        std::string contents;  // empty: none
    } cases[] = {
        {"res/hello.txt", "hello from the jar\n"},  // the JAR's
        {"hello.txt", "hello from the jar\n"},      // the folder's
        {"../res/hello.txt", ""},
        {"res/none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvm::Ref r = kvm::vm_resource_open(c.name);
        if (c.contents.empty()) {
            EXPECT_EQ(r, 0u);
            continue;
        }
        ASSERT_NE(r, 0u);
        const std::uint8_t* at = kvm::vm_object_address(r);
        std::uint32_t length;
        // The length lies at offset 8 and the bytes start at 12. memcpy reads it without assuming
        // anything about the alignment or type of the memory.
        std::memcpy(&length, at + 8, 4);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(at + 12), length), c.contents);
    }
    // The JAR's classes load.
    std::string error;
    // The class path folder holds no classes, so HandOff has to come from the JAR image.
    EXPECT_TRUE(vm.link_class("HandOff", &error)) << error;
}

}  // namespace
