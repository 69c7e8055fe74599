// Java suites opened on the PC: their descriptor, archive and record store
// copied into the phone's file system for the Java installer.
#pragma once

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
