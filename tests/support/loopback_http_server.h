#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certificates.h"

namespace testsupport {

// A small HTTP/1.1 server on 127.0.0.1 (never any other address) that answers
// each path from a script and records every request it received. Connections
// are kept alive between requests unless an answer says otherwise; each runs
// on its own thread. Answers can misbehave on purpose: drop the connection in
// the middle of the body, stall, or send the body without a length. Made with
// TLS credentials it speaks HTTPS (OpenSSL, in loopback_tls.cpp, so that the
// plain server builds without it) in the same way.
class LoopbackHttpServer {
  public:
    struct Reply {
        int Status = 200;
        std::string Reason = "OK";
        std::vector<std::pair<std::string, std::string>> Headers;  // extra header lines
        std::string Body;
        // A large body made on the fly instead of Body: GeneratedSize bytes of
        // GeneratedByte(offset). Lets a benchmark serve gigabytes from no memory.
        std::uint64_t GeneratedSize = 0;
        bool SendContentLength = true;  // false: the body ends when the connection closes
        // Close the connection after this many body bytes (the announced length stays).
        std::int64_t DropAfter = -1;
        // Send this many body bytes, then nothing more until the server stops.
        std::int64_t StallAfter = -1;
    };

    struct Request {
        std::string Method;
        std::string Target;                                        // as sent: path with any %XX
        std::string Version;                                       // "HTTP/1.1"
        std::vector<std::pair<std::string, std::string>> Headers;  // in the order received
        int Connection = 0;  // 1 for the first connection accepted, 2 for the next...
        // The value of the first header of that name (case-insensitive), "" when absent.
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
    };

    LoopbackHttpServer();  // listens on 127.0.0.1, on a port of the system's choice
    explicit LoopbackHttpServer(const TlsCredentials& tls);  // the same, with HTTPS
    ~LoopbackHttpServer();  // stops, wakes stalled answers, joins every thread
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    std::string HostAndPort() const;  // "127.0.0.1:<port>"
    std::string Url() const { return (tls_ ? "https://" : "http://") + HostAndPort(); }
    // Connections whose TLS handshake failed (the client refused the certificate).
    int FailedHandshakes() const;

    // "200 OK" with a body, and an answer with another status and a small body.
    static Reply Answer(std::string body);
    static Reply Status(int status, std::string reason);

    // The answer for a request target; anything unscripted gets "404 Not Found".
    void Serve(const std::string& target, Reply reply);

    std::vector<Request> Requests() const;
    std::vector<std::string> Targets() const;
    int ConnectionsAccepted() const;
    // Waits (up to timeoutMs) until the peer has closed connection number n.
    bool WaitForClosed(int connection, int timeoutMs = 5000) const;

    // Stops a stalled answer: it closes its connection.
    void ReleaseStalls();

    static std::uint8_t PatternByte(std::uint64_t offset);

    // How one connection's bytes travel when they are not plain.
    class Transport {
      public:
        virtual ~Transport() = default;
        virtual bool Handshake() = 0;                                  // false: it failed
        virtual ssize_t Receive(char* buffer, std::size_t size) = 0;   // 0: closed or failed
        virtual ssize_t Send(const char* data, std::size_t size) = 0;  // 0: failed
        virtual void EndCleanly() = 0;  // the answer ends with the connection
    };

  private:
    struct Peer;  // a connection, plain or TLS
    void Start();
    void AcceptLoop();
    void ServeConnection(int fd, int number);
    void ServeRequests(Peer& peer, int number);
    bool SendReply(Peer& peer, const Reply& reply);  // false: the connection must close
    bool SendAll(Peer& peer, const char* data, std::size_t size);

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool stallsReleased_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<Request> requests_;
    std::vector<std::thread> connectionThreads_;
    std::vector<int> openFds_;
    std::vector<int> closedConnections_;
    int accepted_ = 0;
    int failedHandshakes_ = 0;
    std::function<std::unique_ptr<Transport>(int fd)> tls_;  // empty: plain HTTP
};

// A port on 127.0.0.1 that refuses every connection: bound, never listening,
// so no other program can take it while the object lives.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string HostAndPort() const;

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 whose connections are never completed: it listens with
// a full backlog and never accepts, so a connect waits until it times out.
class BlackHolePort {
  public:
    BlackHolePort();
    ~BlackHolePort();
    BlackHolePort(const BlackHolePort&) = delete;
    BlackHolePort& operator=(const BlackHolePort&) = delete;
    std::string HostAndPort() const;

  private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
