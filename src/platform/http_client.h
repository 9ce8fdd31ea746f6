#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

// A failed request; the text is what the user is shown: the response's status
// line for an answer outside 2xx, libcurl's own text for a connection failure.
class HttpError : public std::runtime_error {
  public:
    explicit HttpError(const std::string& text, int status = 0)
        : std::runtime_error(text), status_(status) {}
    // The answer's status when the server answered outside 2xx; 0 when no
    // answer came (connection, TLS, transfer failures).
    int Status() const { return status_; }

  private:
    int status_ = 0;
};

// An HTTP/1.1 GET client over libcurl, one for the whole program run. It speaks
// plain HTTP and HTTPS; over HTTPS the server's certificate and host name are
// always verified (TLS 1.2 at least), against the system's trust store and any
// extra authorities given with SetExtraCaFile.
// Cookies live in memory for as long as the client does; no proxy is used and
// redirects are never followed (a redirect fails like any answer outside 2xx).
// The client is used from one thread; a request blocks until it ends, calling
// the sink and the progress handlers in between.
class HttpClient {
  public:
    // Receives the body piece by piece, in order. May throw; the request then
    // stops and Get rethrows that exception.
    using BodySink = std::function<void(const char* data, std::size_t size)>;
    // Transfer begins: the length the response announces, 0 when it announces none.
    using WorkBeginHandler = std::function<void(std::int64_t total)>;
    // Progress: bytes of the current body received so far.
    using WorkHandler = std::function<void(std::int64_t count)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Where the requests go: a base URL such as "http://host",
    // "https://host" or "http://127.0.0.1:8080", without a trailing "/".
    void SetHost(const std::string& baseUrl);
    const std::string& Host() const { return host_; }

    // One header line; a version with a line break is the caller's to cut.
    void SetUserAgent(const std::string& userAgent);
    void SetAccept(const std::string& accept);

    // Give up on a connection that is not made within connectTimeoutMs, and
    // on a transfer that stays below 1 byte/s for lowSpeedTimeSeconds.
    void SetTimeouts(long connectTimeoutMs, long lowSpeedTimeSeconds);

    // A PEM file of certificate authorities trusted beside the system's own
    // (for a company that inspects TLS with its own authority); "" for none.
    // It is read at each request: one that cannot be read fails the request
    // with the "Cannot open file" text.
    void SetExtraCaFile(const std::string& path);

    // Called for every body received, the bodies of Get(path) included.
    // Either may be empty.
    void SetProgressHandlers(WorkBeginHandler workBegin, WorkHandler work);

    // Whether a connection to the server is open (kept alive after a request).
    // There is no separate connect: the first request opens the connection.
    bool Connected() const;
    // Closes every open connection; cookies stay.
    void Disconnect();

    // GET host + path; the body byte for byte. Throws HttpError.
    std::string Get(const std::string& path);
    // GET host + path into sink. Nothing of an answer outside 2xx reaches the
    // sink. Throws HttpError, or what the sink or a handler threw.
    void Get(const std::string& path, const BodySink& sink);

  private:
    struct Transfer;
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    void CreateHandle();
    std::string TrustedAuthorities() const;

    CURL* curl_ = nullptr;
    CURLSH* share_ = nullptr;  // keeps the cookies across Disconnect
    std::string host_;
    std::string userAgent_;
    std::string accept_ = "*/*";
    std::string extraCaFile_;
    long connectTimeoutMs_ = 30000;
    long lowSpeedTimeSeconds_ = 60;
    WorkBeginHandler workBegin_;
    WorkHandler work_;
};

// A file name as one URL path segment: characters a segment may hold stay,
// every other byte becomes %XX.
std::string PercentEncodePathSegment(const std::string& segment);

// The program's one client.
HttpClient& ProgramHttpClient();

}  // namespace platform
