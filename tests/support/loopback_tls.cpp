// The HTTPS side of the loopback server: OpenSSL on each accepted connection.
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <stdexcept>

#include "support/loopback_http_server.h"

namespace testsupport {
namespace {

// Builds the single server context from the PEM certificate and private key held in memory, and
// every connection's transport shares it. It throws when OpenSSL cannot make the context, cannot
// parse either PEM, or the context rejects either of them.
std::shared_ptr<SSL_CTX> ServerContext(const TlsCredentials& tls) {
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    BIO* certificateBio =
        BIO_new_mem_buf(tls.CertificatePem.data(), static_cast<int>(tls.CertificatePem.size()));
    BIO* keyBio =
        BIO_new_mem_buf(tls.PrivateKeyPem.data(), static_cast<int>(tls.PrivateKeyPem.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    bool ready = context != nullptr && certificate != nullptr && key != nullptr &&
                 SSL_CTX_use_certificate(context.get(), certificate) == 1 &&
                 SSL_CTX_use_PrivateKey(context.get(), key) == 1;
    // Both paths reach these frees. SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their
    // own references, so after this point only the context keeps the certificate and key alive.
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ready) throw std::runtime_error("TLS credentials for the loopback server not usable");
    return context;
}

// One accepted socket spoken over TLS, with OpenSSL's results mapped onto the Transport contract.
class TlsTransport : public LoopbackHttpServer::Transport {
  public:
    // context_ shares ownership of the SSL_CTX, so the context outlives every SSL made from it
    // even if the server's factory goes first.
    TlsTransport(std::shared_ptr<SSL_CTX> context, int fd)
        : context_(std::move(context)), ssl_(SSL_new(context_.get())) {
        // OpenSSL writes with plain write(): a client gone away must give
        // EPIPE on this connection's thread, not a SIGPIPE that ends the tests.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask only affects the thread that constructs the transport, which is why it is set
        // here and not once for the whole process.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        SSL_set_fd(ssl_, fd);
    }
    ~TlsTransport() override { SSL_free(ssl_); }
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    bool Handshake() override { return SSL_accept(ssl_) == 1; }
    ssize_t Receive(char* buffer, std::size_t size) override {
        // SSL_read takes an int, so larger buffers are clamped to INT_MAX. Any result of zero or
        // below, whether a close or an error, becomes 0 as Receive promises.
        int got = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        return got > 0 ? got : 0;
    }
    ssize_t Send(const char* data, std::size_t size) override {
        int sent = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        return sent > 0 ? sent : 0;
    }
    // SSL_shutdown sends the close_notify alert, so a client reading a body that has no length
    // sees a proper end of stream.
    void EndCleanly() override { SSL_shutdown(ssl_); }

  private:
    std::shared_ptr<SSL_CTX> context_;
    SSL* ssl_;
};

}  // namespace

// The context is built before Start, so unusable credentials throw before anything listens. The
// lambda captures the context by value for every later connection.
LoopbackHttpServer::LoopbackHttpServer(const TlsCredentials& tls) {
    std::shared_ptr<SSL_CTX> context = ServerContext(tls);
    tls_ = [context](int fd) { return std::make_unique<TlsTransport>(context, fd); };
    Start();
}

}  // namespace testsupport
