// The JAD and JAR utilities the Java applications share: a descriptor made
// for an archive that came without one, the install-notify status lines,
// URLs of a descriptor resolved against the one it was downloaded from,
// version texts compared, and texts compared without regard to case.
//
// Plain functions of the calling task that keep no state between calls.
// Every text returned is a phone memory block (os_block_alloc) the caller
// frees. Texts are zero-terminated UCS-2; a null text counts as the empty
// one unless told otherwise. The descriptor and archive checks
// (jam_jad_validate, jam_jar_validate) are the application manager's
// (jam_jad.h).
#pragma once

#include <cstdint>

#include "jam_jar.h"

// ---- Descriptor for an archive ----

enum jam_jad_from_jar_result : int {
    JAM_JAD_MADE = 10,         // the descriptor file was created
    JAM_JAD_NOT_CREATED = 11,  // the file services refused it
    JAM_JAD_NO_MANIFEST = 12,  // the archive's manifest cannot be read
};
// A created descriptor's name: at most this many units of "MIDlet-Name",
// followed by ".jad" only while the whole stays below this many.
constexpr unsigned JAM_JAD_NAME_UNITS = 99;

// Makes a descriptor file (type JAM_FILE_JAD) in `folder` from the
// manifest of the archive `jar`: the manifest's text with "MIDlet-Jar-URL"
// (`jar_url`, "dummy.jar" for null) when the manifest has none, and
// "MIDlet-Jar-Size" (the archive's size) in its local attribute area; named
// after "MIDlet-Name" ("djad" without one) with ".jad". On JAM_JAD_MADE
// `*jad_out` is the new file's id.
int jam_jad_from_jar(std::uint32_t jar, std::uint32_t folder, const std::uint16_t* jar_url, std::uint32_t* jad_out);

// ---- Install-notify status lines ----

// The line (8-bit, with its CR LF) the download posts to the
// "MIDlet-Install-Notify" URL for status 900, 901, 902, 904, 905 or 906;
// null for any other number. A constant: not to be freed.
const char* jam_install_notify_line(int status);

// ---- Texts ----

// Case is folded for the ASCII letters only.

// 0 when equal without regard to case, else the difference of the first
// differing folded units.
int jam_wcsicmp(const std::uint16_t* a, const std::uint16_t* b);
// 0 when the first `n` units agree without regard to case (or both end
// before), else the difference of the first differing units as stored; 0
// when either text is null.
int jam_wcsnicmp(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t n);

// At most 50 units of `first` followed by at most 49 of `second` (a new
// block of 100 units); null when either is null.
constexpr unsigned JAM_NAME_CONCAT_UNITS = 100;
std::uint16_t* jam_name_concat(const std::uint16_t* first, const std::uint16_t* second);

// `url` resolved against `base`: the base up to and with its last '/',
// then the URL without one leading '/'. Null when the URL is absolute
// ("http:", "https:", "//www." or "www.", any case), when the base holds no
// '/', or when either is null: the caller then uses the URL as it is.
std::uint16_t* jam_url_resolve(const std::uint16_t* base, const std::uint16_t* url);

// Versions compared: 0 when equal, positive when `a` is the later one,
// negative when `b` is. Runs of digits compare as numbers, runs of letters
// without regard to case; separators ('.', ',', '-', ...) decide only when
// nothing else does. When both begin with '-' the order is reversed. Only
// the first JAM_VERSION_UNITS units of each count.
constexpr unsigned JAM_VERSION_UNITS = 255;
int jam_version_compare(const std::uint16_t* a, const std::uint16_t* b);
