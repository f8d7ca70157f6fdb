// Downloads with libcurl. The body goes to a temporary file in the target's
// folder, which replaces the target only when the whole body arrived.
#include "platform/os/os.h"
#include "platform/base/io.h"
#include "platform/runtime/files.h"

#include <cstdlib>
#include <mutex>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

struct Sink {
    int fd = -1;
    curl_off_t written = 0;
    curl_off_t sentOn = 0;   // the bytes already on their way to the disk
    bool failed = false;
};

// The body is sent on to the disk a few megabytes at a time as it arrives,
// so that the flush once it is whole waits only for its last part.
constexpr curl_off_t kSendOnEvery = 4 << 20;

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t total = size * count;
    if (!base::writeAll(sink->fd, std::string_view(data, total))) {
        sink->failed = true;
        return 0;   // makes curl stop with a write error
    }
    sink->written += static_cast<curl_off_t>(total);
    if (sink->written - sink->sentOn >= kSendOnEvery) {
        (void)::sync_file_range(sink->fd, sink->sentOn, sink->written - sink->sentOn, SYNC_FILE_RANGE_WRITE);
        sink->sentOn = sink->written;
    }
    return total;
}

// A number of seconds from a setting; the default when unset or not positive.
long seconds(const char* name, long defaultValue)
{
    long t = std::strtol(setting(name, std::to_string(defaultValue)).c_str(), nullptr, 10);
    return t > 0 ? t : defaultValue;
}

long transfer(const std::string& url, Sink& sink)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl) return CURLE_FAILED_INIT;
    const std::string caFile = setting("CA_FILE", "");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves HTTPS (and its certificate check).
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An unreachable host gives up after the connect time-out; a transfer
    // that stalls (no byte for the download time-out) is cut. A slow but
    // moving transfer of a large package is never cut.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds("CONNECT_TIMEOUT", 10));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds("DOWNLOAD_TIMEOUT", 120));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    long result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t expected = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        if (status < 200 || status >= 300) result = CURLE_HTTP_RETURNED_ERROR;
        else if (expected >= 0 && expected != sink.written) result = CURLE_PARTIAL_FILE;
    }
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace

long downloadFile(const std::string& url, const std::string& programPath)
{
    const std::string target = resolve(programPath);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return CURLE_WRITE_ERROR;

    // The download has no name until it is whole and on the disk: a transfer
    // cut short, even by a kill, leaves the target as it was and nothing beside it.
    rt::NewFile file(target);
    if (!file.ok()) return CURLE_WRITE_ERROR;
    Sink sink;
    sink.fd = file.fd();
    long result = transfer(url, sink);
    if (result == CURLE_OK && sink.failed) result = CURLE_WRITE_ERROR;
    // A replaced file keeps its permissions; a new one gets the usual ones.
    if (result == CURLE_OK && !file.commit(true, true, exists ? unsigned(st.st_mode & 07777) : 0644u))
        result = CURLE_WRITE_ERROR;
    return result;
}

}  // namespace os
