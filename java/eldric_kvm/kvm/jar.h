// JAR images: the ZIP file's end-of-central-directory record and central
// directory, its entries read back (stored, or deflated through the
// inflater) and checked against their CRC-32. Every offset and size is
// checked against the image: an entry whose data lie outside it, that is
// encrypted, or that is packed by another method reads as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kvm {

// A located JAR: the image and where its central directory lies.
struct JarImage {
    const std::uint8_t* base = nullptr;
    std::size_t size = 0;
    std::uint32_t central = 0;       // offset of the central directory
    std::uint32_t central_size = 0;  // its bytes
    std::uint32_t entries = 0;
    std::uint32_t first_local = 0;  // offset of the first local header
    std::uint32_t end = 0;          // offset of the end record
};

// An entry as the central directory gives it.
struct JarEntry {
    std::string_view name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    std::uint32_t local = 0;  // offset of its local header
};

// Finds the end record (behind at most a 65535-byte comment) and checks the
// central directory's bounds and the first local header's signature.
bool vm_jar_locate(const std::uint8_t* data, std::size_t size, JarImage& out);
// Forgets the image (it stays the caller's).
void vm_jar_close(JarImage& jar);

// Each entry of the central directory in order, until `visit` answers
// false; false when a record of the directory is damaged.
bool vm_jar_entries(const JarImage& jar, const std::function<bool(const JarEntry&)>& visit);
bool vm_jar_find(const JarImage& jar, std::string_view name, JarEntry& out);

// The entry's data behind `reserve` zero bytes: false (and `out` empty) when
// it is encrypted, packed by another method than 0 or 8, lies outside the
// image, or does not give its declared size and CRC-32.
bool vm_jar_entry_read(const JarImage& jar, const JarEntry& entry, std::vector<std::uint8_t>& out,
                       std::size_t reserve = 0);

// The inflater: raw deflate data (RFC 1951) into at most `out_size` bytes;
// the bytes written, or -1 for damaged data.
long vm_inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size);

}  // namespace kvm
