/*
 * Builds throwaway P-256 certificates with OpenSSL for TLS tests. The constructor makes a
 * self-signed authority, which can then sign server certificates for given subject alternative
 * names. NewCertificate fills in the common fields, adds the extensions passed as (NID, config
 * text) pairs and signs with the issuer's key. Pem turns any OpenSSL PEM writer into a string
 * through a memory BIO. The authority owns its key and certificate until it is destroyed; each
 * issued certificate and key live only until their PEM text is made.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

// Turns any failed OpenSSL step into an exception, so a test stops at the step that failed rather
// than carrying on with a half-made certificate.
void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate for the test: ") + what);
}

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Require(key != nullptr, "EVP_EC_gen");
    return key;
}

// A certificate for key, named commonName, signed by issuer (itself when null).
X509* NewCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer,
                     EVP_PKEY* issuerKey,
                     const std::vector<std::pair<int, std::string>>& extensions) {
    // Shared by all certificates in the process and pre-incremented, so the first gets serial 1001
    // and the next 1002, and no two get the same serial.
    static std::atomic<long> serial{1000};
    X509* certificate = X509_new();
    Require(certificate != nullptr, "X509_new");
    // The version field is 0-based, so 2 means X.509 v3, the version that carries extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    // notBefore is one hour before now and notAfter 24 hours after now, so the window spans 25
    // hours around the moment of creation.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    // The public key must be set before the extension loop, because the "hash" subject key
    // identifier is computed from it.
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // For a self-signed certificate the issuer is a copy of its own subject. The CN is added
    // first, so the copy carries it.
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context's issuer is where "keyid:always" reads the authority key identifier from. With
    // "always", OpenSSL fails when the issuer has none, so the authority must carry its own
    // subject key identifier.
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr,
                   nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        Require(extension != nullptr, "X509V3_EXT_conf_nid");
        // X509_add_ext stores its own copy, so the local extension is freed on each round.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    Require(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "X509_sign");
    return certificate;
}

template <typename Write>
std::string Pem(Write write) {
    BIO* bio = BIO_new(BIO_s_mem());
    // Each PEM writer returns 1 on success. The text is copied out of the BIO's memory before the
    // BIO is freed.
    Require(bio != nullptr && write(bio) == 1, "PEM");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string CertificateText(X509* certificate) {
    return Pem([certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& name) : key_(NewKey()) {
    // Self-signed: the new key is both the subject key and the signing key.
    certificate_ = NewCertificate(name, key_, nullptr, key_,
                                  {{NID_basic_constraints, "critical,CA:TRUE"},
                                   {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                   {NID_subject_key_identifier, "hash"}});
}

TestCertificateAuthority::~TestCertificateAuthority() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

std::string TestCertificateAuthority::CertificatePem() const {
    return CertificateText(certificate_);
}

TlsCredentials TestCertificateAuthority::IssueServerCertificate(
    const std::string& subjectAltName) const {
    EVP_PKEY* key = NewKey();
    // Signed with the authority's key. The authority's certificate supplies the issuer name and
    // key identifier.
    X509* certificate = NewCertificate("Tarvolin test server", key, certificate_, key_,
                                       {{NID_basic_constraints, "critical,CA:FALSE"},
                                        {NID_key_usage, "critical,digitalSignature"},
                                        {NID_ext_key_usage, "serverAuth"},
                                        {NID_subject_key_identifier, "hash"},
                                        {NID_authority_key_identifier, "keyid:always"},
                                        {NID_subject_alt_name, subjectAltName}});
    TlsCredentials credentials{CertificateText(certificate), Pem([key](BIO* bio) {
                                   return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0,
                                                                   nullptr, nullptr);
                               })};
    // Only the PEM text leaves this method; the OpenSSL objects are freed here.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return credentials;
}

}  // namespace testsupport
