// java_download_delegApplication: installs a MIDlet suite over the air.
//
// Its owner (the Java content subscriber with content the browser has just
// received, or the per-suite options' Update with an installed suite)
// creates it and sends APPLICATION_ACTIVATION (0x7003) with a
// pJavaDownloadStart. The delegate stores or loads the JAD and the JAR
// through the Java content loader, checks them, asks the user at the
// decisive points, has the Java installer reserve memory and store the
// suite, posts the install-notify report, offers to run the new suite
// through the Java launcher, and finally answers its owner with
// JavaDownloadExit (0x7004) and a pointer to its pJavaDownloadExit, then
// kills itself (0x8462). At most one exists; it runs in the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "java_deleg.h"
#include "ooc.h"
#include "panel.h"
#include "ucs2.h"

// ---- Records ----

// The start record of APPLICATION_ACTIVATION: the starter's, kept by the
// delegate as a pointer until its report. The received data is handed over
// with the start: the delegate frees it (an os block) once it has stored it
// or refused it.
struct pJavaDownloadStart {
    std::uint32_t installed_folder;  // update: the installed suite's folder, else 0
    std::uint32_t kind;              // JAVA_DOWNLOAD_KIND_*; any other is refused
    std::uint8_t* data;              // received content (os block), or none
    std::uint32_t length;            // of the received content
    const ucs2_char* url;            // of the content, or none
    const char* mime;                // MIME type of the content, or none
};
constexpr std::uint32_t JAVA_DOWNLOAD_KIND_UPDATE = 1;
constexpr std::uint32_t JAVA_DOWNLOAD_KIND_INSTALL = 2;

// The exit record of JavaDownloadExit: the delegate's; the owner copies it
// during the call.
struct pJavaDownloadExit {
    std::uint32_t reason;         // JAVA_DOWNLOAD_EXIT_*
    std::uint8_t jar_loaded;      // a JAR was downloaded
    std::uint8_t already_latest;  // the installed version was not older
    std::uint8_t installed;       // the installer stored the suite
};
// Ended normally, or through an exit outcome (a note or query left with the
// End key, the validator, installer or launcher ending, StopDownload).
constexpr std::uint32_t JAVA_DOWNLOAD_EXIT_NORMAL = 0;
constexpr std::uint32_t JAVA_DOWNLOAD_EXIT_ENDED = 2;

// ---- Events ----
constexpr std::uint16_t APPLICATION_ACTIVATION = JAVA_DOWNLOAD_START;  // (pJavaDownloadStart*)
constexpr std::uint16_t JavaDownloadExit = JAVA_DOWNLOAD_REPORT;       // (pJavaDownloadExit*) to the owner
constexpr std::uint16_t java_download_deleg_Kill = JAVA_DOWNLOAD_KILL;
// A load or post has a result (the delegate to itself).
constexpr std::uint16_t LOAD_DONE = 0x846A;
// The answer of the confirmation query (answer code).
constexpr std::uint16_t CONF_QUERY_EXIT = 0x9085;
// The settings validator's answer (exit record).
constexpr std::uint16_t ExitSettValidDeleg = 0x8461;

// Creates the delegate owned by `owner`, registered under `object`; none
// while one exists.
void* java_download_delegApplication_Create(OocWord object, void* owner);

// ---- The progress panel ----
// Shown while the JAD or JAR loads and while the JAR waits for its check:
// a title, the progress text and two soft keys.
extern const PANEL_DEFINITION java_download_progress_panel;
// Its command: sets the progress text (argument: the text).
constexpr std::uint16_t SET_PROGRESS_TEXT = 0x92;
// Its notifications: the left soft key stops the download (the run ends),
// the right one cancels the load (the server hears of it).
constexpr std::uint16_t StopDownload = 0x90;
constexpr std::uint16_t CancelDownload = 0x91;

// ---- Views (the UI task's) ----
// The delegate that exists (null none), its chart state and panel state.
void* java_download_deleg_instance();
std::uint8_t java_download_deleg_state(const void* deleg);
// The handle of the open progress panel (0 none).
std::uint32_t java_download_deleg_panel();
// The traces so far, oldest first (state entries and exits, events,
// operations, activity ends), the progress texts the panel was given and
// the UI texts of the notes shown (0 the load-error note); clearing them.
std::vector<std::string> java_download_deleg_traces();
std::vector<std::u16string> java_download_deleg_progress_texts();
std::vector<std::uint16_t> java_download_deleg_notes();
// The start records taken (copies made during APPLICATION_ACTIVATION, the
// received data too), oldest first.
struct JavaDownloadStarted {
    std::uint32_t installed_folder;
    std::uint32_t kind;
    std::string data;
    std::u16string url;
    std::string mime;
    bool has_url, has_mime;
};
std::vector<JavaDownloadStarted> java_download_deleg_started();
void java_download_deleg_views_clear();
