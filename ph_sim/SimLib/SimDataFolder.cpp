#include "SimDataFolder.h"

#include <mutex>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimTrace.h"
#include "host/settings.h"

namespace {

std::mutex g_lock;
// The last problem reported, so that the start and the permanent memory do
// not report the same one twice.
std::string g_reported;

bool FirstReport(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_reported == text) return false;
    g_reported = text;
    return true;
}

// Claims the folder; the text of the problem when it cannot.
host::FolderClaim Claim(std::string* problem) {
    const std::string folder = SimDataFolder();
    std::string reason;
    const host::FolderClaim claim = host::folder_claim(folder, &reason);
    if (claim == host::FolderClaim::in_use) {
        *problem = "the data folder " + folder + " is in use by another emulator";
    } else if (claim == host::FolderClaim::cannot_write) {
        *problem = "cannot write the data folder " + folder + " (" + reason +
                   "); permanent memory and files are not kept";
    }
    return claim;
}

}  // namespace

std::string SimDataFolder() {
    std::string folder;
    if (PhoneConfig* config = SimConfigGet()) folder = config->GetString(SIM_DATA_FOLDER_PROPERTY);
    if (folder.empty()) folder = host::data_dir() + "/" + std::to_string(host::instance_id_get());
    return folder;
}

host::FolderClaim SimDataFolderClaim() {
    std::string problem;
    const host::FolderClaim claim = Claim(&problem);
    if (claim != host::FolderClaim::ok && FirstReport(problem)) SimWarning("%s", problem.c_str());
    return claim;
}

bool SimStartDataFolderCheck(std::string* refusal) {
    std::string problem;
    const host::FolderClaim claim = Claim(&problem);
    if (claim == host::FolderClaim::ok) return true;
    if (claim == host::FolderClaim::cannot_write) {
        if (FirstReport(problem)) SimWarning("%s", problem.c_str());
        return true;
    }
    FirstReport(problem);
    // The folder follows XDG_DATA_HOME; no option of the front ends names
    // another one.
    const std::string text = "The emulator does not start: its data folder " + SimDataFolder() +
                             " is in use by another emulator. Close that emulator, or start this one with "
                             "another XDG_DATA_HOME.";
    SimWarning("%s", text.c_str());
    if (refusal) *refusal = text;
    return false;
}
