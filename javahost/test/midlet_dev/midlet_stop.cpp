// A download the user stops: the site holds the JAR's answer half sent
// (ota_server.py's "hold"), so the JAR is still loading when the progress
// panel shows (its golden: the suite's name over Stop and Cancel). Its
// left soft key (Stop) ends the run at once with no report; its right soft
// key (Cancel) cancels the load, reports "902 User Cancelled" and ends the
// run. Either way nothing is installed and the server lets the JAR go only
// once the run has ended.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jvm_confq.h"
#include "fs.h"
#include "host_probe.h"
#include "java_download_deleg.h"
#include "java_download_impl.h"
#include "jvm_driver.h"
#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The entries of "applications", "games" and the download's work folders,
// a line each.
std::string SuiteFolders() {
    std::string text;
    const bool ran = OnUiTask([&text] {
        for (fs_id parent : {FS_APPLICATIONS, FS_GAMES, FS_TEMP_MEMORY}) {
            std::uint32_t count = 0;
            fs_id* ids = nullptr;
            if (fs_folder_list_sorted(parent, FS_SORT_NAME_UP, nullptr, &count, &ids) != FS_OK) {
                text += "(unreadable)\n";
                continue;
            }
            for (std::uint32_t i = 0; i < count; ++i) text += std::to_string(parent) + "/" + std::to_string(ids[i]) + "\n";
            if (ids) fs_free(ids);
        }
    });
    return ran ? text : "(the UI task did not answer)\n";
}

bool LogHas(const std::string& line) {
    return JvmWaitFor([&] { return ServerLog().find(line) != std::string::npos; }, kWaitMs);
}

struct Stopping {
    const char* file;
    int key;             // the progress panel's soft key pressed
    const char* report;  // the install-notify body as the log has it, "" none
};

void StopOne(std::ostringstream& problems, const Stopping& c) {
    const std::string name = c.file;
    // A JAR of 3000 bytes: the run never gets as far as reading it.
    Put(name + ".jar", std::string(3000, 'x'));
    Put(name + ".jad", "MIDlet-Name: Stoat\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Velto\r\nMIDlet-1: Stoat, , Stoat\r\n"
                       "MicroEdition-Profile: MIDP-1.0\r\nMicroEdition-Configuration: CLDC-1.0\r\nMIDlet-Jar-URL: " +
                           name + ".jar\r\nMIDlet-Jar-Size: 3000\r\nMIDlet-Install-Notify: " + TheSite().base +
                           "notify\r\n");
    std::error_code ec;
    std::filesystem::remove(TheSite().folder + "/release", ec);
    Put("overrides.json", "{\"/" + name + ".jar\": {\"hold\": true}}");
    const std::string before = SuiteFolders();
    const std::size_t reports = NotifyReports().size();
    const int queries = jvm_confq::Started();
    OnUiTask([] { java_download_deleg_views_clear(); });

    host_probe::Load(problems, TheSite().base + name + ".jad");
    if (!JvmWaitFor([queries] { return jvm_confq::Started() > queries && jvm_confq::Showing(); }, kWaitMs)) {
        problems << name << ": the offer was not shown\n" << ServerLog();
        return;
    }
    host_probe::Press(host_probe::kKeyLeftSoft);
    if (!LogHas("GET /" + name + ".jar")) {
        problems << name << ": the JAR was not asked for\n" << DownloadTraces();
        return;
    }
    // The JAR is half sent: the progress panel of the load still running.
    bool open = false;
    if (!JvmWaitFor(
            [&open] {
                return DownloadState(&open) == static_cast<int>(JavaDownloadState::STATE_Wait_For_JAR_File) && open;
            },
            kWaitMs))
        problems << name << ": no progress panel while the JAR loads (state " << DownloadState() << ")\n" << DownloadTraces();
    const bool shown = Shows(problems, "stop_progress.png");
    host_probe::Press(c.key);
    if (!JvmWaitFor([] { return DownloadState() == 0; }, kWaitMs))
        problems << name << ": the download does not end (state " << DownloadState() << ")\n" << DownloadTraces();
    Put("release", "");
    const std::vector<std::string> now = NotifyReports();
    if (*c.report) {
        if (!JvmWaitFor([reports] { return NotifyReports().size() > reports; }, kWaitMs) || NotifyReports().back() != c.report)
            problems << name << ": the report is " << c.report << ", the server heard "
                     << (NotifyReports().size() > reports ? NotifyReports().back() : std::string("none")) << "\n";
    } else if (now.size() != reports) {
        problems << name << ": no report is posted, the server heard " << now.back() << "\n";
    }
    const std::string after = SuiteFolders();
    if (after != before) problems << name << ": the suite folders were\n" << before << "and are\n" << after;
    if (!shown) problems << name << ": the traces of the run:\n" << DownloadTraces();
}

}  // namespace

void CheckStopDownload(std::ostringstream& problems) {
    if (TheSite().base.empty()) {
        problems << "no OTA site\n";
        return;
    }
    const Stopping table[] = {
        {"stoat", host_probe::kKeyLeftSoft, ""},
        {"stoat_cancel", host_probe::kKeyRightSoft, R"("902 User Cancelled\r\n")"},
    };
    for (const Stopping& c : table) StopOne(problems, c);
    Put("overrides.json", "{}");
    // The End key brings the idle screen back.
    const std::string registered = Env("R740_MIDLET_DEV_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    host_probe::Press(host_probe::kKeyEnd);
    if (slash != std::string::npos)
        host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

}  // namespace midlet_dev
