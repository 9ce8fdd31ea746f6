#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::uint64_t kPatternPeriod = 251;  // prime, so a lost or doubled block shows
// Block size for sending generated bodies; the pattern buffer is sized from it.
constexpr std::size_t kChunk = 64 * 1024;

int LoopbackSocket(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back into *port.
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// One connection's reads and writes, through TLS when the server has it.
struct LoopbackHttpServer::Peer {
    int Fd;
    Transport* Tls = nullptr;

    ssize_t Receive(char* buffer, std::size_t size) {
        return Tls == nullptr ? recv(Fd, buffer, size, 0) : Tls->Receive(buffer, size);
    }
    ssize_t Send(const char* data, std::size_t size) {
        // MSG_NOSIGNAL makes a send to a peer that has gone away return an error instead of
        // raising SIGPIPE and ending the test process.
        return Tls == nullptr ? send(Fd, data, size, MSG_NOSIGNAL) : Tls->Send(data, size);
    }
};

// Returns the first header whose name matches regardless of case; a missing header and an empty
// value both give "", which is why HasHeader exists.
std::string LoopbackHttpServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : Headers) {
        if (SameTextIgnoringCase(key, name)) return value;
    }
    return "";
}

bool LoopbackHttpServer::Request::HasHeader(const std::string& name) const {
    for (const auto& header : Headers) {
        if (SameTextIgnoringCase(header.first, name)) return true;
    }
    return false;
}

std::uint8_t LoopbackHttpServer::PatternByte(std::uint64_t offset) {
    // For example, offset 300 gives byte 49.
    return static_cast<std::uint8_t>(offset % kPatternPeriod);
}

LoopbackHttpServer::LoopbackHttpServer() { Start(); }

void LoopbackHttpServer::Start() {
    listenFd_ = LoopbackSocket(&port_);
    // The pipe is the wake channel: the destructor writes one byte to it to end the accept loop's
    // blocking poll.
    if (listen(listenFd_, 64) != 0 || pipe2(wakeFds_, O_CLOEXEC) != 0) {
        close(listenFd_);
        throw std::runtime_error("listen failed");
    }
    acceptThread_ = std::thread(&LoopbackHttpServer::AcceptLoop, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting down open sockets makes blocked reads in the connection threads return, so
        // those threads can finish and be joined.
        for (int fd : openFds_) shutdown(fd, SHUT_RDWR);
    }
    // Wakes any connection stalled in SendReply, which waits for stopping_ or a release.
    changed_.notify_all();
    char wake = 'x';
    [[maybe_unused]] ssize_t ignored = write(wakeFds_[1], &wake, 1);
    acceptThread_.join();
    // No new threads once the accept loop has ended.
    for (auto& thread : connectionThreads_) thread.join();
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
}

int LoopbackHttpServer::FailedHandshakes() const {
    std::lock_guard lock(mutex_);
    return failedHandshakes_;
}

std::string LoopbackHttpServer::HostAndPort() const { return Loopback(port_); }

LoopbackHttpServer::Reply LoopbackHttpServer::Answer(std::string body) {
    Reply reply;
    reply.Body = std::move(body);
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Status(int status, std::string reason) {
    Reply reply = Answer("<html>" + reason + "</html>");
    reply.Status = status;
    reply.Reason = std::move(reason);
    return reply;
}

void LoopbackHttpServer::Serve(const std::string& target, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[target] = std::move(reply);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> LoopbackHttpServer::Targets() const {
    std::vector<std::string> targets;
    for (const auto& request : Requests()) targets.push_back(request.Target);
    return targets;
}

int LoopbackHttpServer::ConnectionsAccepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

bool LoopbackHttpServer::WaitForClosed(int connection, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::find(closedConnections_.begin(), closedConnections_.end(), connection) !=
               closedConnections_.end();
    });
}

void LoopbackHttpServer::ReleaseStalls() {
    {
        std::lock_guard lock(mutex_);
        stallsReleased_ = true;
    }
    changed_.notify_all();
}

void LoopbackHttpServer::AcceptLoop() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // An infinite timeout, so the loop sleeps until a client connects or the wake pipe has
        // data.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // A connection accepted while the destructor runs is closed at once, so no thread is
        // started after connectionThreads_ is being joined.
        if (stopping_) {
            close(fd);
            return;
        }
        // Connections are numbered from 1 in accept order; Request::Connection and WaitForClosed
        // use these numbers.
        int number = ++accepted_;
        openFds_.push_back(fd);
        connectionThreads_.emplace_back(&LoopbackHttpServer::ServeConnection, this, fd, number);
    }
}

void LoopbackHttpServer::ServeConnection(int fd, int number) {
    Peer peer{fd};
    // Without a TLS factory the connection is served as plain text; with one, a failed handshake
    // only counts toward FailedHandshakes.
    std::unique_ptr<Transport> tls = tls_ ? tls_(fd) : nullptr;
    peer.Tls = tls.get();
    if (tls == nullptr || tls->Handshake()) {
        ServeRequests(peer, number);
    } else {
        std::lock_guard lock(mutex_);
        ++failedHandshakes_;
    }
    // The transport is destroyed while its socket is still open.
    tls.reset();
    {
        std::lock_guard lock(mutex_);
        // Removed under the lock so the destructor never shuts down a descriptor that has already
        // been closed and possibly reused.
        openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
        closedConnections_.push_back(number);
        shutdown(fd, SHUT_WR);
        close(fd);
    }
    changed_.notify_all();
}

void LoopbackHttpServer::ServeRequests(Peer& peer, int number) {
    std::string pending;
    char buffer[4096];
    bool open = true;
    while (open) {
        std::size_t end;
        // Reads until a whole head, ending in a blank line, is in pending; bytes after it stay for
        // the next request on the same connection.
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = peer.Receive(buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                open = false;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        if (!open) break;

        Request request;
        request.Connection = number;
        std::string head = pending.substr(0, end);
        pending.erase(0, end + 4);  // GET requests carry no body
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        std::size_t first = requestLine.find(' ');
        std::size_t last = requestLine.rfind(' ');
        // A request line needs at least two blanks, as in "GET /a HTTP/1.1", which splits into
        // GET, /a and HTTP/1.1; anything else ends the connection.
        if (first == std::string::npos || last == first) break;
        request.Method = requestLine.substr(0, first);
        request.Target = requestLine.substr(first + 1, last - first - 1);
        request.Version = requestLine.substr(last + 1);
        // lineEnd starts at the end of the request line, so each pass reads the next header line;
        // a head with no headers skips the loop.
        while (lineEnd != std::string::npos) {
            std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            std::string line = head.substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            std::size_t colon = line.find(':');
            // Lines without a colon are ignored, and blanks after the colon are dropped from the
            // value.
            if (colon == std::string::npos) continue;
            std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
            request.Headers.emplace_back(line.substr(0, colon), valueStart == std::string::npos
                                                                    ? ""
                                                                    : line.substr(valueStart));
        }

        Reply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            auto found = replies_.find(request.Target);
            if (found != replies_.end()) {
                // The reply is copied while the lock is held, so a concurrent Serve call cannot
                // change it during sending.
                reply = found->second;
            } else {
                reply = Status(404, "Not Found");
            }
        }
        open =
            SendReply(peer, reply) && !SameTextIgnoringCase(request.Header("Connection"), "close");
        // A TLS answer that ends with the connection says so; one that breaks off does not.
        if (!open && peer.Tls != nullptr && reply.DropAfter < 0 && reply.StallAfter < 0) {
            peer.Tls->EndCleanly();
        }
    }
}

bool LoopbackHttpServer::SendAll(Peer& peer, const char* data, std::size_t size) {
    // Repeats until every byte is sent, since a send may take only part; a zero result or an error
    // other than EINTR gives false.
    while (size > 0) {
        ssize_t sent = peer.Send(data, size);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool LoopbackHttpServer::SendReply(Peer& peer, const Reply& reply) {
    // A GeneratedSize of zero means the Body string is sent instead.
    std::uint64_t size = reply.GeneratedSize > 0 ? reply.GeneratedSize : reply.Body.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.Status) + " " + reply.Reason + "\r\n";
    if (reply.SendContentLength) {
        head += "Content-Length: " + std::to_string(size) + "\r\n";
    } else {
        // Without a length the end of the body is marked only by closing the connection, which the
        // final return arranges.
        head += "Connection: close\r\n";
    }
    for (const auto& [name, value] : reply.Headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!SendAll(peer, head.data(), head.size())) return false;

    std::uint64_t limit = size;
    if (reply.DropAfter >= 0) limit = std::min<std::uint64_t>(limit, reply.DropAfter);
    // For example, a size of 1000 with DropAfter 300 sends only the first 300 bytes.
    if (reply.StallAfter >= 0) limit = std::min<std::uint64_t>(limit, reply.StallAfter);
    if (reply.GeneratedSize > 0) {
        // One pattern buffer serves every block: a block at offset o starts
        // at o % period inside it.
        std::string pattern(kChunk + kPatternPeriod, '\0');
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<char>(PatternByte(i));
        for (std::uint64_t offset = 0; offset < limit;) {
            std::size_t block =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit - offset));
            if (!SendAll(peer, pattern.data() + offset % kPatternPeriod, block)) return false;
            offset += block;
        }
    } else if (!SendAll(peer, reply.Body.data(), static_cast<std::size_t>(limit))) {
        return false;
    }

    // A stalled reply holds the connection open until release or shutdown and then reports
    // failure, so the connection is closed.
    if (reply.StallAfter >= 0) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || stallsReleased_; });
        return false;
    }
    // A DropAfter at or beyond the body size sends the whole body and is not treated as a
    // break-off.
    if (reply.DropAfter >= 0 && static_cast<std::uint64_t>(reply.DropAfter) < size) return false;
    return reply.SendContentLength;
}

// The socket is bound but never listens, so the kernel refuses connection attempts to its port.
RefusingPort::RefusingPort() { fd_ = LoopbackSocket(&port_); }

RefusingPort::~RefusingPort() { close(fd_); }

std::string RefusingPort::HostAndPort() const { return Loopback(port_); }

BlackHolePort::BlackHolePort() {
    listenFd_ = LoopbackSocket(&port_);
    if (listen(listenFd_, 0) != 0) throw std::runtime_error("listen failed");
    // One connection fills a backlog of 0; the kernel then ignores every
    // further attempt, which waits as if the host did not answer.
    fillerFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (connect(fillerFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("could not fill the backlog");
    }
}

BlackHolePort::~BlackHolePort() {
    close(fillerFd_);
    close(listenFd_);
}

std::string BlackHolePort::HostAndPort() const { return Loopback(port_); }

}  // namespace testsupport
