// Suites for the explorer's tests: JAR files made at test time by Python's
// zipfile (with icons drawn by Pillow), descriptors written as text, both
// stored in suite folders of the phone's file system.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace explorer_test {

using Bytes = std::vector<std::uint8_t>;

// A JAR of the manifest text and further entries (name, bytes).
Bytes MakeJar(const std::string& manifest, const std::vector<std::pair<std::string, Bytes>>& entries = {});
// A PNG of w x h pixels (red, with a transparent corner).
Bytes MakePng(int w, int h);
// The manifest and descriptor of a suite named `name`; the descriptor's
// Jar-Size is `jarSize`; `extra` lines are added to both.
std::string Manifest(const std::string& name, const std::string& extra = "");
std::string Descriptor(const std::string& name, std::size_t jarSize, const std::string& extra = "");
inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// In the UI task: a suite folder `name` under `parent` holding the JAD and
// the JAR given (none when `jad`/`jar` is null); its id.
std::uint32_t StoreSuite(std::uint32_t parent, const std::string& name, const Bytes* jad, const Bytes* jar);
// Deletes every child of the folder.
void ClearFolder(std::uint32_t folder);
// The Java header bytes of a file, empty when none.
Bytes HeaderOf(std::uint32_t file);
// A UCS-2 text as UTF-16 (empty for null; "#n" for text id n).
std::u16string TextOf(const void* text);

}  // namespace explorer_test
