// English texts of the Java applications: the Java menu, the suite lists,
// the explorer, the per-suite options, the launcher, the query and wait
// note, the info delegate and the helpers' error texts. Each group keeps
// its texts in a function of its own.
#include <string>

#include "texts_en.h"

namespace ppmgen {

namespace {


[[maybe_unused]] void put(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

// ---- JAD and JAR utilities ----
void add_jad_jar_texts(std::vector<std::u16string>& texts) {
    // A suite folder without an archive's name; a suite without a vendor.
    put(texts, 760, "Unknown");
}

// ---- Java UI helpers (loader and HTTP error texts, links, icons) ----
void add_helper_texts(std::vector<std::u16string>& texts) {
    // Loader errors (the rest share texts of the browser's).
    put(texts, 0x0C07, "Loading failed");
    put(texts, 0x0C11, "Server error");
    put(texts, 0x0C06, "Server not responding");
    put(texts, 0x0BEE, "Not enough storage space");
    put(texts, 0x04D0, "Invalid content");
    put(texts, 0x04BC, "Content not supported");
    put(texts, 0x04C5, "Content too large");
    // HTTP statuses.
    put(texts, 0x0C19, "Unexpected server answer");
    put(texts, 0x0C15, "Request timed out");
    put(texts, 0x0C0A, "Page no longer available");
    put(texts, 0x0C0E, "Bad gateway");
    put(texts, 0x0C16, "Service unavailable");
}

// ---- Confirmation query, wait note, MIDlet info ----
void add_query_info_texts(std::vector<std::u16string>& texts) {
    (void)texts;
}

// ---- Java launcher ----
void add_launcher_texts(std::vector<std::u16string>& texts) {
    put(texts, 739, "Application error");
    put(texts, 741, "Not enough memory for the application");
    put(texts, 745, "Application could not be started");
    put(texts, 787, "Closing application...");
    put(texts, 789, "Starting application...");
    put(texts, 2739, "More");
}

// ---- Suite list, explorer, e-mail MIDlet options ----
void add_explorer_texts(std::vector<std::u16string>& texts) {
    // The suite lists' titles (747 is also the Java-running indicator's).
    put(texts, 747, "Applications");
    put(texts, 2057, "Games");
    // The e-mail MIDlet's options, service setting kinds, details and notes
    // share their texts with the per-suite options (below).
}

// ---- MIDlet options list and the Java options list application ----
void add_options_texts(std::vector<std::u16string>& texts) {
    put(texts, 511, "Service setting applied");
    put(texts, 514, "Phone default setting applied");
    put(texts, 731, "MIDlets:");
    put(texts, 732, "Version: %U\nSize: %N kB");
    put(texts, 734, "%U deleted");
    put(texts, 735, "Net access allowed");
    put(texts, 736, "Net access: ask first");
    put(texts, 737, "Net access not allowed");
    put(texts, 738, "Operation failed");
    put(texts, 740, "Application not supported");
    put(texts, 742, "Application too large");
    put(texts, 743, "Application files missing or invalid");
    put(texts, 744, "Invalid application file");
    put(texts, 751, "Net access");
    put(texts, 754, "Delete");
    put(texts, 756, "Allowed");
    put(texts, 757, "Ask first");
    put(texts, 758, "Not allowed");
    put(texts, 759, "Net access");
    put(texts, 761, "Open");
    put(texts, 763, "Update");
    put(texts, 764, "Details");
    put(texts, 765, "Web page");
    put(texts, 775, "Delete?");
    put(texts, 795, "Phone default");
    put(texts, 799, "Choose setting");
    put(texts, 800, "Service setting");
}

// ---- Java applications menu ----
void add_menu_texts(std::vector<std::u16string>& texts) {
    put(texts, 746, "Download applications");
    put(texts, 750, "Memory");
    put(texts, 785, "Free memory: %N kB");
    put(texts, 1340, "Download games");
}

// ---- Java content loader ----
void add_loader_texts(std::vector<std::u16string>& texts) {
    // A MIDlet's connection while its suite's net access is "ask first"
    // (the denial note 737 is the options' "Net access not allowed").
    put(texts, 770, "Allow net access?");
}

// ---- Java installer delegate ----
void add_installer_texts(std::vector<std::u16string>& texts) {
    // The selection list of suites to delete: its title.
    put(texts, 748, "Select an application to delete");
    put(texts, 749, "Free %N kB: select applications");
    // A suite's details: version, size and vendor.
    put(texts, 774, "Application\nVersion: %U\nSize: %N kB\nVendor: %U");
    put(texts, 779, "Game\nVersion: %U\nSize: %N kB\nVendor: %U");
    // The delete questions.
    put(texts, 776, "Delete %N applications?");
    put(texts, 777, "Folder full. Delete application?");
    put(texts, 778, "Not enough memory. Delete application?");
    // The make-room questions.
    put(texts, 781, "Not enough memory. Delete applications to make room?");
    put(texts, 782, "Folder full. Delete an application to make room?");
}

// ---- Java download delegate, its operations and flow ----
void add_download_texts(std::vector<std::u16string>& texts) {
    // The run-now query after an installation into "games" or "applications".
    put(texts, 617, "Game installed. Start now?");
    put(texts, 733, "Application installed. Start now?");
    // The installed-version query: the installed version, then the new one.
    put(texts, 771, "Version %U is already installed. Install version %U again?");
    put(texts, 783, "Version %U is installed. Replace it with version %U?");
    // The new-version query: name, version, size and vendor of the suite.
    put(texts, 773, "Install %U %U (%N kB) from %U?");
    // The already-latest query of an update.
    put(texts, 780, "The latest version is already installed");
    // The progress panel: the suite's name.
    put(texts, 788, "Downloading %U");
}

// ---- Java content subscriber and download links ----
void add_links_texts(std::vector<std::u16string>& texts) {
    // The category list's rows and the categories' titles.
    put(texts, 0x0331, "Tones");
    put(texts, 0x0330, "Graphics");
    put(texts, 0x026A, "Applications");
    put(texts, 0x02FA, "Games");
    put(texts, 0x053E, "Download tones");
    put(texts, 0x053D, "Download graphics");
    put(texts, 0x053B, "More downloads");
    put(texts, 0x0BBE, "Bookmarks");
    // The link list's last entry (the bookmarks) and its empty placeholder.
    put(texts, 0x031D, "Bookmarks");
    put(texts, 0x00DC, "No links");
    // The options menu and the send list.
    put(texts, 0x0C2D, "Go to");
    put(texts, 0x0C3F, "Details");
    put(texts, 0x0C2C, "Delete");
    put(texts, 0x0543, "Send");
    put(texts, 0x00DD, "Add link");
    put(texts, 0x0541, "Add bookmark");
    put(texts, 0x0C76, "Send");
    put(texts, 0x0C79, "As bookmark");
    put(texts, 0x0542, "As text message");
    // Notes, questions and the details.
    put(texts, 0x00DA, "Link saved");
    put(texts, 0x00DB, "Add to this category?");
    put(texts, 0x0C7F, "Name: %U");
    put(texts, 0x0C7E, "Address: %U");
}

}  // namespace

void add_java_apps_texts(std::vector<std::u16string>& texts) {
    add_jad_jar_texts(texts);
    add_helper_texts(texts);
    add_query_info_texts(texts);
    add_launcher_texts(texts);
    add_explorer_texts(texts);
    add_options_texts(texts);
    add_menu_texts(texts);
    add_loader_texts(texts);
    add_installer_texts(texts);
    add_download_texts(texts);
    add_links_texts(texts);
}

}  // namespace ppmgen
