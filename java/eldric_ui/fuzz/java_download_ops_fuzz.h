// One input of the download operations' fuzz target (also replayed over its
// seeds by the Java applications' tests): a JAD text taken through the
// operations up to the URLs the download would load. Byte 0 chooses the
// start: bits 0 and 1 the URL the JAD came from (0 none, 1 an http URL, 2 a
// file URL, 3 a relative one), bit 2 an update of a suite installed with
// this JAD (its new JAD, the same text, answered by a stubbed load); the
// rest is the JAD text. Loading is stubbed: the loader is a recorder, and a
// file URL is never read from the host. Runs on the running file services
// and leaves nothing behind; never a crash or a leak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JavaDownloadFuzzUrls {
    int validation = 0;         // the JAD's check (an ActEx__ outcome), 0 when not reached
    std::u16string jar_url;     // the JAR request
    std::u16string notify;      // the install-notify target
    bool host_files = false;    // a file: URL of this download may be read from the host
    bool jar_from_host = false; // the JAR request would be read from the host
    std::vector<std::string> opened;  // the URLs the stubbed loader was asked to open (low bytes)
};

JavaDownloadFuzzUrls java_download_ops_fuzz_urls(const std::uint8_t* data, std::size_t size);
// 1 when the JAD led to a JAR request, else 0.
int java_download_ops_fuzz_one(const std::uint8_t* data, std::size_t size);
