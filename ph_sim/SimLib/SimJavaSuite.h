// Java suites opened on the PC: their descriptor, archive and record store
// copied into the phone's file system for the Java installer.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t SIM_NO_FILE = 0x0FFFFFFF;
constexpr std::uint32_t SIM_FILE_JAD = 0x10005;
constexpr std::uint32_t SIM_FILE_JAR = 0x100001;
constexpr std::uint32_t SIM_FILE_RECORD_STORE = 0x200001;
// A phone file holds at most this many bytes; larger host files are refused
// before they are read.
constexpr std::uint32_t SIM_JAM_FILE_LIMIT = 0x10000;
constexpr const char* SIM_JAM_FOLDER = "MIDLET";

// Copies a host file into a phone folder: the new file id, or SIM_NO_FILE.
// A path ending in d/D takes only the descriptor type, one ending in r/R
// only the archive type.
std::uint32_t SimJamStoreFile(const char* path, std::uint32_t type, std::uint32_t folder);
// A new folder of that name under "Temp_memory", or SIM_NO_FILE.
std::uint32_t SimJamFolderCreate(const std::uint16_t* name);
// On the UI task: a fresh "MIDLET" folder with the last loaded suite.
std::uint32_t SimMidletInstall();
// The first file of `type` directly in `folder`, or SIM_NO_FILE.
std::uint32_t SimFindFileOfType(std::uint32_t type, std::uint32_t folder);
// 0 for an absolute path (a leading "/"), 1 for every other.
int SimIsRelativePath(const char* path);

// ---- Class path source ----
// The Java VM's source of classes for the MIDlet being started: the suite's
// archive from its phone folder when there is one, else the elements of the
// class path text in turn (host folders and host archive files). The text is
// the "classpath" property, then the archive beside the last loaded suite
// and, when its descriptor names one, the "MIDlet-Jar-URL" archive (a
// relative one taken from the descriptor's folder); elements are separated
// by ";".

// Kinds of element.
constexpr std::uint32_t SIM_CLASS_PATH_FOLDER = 1;   // data: the host path (zero-terminated)
constexpr std::uint32_t SIM_CLASS_PATH_ARCHIVE = 3;  // data: the archive's bytes
// Results of Open and NextElement.
constexpr int SIM_CLASS_PATH_ERROR = 0;
constexpr int SIM_CLASS_PATH_END = 1;
constexpr int SIM_CLASS_PATH_NO_MEMORY = 2;
constexpr int SIM_CLASS_PATH_FOUND = 3;
// Kinds FindFile looks for.
constexpr int SIM_CLASS_PATH_FIND_DESCRIPTOR = 2;
constexpr int SIM_CLASS_PATH_FIND_ARCHIVE = 3;
// The class path text holds at most this many characters before the
// descriptor's archive is added.
constexpr std::size_t SIM_CLASS_PATH_TEXT_BYTES = 1000;

struct SimClassPathSource;

// The operations, in slot order. Every element handed out (`data`) is a
// phone memory block the caller owns; `id` is the phone file of an archive
// from the suite's folder and SIM_NO_FILE for host elements.
struct SimClassPathOps {
    // Starts at the first element: the suite's archive alone when the folder
    // has one (or it can be stored there), else the first element of the
    // text. Its data is read only when both `length` and `data` are given.
    int (*Open)(SimClassPathSource* source, std::uint32_t* kind, std::uint32_t* id, std::uint32_t* length,
                void** data);
    // The next element of the text that exists on the PC; SIM_CLASS_PATH_END
    // after the last.
    int (*NextElement)(SimClassPathSource* source, std::uint32_t* kind, std::uint32_t* id, std::uint32_t* length,
                       void** data);
    // The number of elements in the text.
    int (*Count)(SimClassPathSource* source);
    std::uint32_t (*GetFolder)(SimClassPathSource* source);
    void (*SetFolder)(SimClassPathSource* source, std::uint32_t folder);
    // The suite's descriptor or archive in its folder, stored there from the
    // last loaded suite when missing; SIM_NO_FILE for any other kind.
    std::uint32_t (*FindFile)(SimClassPathSource* source, int kind);
    int (*Ready)(SimClassPathSource* source);  // always 1
};

struct SimClassPathState {
    std::uint32_t folder;  // the suite's phone folder
    char* text;            // the class path text, a phone memory block
    std::uint32_t start;   // the current element: text[start, end)
    std::uint32_t end;
};

// Both the object and its state are phone memory blocks.
struct SimClassPathSource {
    const SimClassPathOps* ops;
    SimClassPathState* state;
};

// A new source for the last loaded suite, or null ("Out of memory" on the
// standard error stream when its text cannot be had). `name` is not used.
SimClassPathSource* SimClassPathSourceCreate(const char* name);
// Frees the source with its text and clears the pointer; null is ignored.
void SimClassPathSourceDestroy(SimClassPathSource** source);
// The archive of the last loaded suite stored in `folder`, once for each
// folder and suite: later calls give the same id.
std::uint32_t SimJarStoreOnce(std::uint32_t folder);
