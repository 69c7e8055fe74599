// The libcurl side of the benchmarks that set the phone's fetches beside
// libcurl's from the same loopback server in the same run, and the latency
// figures both sides report.
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

inline std::size_t CurlCollect(char* data, std::size_t size, std::size_t n, void* to) {
    static_cast<std::string*>(to)->append(data, size * n);
    return size * n;
}

// One GET of `url` through `curl` (which keeps its connection where the
// server does): the body's length, 0 when the transfer failed.
inline std::size_t CurlGet(CURL* curl, const std::string& url) {
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlCollect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    return curl_easy_perform(curl) == CURLE_OK ? body.size() : 0;
}

// The sample at `percent` of the samples (which it sorts); 0 without any.
inline double Percentile(std::vector<double>& samples, int percent) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * percent / 100)];
}

}  // namespace bench
