#pragma once

#include <string>

struct evp_pkey_st;
struct x509_st;

namespace testsupport {

// What a TLS server presents: its certificate and its private key, in PEM.
struct TlsCredentials {
    std::string CertificatePem;
    std::string PrivateKeyPem;
};

// A certificate authority made in the test (P-256 keys, SHA-256 signatures,
// valid from an hour ago for a day), which issues server certificates.
class TestCertificateAuthority {
  public:
    explicit TestCertificateAuthority(const std::string& name = "Tarvolin test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // The authority's own certificate: what a client must trust.
    std::string CertificatePem() const;

    // A server certificate for the names of subjectAltName, in OpenSSL's
    // notation ("IP:127.0.0.1", "DNS:localhost"), signed by this authority.
    TlsCredentials IssueServerCertificate(const std::string& subjectAltName) const;

  private:
    evp_pkey_st* key_ = nullptr;
    x509_st* certificate_ = nullptr;
};

}  // namespace testsupport
