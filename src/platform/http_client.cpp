/*
 * Implements the GET client over one libcurl easy handle, created on first use, and a cookie share
 * that outlives it. Get sets the per-request options and points both callbacks at a Transfer on
 * its stack. OnHeader records the last status line, and OnBody passes 2xx bodies to the sink and
 * the progress handlers. After curl_easy_perform, Get turns the outcome into exceptions in a fixed
 * order. An exception from the sink or a handler is caught inside the callback, so that it never
 * crosses libcurl, and is rethrown afterwards.
 */
#include "platform/http_client.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/files.h"

namespace platform {

// What one request keeps while libcurl calls back.
struct HttpClient::Transfer {
    // The owner whose handle and progress handlers the callbacks reach.
    HttpClient* Client;
    const BodySink* Sink;
    // The last status line seen, without its line break; it becomes the HttpError text.
    std::string StatusLine;
    // Code parsed from that line; 0 until a status line arrives or when it holds no blank.
    int Status = 0;
    // Makes workBegin_ fire once per body, from the first chunk or, for an empty body, after the
    // transfer.
    bool Begun = false;
    std::int64_t Count = 0;
    // Held until curl_easy_perform returns, then rethrown by Get.
    std::exception_ptr Error;

    // Status 0 is not successful, so no body can reach the sink before a status line has been
    // seen.
    bool Successful() const { return Status >= 200 && Status <= 299; }

    void Begin() {
        Begun = true;
        // Stays -1 when the response announces no length; that and 0 both reach the handler as 0.
        curl_off_t length = -1;
        curl_easy_getinfo(Client->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (Client->workBegin_) Client->workBegin_(length > 0 ? length : 0);
    }
};

HttpClient::HttpClient() {
    static std::once_flag once;
    // The global init runs once per process, however many clients are built.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    share_ = curl_share_init();
    if (share_ == nullptr) throw HttpError("curl_share_init failed");
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

HttpClient::~HttpClient() {
    // The easy handle goes first, since libcurl will not clean up a share that a handle still
    // uses.
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
    curl_share_cleanup(share_);
}

void HttpClient::SetHost(const std::string& baseUrl) { host_ = baseUrl; }

void HttpClient::SetUserAgent(const std::string& userAgent) { userAgent_ = userAgent; }

void HttpClient::SetAccept(const std::string& accept) { accept_ = accept; }

void HttpClient::SetTimeouts(long connectTimeoutMs, long lowSpeedTimeSeconds) {
    connectTimeoutMs_ = connectTimeoutMs;
    lowSpeedTimeSeconds_ = lowSpeedTimeSeconds;
}

void HttpClient::SetExtraCaFile(const std::string& path) { extraCaFile_ = path; }

void HttpClient::SetProgressHandlers(WorkBeginHandler workBegin, WorkHandler work) {
    workBegin_ = std::move(workBegin);
    work_ = std::move(work);
}

bool HttpClient::Connected() const {
    if (curl_ == nullptr) return false;
    curl_socket_t socket = CURL_SOCKET_BAD;
    // The socket of the last transfer that libcurl still keeps open; none means no connection is
    // alive.
    if (curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK) return false;
    return socket != CURL_SOCKET_BAD;
}

void HttpClient::Disconnect() {
    // Connections live in the easy handle; the cookies live in the share, so a
    // fresh handle later starts without connections but with the cookies.
    if (curl_ == nullptr) return;
    curl_easy_cleanup(curl_);
    curl_ = nullptr;
}

void HttpClient::CreateHandle() {
    curl_ = curl_easy_init();
    if (curl_ == nullptr) throw HttpError("curl_easy_init failed");
    curl_easy_setopt(curl_, CURLOPT_SHARE, share_);
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // cookie engine on, in memory only
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");       // no proxy, whatever the environment says
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Set here although they are libcurl's defaults: they are never to be off.
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PATH_AS_IS, 1L);  // the path goes out as we built it
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpClient::OnBody);
}

// Called once per header line, the closing blank line included; returning length lets the transfer
// go on.
std::size_t HttpClient::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        // Every response's status line, interim ones included; the last one counts.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        transfer->StatusLine = line;
        std::size_t blank = line.find(' ');
        // Example: "HTTP/1.1 404 Not Found" gives 404, as atoi stops at the blank after the code.
        transfer->Status = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
    }
    return length;
}

std::size_t HttpClient::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    // The body of a failed answer is not delivered; stopping here also spares
    // reading it. Get reports the status line.
    if (!transfer->Successful()) return 0;
    try {
        if (!transfer->Begun) transfer->Begin();
        (*transfer->Sink)(data, length);
        transfer->Count += static_cast<std::int64_t>(length);
        if (transfer->Client->work_) transfer->Client->work_(transfer->Count);
    } catch (...) {
        transfer->Error = std::current_exception();
        // Returning 0 for an empty chunk would equal its length, so 1 is returned then to differ
        // from it.
        return length == 0 ? 1 : 0;  // anything but length stops the transfer
    }
    return length;
}

// The system's bundle followed by the extra file, as one PEM text: libcurl's
// CURLOPT_CAINFO would replace the system's bundle, so the blob carries both.
std::string HttpClient::TrustedAuthorities() const {
    std::string authorities;
    char* systemBundle = nullptr;
    if (curl_easy_getinfo(curl_, CURLINFO_CAINFO, &systemBundle) == CURLE_OK &&
        systemBundle != nullptr) {
        try {
            // The added line break makes the extra file's first certificate start on its own line
            // even when the bundle has no final break.
            authorities = ReadFileBytes(systemBundle) + "\n";
        } catch (const FileError&) {
            // No bundle file: the system's folder of authorities still counts.
        }
    }
    try {
        return authorities + ReadFileBytes(extraCaFile_);
    } catch (const FileError& failure) {
        // An unreadable extra file fails the request with the "Cannot open file" text.
        throw HttpError(failure.what());
    }
}

void HttpClient::Get(const std::string& path, const BodySink& sink) {
    // The handle is made on the first request and again after each Disconnect.
    if (curl_ == nullptr) CreateHandle();
    std::string authorities;
    if (!extraCaFile_.empty()) {
        authorities = TrustedAuthorities();
        // CURL_BLOB_COPY has libcurl copy the text, so the local string may go away after the
        // request.
        curl_blob blob{authorities.data(), authorities.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &blob);
    } else {
        // Clears any blob that an earlier request set, so an emptied extra file no longer applies.
        curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, nullptr);
    }
    // path is appended as it stands, so it should begin with "/".
    std::string url = host_ + path;
    std::string acceptHeader = "Accept: " + accept_;
    curl_slist* headers = curl_slist_append(nullptr, acceptHeader.c_str());
    char errorText[CURL_ERROR_SIZE] = "";

    Transfer transfer{this, &sink, "", 0, false, 0, nullptr};
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    // Together with LOW_SPEED_TIME: a transfer below 1 byte/s for that many seconds is aborted.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, lowSpeedTimeSeconds_);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText);
    CURLcode result = curl_easy_perform(curl_);
    // errorText and headers are locals, so the handle must stop pointing at them before they go
    // out of scope.
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    // The order matters: for a 404 with a body, OnBody returns 0 and perform reports a write
    // error, yet the status line is what gets thrown.
    if (transfer.Error) std::rethrow_exception(transfer.Error);
    if (transfer.Status != 0 && !transfer.Successful()) {
        throw HttpError(transfer.StatusLine, transfer.Status);
    }
    if (result != CURLE_OK) {
        throw HttpError(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
    }
    if (!transfer.Begun) transfer.Begin();  // an empty body begins and ends here
}

// Collects the whole body in memory; the progress handlers still fire.
std::string HttpClient::Get(const std::string& path) {
    std::string body;
    Get(path, [&body](const char* data, std::size_t size) { body.append(data, size); });
    return body;
}

std::string PercentEncodePathSegment(const std::string& segment) {
    static const char* const kHex = "0123456789ABCDEF";
    static const char* const kKept = "-._~!$&'()*+,;=:@";
    std::string encoded;
    for (unsigned char c : segment) {
        bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    (c != '\0' && std::strchr(kKept, c) != nullptr);
        if (kept) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

HttpClient& ProgramHttpClient() {
    // Built on the first call, which also runs the global init; destroyed at program exit.
    static HttpClient client;
    return client;
}

}  // namespace platform
