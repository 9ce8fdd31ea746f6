/*
 * Holds the publisher's parsed minisign key and turns each verification result into a short reason
 * the user can read. The constructor parses the key once and throws when the setting is not a key.
 * Problem returns "" only for a valid signature. The two message builders wrap its reason, one for
 * a refused download and one for a refused reinstall. SignatureFileName gives the name that both
 * the server and the install folder use.
 */
#include "updates/package_signature.h"

#include "shell/desktop.h"

namespace updates {

std::string SignatureFileName(const std::string& packageName) { return packageName + ".minisig"; }

PackageSignatureCheck::PackageSignatureCheck(const std::string& publicKey) {
    std::optional<platform::MinisignPublicKey> key = platform::ParseMinisignPublicKey(publicKey);
    if (!key) {
        throw shell::OperationError(
            "Veřejný klíč pro ověřování aktualizací (TARVOLIN_UPDATE_PUBLIC_KEY) není platný.");
    }
    key_ = *key;
}

std::string PackageSignatureCheck::Problem(const std::string& packagePath,
                                           const std::optional<std::string>& signatureText) const {
    // A missing signature is reported at once, and the package file is not read.
    if (!signatureText) return "podpis chybí";
    switch (platform::VerifyMinisignFile(key_, *signatureText, packagePath)) {
        case platform::MinisignResult::Valid:
            return "";
        case platform::MinisignResult::Malformed:
            return "soubor s podpisem je poškozený";
        case platform::MinisignResult::OtherKey:
            return "podpis byl vytvořen jiným klíčem";
        case platform::MinisignResult::FileMismatch:
            return "podpis nesouhlasí s obsahem balíčku";
        case platform::MinisignResult::CommentMismatch:
            return "důvěryhodný komentář podpisu byl pozměněn";
    }
    // A result outside the cases above ends here and is reported the same way as a damaged
    // signature file.
    return "soubor s podpisem je poškozený";
}

std::string UnsignedDownloadMessage(const std::string& packageName, const std::string& problem) {
    return "Balíček \"" + packageName + "\" není podepsán vydavatelem aktualizací (" + problem +
           "), proto nebyl uložen.";
}

std::string UnsignedReinstallMessage(const std::string& packageName, const std::string& problem) {
    return "Reinstalační balíček \"" + packageName + "\" není podepsán vydavatelem aktualizací (" +
           problem + "), proto nebyl nainstalován.";
}

}  // namespace updates
