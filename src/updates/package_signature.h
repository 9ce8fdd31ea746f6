#pragma once

#include <optional>
#include <string>

#include "platform/minisign_verify.h"

namespace updates {

// A package's signature lies beside it as "<package name>.minisig", on the
// server and in "install".
std::string SignatureFileName(const std::string& packageName);

// The update publisher's key and the check every package must pass while one
// is set. The messages are the user's: they say the package is not signed by
// the publisher and why, in words unlike those of a network failure.
class PackageSignatureCheck {
  public:
    // Throws shell::OperationError when the setting is no minisign public key.
    explicit PackageSignatureCheck(const std::string& publicKey);

    // Why the package at path cannot be trusted, in Czech ("podpis chybí"...),
    // or "" when it is signed with the key. No signature text: it is missing.
    std::string Problem(const std::string& packagePath,
                        const std::optional<std::string>& signatureText) const;

  private:
    platform::MinisignPublicKey key_;
};

// The failure of a download whose package was refused, and of a reinstall.
std::string UnsignedDownloadMessage(const std::string& packageName, const std::string& problem);
std::string UnsignedReinstallMessage(const std::string& packageName, const std::string& problem);

}  // namespace updates
