// A suite that installs another and chains to it, in a booted phone: the
// first suite, stored in "applications" and started by the phone's Java
// widget, loads the descriptor and archive of a second suite from Python's
// http.server on 127.0.0.1 through its HTTP connections, stores them in the
// RAM drive with Jam.install_transitory_appl and chains to the second
// suite's MIDlet. The second suite runs in the same widget (a key reaches
// its canvas) and ends; the first suite comes back through MIDletManager and
// the transitory suite is gone from the file system. An archive one byte
// longer than its descriptor's MIDlet-Jar-Size (a valid archive all the
// same: one byte of ZIP comment more) is refused with IOException and
// leaves nothing in the RAM drive. The server's log sees every request.
// Every wait is bounded and waits on what the MIDlets print or on the
// suite's end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "wgt_java.h"

namespace java_chain_boot_test {

namespace {

namespace fsys = std::filesystem;
using java_test::JavaPhone;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Python's http.server serving `dir` on 127.0.0.1 on a port of the system's
// choice; its request log goes to `log`. Ends with the test (and with the
// test program).
struct Site {
    pid_t pid = -1;
    std::string base;  // "http://127.0.0.1:PORT/", empty when not started
    std::string log;

    Site(const std::string& dir, const std::string& log_path) : log(log_path) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::FILE* err = std::freopen(log_path.c_str(), "w", stderr);
            (void)err;
            ::execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                    "--directory", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        if (pid < 0) {
            ::close(out[0]);
            return;
        }
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const std::size_t at = line.find(" port ");
        if (at == std::string::npos) return;
        const std::string port = line.substr(at + 6, line.find(' ', at + 6) - (at + 6));
        if (!port.empty() && std::all_of(port.begin(), port.end(), ::isdigit)) base = "http://127.0.0.1:" + port + "/";
    }
    ~Site() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    // The paths asked for, in order ("GET /second.jad 200").
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        std::istringstream lines(ReadText(log));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t q = line.find('"');
            const std::size_t e = q == std::string::npos ? q : line.find('"', q + 1);
            if (e == std::string::npos) continue;
            std::istringstream request(line.substr(q + 1, e - q - 1));
            std::string method, path;
            request >> method >> path;
            std::istringstream rest(line.substr(e + 1));
            std::string status;
            rest >> status;
            out.push_back(method + " " + path + " " + status);
        }
        return out;
    }
};

// ---- What the RAM drive holds ----

struct Entry {
    fs_id id;
    std::string name;
    std::uint32_t type;
    std::string data;  // a file's bytes
};

std::vector<Entry> TempMemory() {
    std::vector<Entry> out;
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(FS_TEMP_MEMORY, 1, 0, nullptr, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK || !ids)
        return out;
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e{ids[i], {}, 0, {}};
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_entry_record_read(ids[i], FS_RECORD_ENTRY, &block, &size) == FS_OK && block) {
            const auto* r = static_cast<const fs_entry*>(block);
            for (unsigned u = 0; size >= sizeof(fs_entry) && u < FS_NAME_UNITS && r->name[u]; ++u)
                e.name += static_cast<char>(r->name[u]);
            if (size >= sizeof(fs_entry)) e.type = r->type;
            fs_free(block);
        }
        std::uint32_t length = 0;
        if (e.type != FS_TYPE_FOLDER && fs_file_size_get(ids[i], &length) == FS_OK && length) {
            e.data.resize(length);
            if (fs_file_data_get(ids[i], 0, length, e.data.data()) != FS_OK) e.data.clear();
        }
        out.push_back(std::move(e));
    }
    fs_free(ids);
    return out;
}

std::vector<fs_id> Ids(const std::vector<Entry>& entries) {
    std::vector<fs_id> ids;
    for (const Entry& e : entries) ids.push_back(e.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The entries of `now` that `before` lacks.
std::vector<Entry> Added(const std::vector<Entry>& before, const std::vector<Entry>& now) {
    const std::vector<fs_id> old = Ids(before);
    std::vector<Entry> out;
    for (const Entry& e : now)
        if (!std::binary_search(old.begin(), old.end(), e.id)) out.push_back(e);
    return out;
}

// ---- The suites ----

// Loads the long suite (refused) and the second suite from the site its
// descriptor names, stores the second one as the transitory suite and
// chains to its MIDlet. Run again, it finds its record and says so.
const char* const kChainer = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.*;
import com.velto.mid.impl.ujx.jam.Jam;

public class Chainer extends MIDlet {
    static byte[] get(String url) throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(url);
        try {
            int code = c.getResponseCode();
            if (code != HttpConnection.HTTP_OK) throw new IOException(url + " answered " + code);
            InputStream in = c.openInputStream();
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] b = new byte[700];
            for (int n = in.read(b); n >= 0; n = in.read(b)) out.write(b, 0, n);
            in.close();
            return out.toByteArray();
        } finally {
            c.close();
        }
    }

    protected void startApp() {
        try {
            RecordStore runs = RecordStore.openRecordStore("runs", true);
            int before = runs.getNumRecords();
            runs.addRecord(new byte[] {1}, 0, 1);
            runs.closeRecordStore();
            if (before > 0) {
                System.out.println("first back after " + before + " run");
                notifyDestroyed();
                return;
            }
            String site = getAppProperty("Site");
            byte[] jad = get(site + "long.jad");
            byte[] jar = get(site + "long.jar");
            try {
                Jam.install_transitory_appl(jad, jad.length, jar, jar.length);
                System.out.println("long stored");
            } catch (IOException e) {
                System.out.println("long refused " + jar.length);
            }
            jad = get(site + "second.jad");
            jar = get(site + "second.jar");
            Jam.install_transitory_appl(jad, jad.length, jar, jar.length);
            System.out.println("second stored " + jad.length + " " + jar.length);
            Jam.chain_and_return("Second", 0, 0);
            System.out.println("chained");
        } catch (Exception x) {
            System.out.println("failed " + x);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// Shows a canvas and ends at the first key.
const char* const kSecond = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class Second extends MIDlet {
    private boolean shown;

    protected void startApp() {
        System.out.println("second runs as " + getAppProperty("MIDlet-Name"));
        final MIDlet self = this;
        Display.getDisplay(this).setCurrent(new Canvas() {
            protected void paint(Graphics g) {
                g.setColor(0xFFFFFF);
                g.fillRect(0, 0, getWidth(), getHeight());
                if (!shown) {
                    shown = true;
                    System.out.println("second shown");
                }
            }
            protected void keyPressed(int key) {
                System.out.println("second key " + key);
                self.notifyDestroyed();
            }
        });
    }

    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// A copy of the archive with a ZIP comment of one byte: still a valid
// archive, one byte longer.
bool LongerByOne(const std::string& from, const std::string& to) {
    const std::string command = "python3 -c \"import shutil, sys, zipfile\nshutil.copyfile(sys.argv[1], sys.argv[2])\n"
                                "z = zipfile.ZipFile(sys.argv[2], 'a')\nz.comment = b'x'\nz.close()\" " +
                                from + " " + to;
    return std::system(command.c_str()) == 0;
}

TEST(JavaChainBoot, ASuiteLoadsInstallsAndChainsToAnotherAndComesBack) {
    java_test::TempFolder dir("chain_boot");
    ASSERT_FALSE(dir.path.empty());
    const java_test::SuiteFiles first = java_test::MakeSuite(dir.path + "/first", "Chainer", kChainer, false, {}, "chainer");
    const java_test::SuiteFiles second = java_test::MakeSuite(dir.path + "/site", "Second", kSecond, false, {}, "second");
    if (HasFailure()) return;
    // The second suite's descriptor as a server holds one (with the
    // version the manifest has); the long suite: the same descriptor (its
    // MIDlet-Jar-Size that of second.jar) over an archive one byte longer.
    const std::string site_dir = dir.path + "/site";
    const std::string second_jad = ReadText(second.jad) + "MIDlet-Version: 1.0\r\n", second_jar = ReadText(second.jar);
    std::ofstream(second.jad, std::ios::binary) << second_jad;
    std::ofstream(site_dir + "/long.jad", std::ios::binary) << second_jad;
    ASSERT_TRUE(LongerByOne(second.jar, site_dir + "/long.jar"));
    ASSERT_EQ(fsys::file_size(site_dir + "/long.jar"), second_jar.size() + 1);

    // The settings store in permanent memory of the test's own.
    PmmTestFolder storage;
    Site site(site_dir, dir.path + "/site.log");
    ASSERT_FALSE(site.base.empty()) << "http.server did not start";
    std::ofstream(first.jad, std::ios::binary | std::ios::app) << "Site: " << site.base << "\r\n";

    // The phone with its HTTP stack.
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        const std::uint32_t suite = phone.Install(first);
        ASSERT_NE(suite, JAM_NO_SUITE);
        // Its net access allowed: its connections go out without a consent query.
        {
            SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
            source->ops->SetFolder(source, suite);
            ASSERT_EQ(java_header_set_fields(source->ops->FindFile(source, SIM_CLASS_PATH_FIND_DESCRIPTOR), 0, 0, 2, 0),
                      JAM_STATUS_OK);
            SimClassPathSourceDestroy(&source);
        }
        const std::vector<Entry> before = TempMemory();

        // The first suite loads, stores and chains; the second one runs in
        // its place, in the RAM drive: one folder "Midlet" with the
        // descriptor and the archive as served, nothing of the long suite.
        ASSERT_TRUE(phone.Open(suite, false));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("second shown"); }, "the second suite shown"));
        EXPECT_TRUE(phone.Printed("long refused " + std::to_string(second_jar.size() + 1))) << phone.Out();
        EXPECT_TRUE(phone.Printed("second stored " + std::to_string(second_jad.size()) + " " +
                                  std::to_string(second_jar.size())))
            << phone.Out();
        EXPECT_TRUE(phone.Printed("chained")) << phone.Out();
        EXPECT_TRUE(phone.Printed("second runs as Second")) << phone.Out();
        const std::vector<Entry> added = Added(before, TempMemory());
        ASSERT_EQ(added.size(), 3u) << "the transitory suite's folder and its two files";
        std::vector<std::string> seen;
        for (const Entry& e : added) {
            seen.push_back(e.name + " " + std::to_string(e.type));
            // The stored descriptor: what the manifest adds, then the served text.
            if (e.type == JAM_FILE_JAD) EXPECT_TRUE(e.data.ends_with(second_jad)) << e.data;
            if (e.type == JAM_FILE_JAR) EXPECT_EQ(e.data, second_jar);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::string>{"Jad " + std::to_string(JAM_FILE_JAD),
                                                  "Jar " + std::to_string(JAM_FILE_JAR),
                                                  "Midlet " + std::to_string(FS_TYPE_FOLDER)}));
        // The widget heard no end of the first suite: the chain replaced it.
        EXPECT_FALSE(phone.Noted(JAVA_NOTE_EXIT_CODE) || phone.Noted(JAVA_NOTE_ENDED));

        // A key ends the second suite; the first one comes back, finds its
        // record and ends; the transitory suite is gone.
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("first back after 1 run"); }, "the first suite back"));
        EXPECT_TRUE(phone.Printed("second key 53")) << phone.Out();
        ASSERT_TRUE(phone.WaitEnded()) << phone.Out();
        EXPECT_EQ(Ids(TempMemory()), Ids(before));
        EXPECT_EQ(site.Requests(), (std::vector<std::string>{"GET /long.jad 200", "GET /long.jar 200",
                                                             "GET /second.jad 200", "GET /second.jar 200"}));
        EXPECT_TRUE(phone.Close());
    }, true);
}

}  // namespace

}  // namespace java_chain_boot_test
