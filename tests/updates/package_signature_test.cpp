/*
 * Tests minisign key parsing and file verification, plus the update layer's check built on them. A
 * test signer makes keys, signs in the hashed (ED) or legacy (Ed) form, and can borrow another
 * signer's key id. Tampered signatures come from WithLine, which swaps a whole line, and
 * ChangeBytesOfLine, which decodes a base64 line, edits its bytes and re-encodes it. The table
 * test runs every case in both forms and checks the one MinisignResult each must give. A last test
 * checks both directions against the minisign command-line tool when it is installed.
 */
#include "updates/package_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/minisign_verify.h"
#include "shell/desktop.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"

namespace {

using platform::MinisignResult;
using testsupport::MinisignSigner;
using Form = MinisignSigner::Form;

std::string PackageBytes() {
    std::string bytes(200000, '\0');
    // 200000 bytes where byte i is the low 8 bits of floor(31i/8). The package is large enough
    // that a single changed byte deep inside it, such as byte 123456 below, must still be caught.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31) >> 3);
    return bytes;
}

// The signature text with line n (0-based) replaced.
std::string WithLine(const std::string& signature, std::size_t n, const std::string& line) {
    // Splits at each '\n' and keeps nothing after the last '\n', so the input must end with a line
    // break. lines.at(n) throws when line n does not exist. Every line is written back followed by
    // '\n'.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = signature.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(signature.substr(start, end - start));
    }
    lines.at(n) = line;
    std::string text;
    for (const auto& each : lines) text += each + "\n";
    return text;
}

// The signature text with the bytes of base64 line n changed by change.
std::string ChangeBytesOfLine(const std::string& signature, std::size_t n,
                              const std::function<void(std::string&)>& change) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = signature.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(signature.substr(start, end - start));
    }
    // 128 bytes holds any decoded line. A signature line decodes to 74 bytes: 2 algorithm bytes,
    // an 8-byte key id (bytes 2 to 9) and a 64-byte signature (bytes 10 to 73).
    std::string decoded(128, '\0');
    std::size_t size = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                                lines.at(n).data(), lines.at(n).size(), nullptr, &size, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    decoded.resize(size);
    change(decoded);
    return WithLine(signature, n, testsupport::Base64(decoded));
}

std::string FlipByteOfLine(const std::string& signature, std::size_t n, std::size_t byte,
                           char mask = 0x01) {
    // The default mask 0x01 flips the lowest bit. Mask 0x20 flips the case of an ASCII letter,
    // which the form-letter case uses.
    return ChangeBytesOfLine(signature, n, [&](std::string& bytes) { bytes.at(byte) ^= mask; });
}

TEST(MinisignPublicKey, ParsesTheKeyLineOrTheWholeFileAndNothingElse) {
    MinisignSigner signer;
    const std::string line = signer.PublicKeyLine();
    // Surrounding spaces and CR LF are accepted. A comment line not starting "untrusted comment:",
    // a space inside the key, extra text after the key, or a key line with 3 bytes too few or too
    // many is refused.
    const std::pair<std::string, bool> cases[] = {
        {line, true},
        {signer.PublicKeyFile(), true},
        {"  " + line + "\r\n", true},
        {"untrusted comment: minisign public key 1\r\n" + line + "\r\n", true},
        {"", false},
        {"untrusted comment: minisign public key 1\n", false},
        {line.substr(0, line.size() - 4), false},  // 3 bytes short
        {line + "AAAA", false},                    // 3 bytes too many
        {line.substr(0, 10) + " " + line.substr(10), false},
        {"comment\n" + line, false},
        {signer.PublicKeyFile() + "more\n", false},
        // "Ed" is the only algorithm of a key: "ED" in its place is refused.
        {"RUQ" + line.substr(3), false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(platform::ParseMinisignPublicKey(text).has_value(), valid) << text;
    }
    auto key = platform::ParseMinisignPublicKey(signer.PublicKeyFile());
    ASSERT_TRUE(key.has_value());
    // Putting the parsed parts back together gives the input line, so the parser keeps the key id
    // and key bytes in their order.
    EXPECT_EQ(testsupport::Base64("Ed" + std::string(key->KeyId.begin(), key->KeyId.end()) +
                                  std::string(key->Key.begin(), key->Key.end())),
              line);
}

// Every way a signature file can fail, in both forms, against one package.
TEST(MinisignVerify, Table) {
    testsupport::TempDir dir;
    const std::string package = dir / "pkg.zip";
    const std::string bytes = PackageBytes();
    testsupport::WriteFile(package, bytes);
    MinisignSigner publisher;
    MinisignSigner stranger;
    MinisignSigner forger;
    // forger keeps its own secret key but signs under the publisher's key id.
    forger.ClaimKeyIdOf(publisher);
    const auto key = *platform::ParseMinisignPublicKey(publisher.PublicKeyLine());

    struct Case {
        const char* Name;
        std::function<std::string(Form)> Signature;
        MinisignResult Expected;
    };
    auto signed_ = [&](Form form) { return publisher.Sign(bytes, form); };
    std::string flipped = bytes;
    // Flips bit 0x40 of byte 123456, so the signed copy differs from the package on disk in
    // exactly one byte.
    flipped[123456] ^= 0x40;
    // The expected results show the order of checks. Malformed text is refused first. A key id
    // that is not the publisher's gives OtherKey. A bad file signature gives FileMismatch, even
    // though the global signature would fail too. Only a good file signature with a bad global
    // signature gives CommentMismatch. The forger's case is FileMismatch because the key id only
    // selects the key.
    const std::vector<Case> cases = {
        {"signed by the publisher", signed_, MinisignResult::Valid},
        {"line ends CR LF",
         [&](Form form) {
             std::string text = signed_(form), crlf;
             // Every '\n' becomes "\r\n", so CR LF line ends must be accepted.
             for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         },
         MinisignResult::Valid},
        {"no line break after the last line",
         [&](Form form) {
             std::string text = signed_(form);
             // Drops the final '\n'.
             text.pop_back();
             return text;
         },
         MinisignResult::Valid},
        {"an empty trusted comment", [&](Form form) { return publisher.Sign(bytes, form, ""); },
         MinisignResult::Valid},
        {"one byte of the package changed",
         [&](Form form) { return publisher.Sign(flipped, form); }, MinisignResult::FileMismatch},
        {"signed by another key", [&](Form form) { return stranger.Sign(bytes, form); },
         MinisignResult::OtherKey},
        {"another key under the publisher's key id",
         [&](Form form) { return forger.Sign(bytes, form); }, MinisignResult::FileMismatch},
        {"trusted comment changed",
         [&](Form form) {
             return WithLine(signed_(form), 2, "trusted comment: timestamp:1765843200\tfile:x.zip");
         },
         MinisignResult::CommentMismatch},
        {"global signature changed",
         [&](Form form) { return FlipByteOfLine(signed_(form), 3, 10); },
         MinisignResult::CommentMismatch},
        {"signature byte changed", [&](Form form) { return FlipByteOfLine(signed_(form), 1, 40); },
         MinisignResult::FileMismatch},
        {"key id byte changed", [&](Form form) { return FlipByteOfLine(signed_(form), 1, 3); },
         MinisignResult::OtherKey},
        // The form is part of what was signed: "ED" read as "Ed" does not verify.
        {"form letter changed",
         [&](Form form) { return FlipByteOfLine(signed_(form), 1, 1, 0x20); },
         MinisignResult::FileMismatch},
        {"unknown algorithm",
         [&](Form form) {
             std::string text = FlipByteOfLine(signed_(form), 1, 0);  // "D" for "E"
             return text;
         },
         MinisignResult::Malformed},
        {"empty", [](Form) { return std::string(); }, MinisignResult::Malformed},
        {"only three lines",
         [&](Form form) {
             std::string text = signed_(form);
             // rfind from size-2 skips the final '\n' and finds the one before the last line.
             // Keeping text up to it drops the global signature line.
             return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
         },
         MinisignResult::Malformed},
        {"no untrusted comment line",
         [&](Form form) { return WithLine(signed_(form), 0, "comment: x"); },
         MinisignResult::Malformed},
        {"no trusted comment prefix",
         [&](Form form) { return WithLine(signed_(form), 2, "timestamp:1765843200"); },
         MinisignResult::Malformed},
        {"signature line not base64",
         [&](Form form) { return WithLine(signed_(form), 1, "not*base64"); },
         MinisignResult::Malformed},
        {"signature line one byte short",
         [&](Form form) {
             // The decoded signature line becomes 73 bytes instead of 74.
             return ChangeBytesOfLine(signed_(form), 1,
                                      [](std::string& bytes) { bytes.pop_back(); });
         },
         MinisignResult::Malformed},
        {"global signature missing", [&](Form form) { return WithLine(signed_(form), 3, ""); },
         MinisignResult::Malformed},
        {"larger than any signature file",
         [&](Form form) {
             // The padding alone is kMinisignMaxSignatureSize characters, so the whole text is
             // over the limit.
             return WithLine(
                 signed_(form), 0,
                 "untrusted comment: " + std::string(platform::kMinisignMaxSignatureSize, 'x'));
         },
         MinisignResult::Malformed},
    };
    // Each case runs in both forms, and SCOPED_TRACE names the case and form in any failure.
    for (Form form : {Form::Hashed, Form::Legacy}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (form == Form::Hashed ? " (ED)" : " (Ed)"));
            EXPECT_EQ(platform::VerifyMinisignFile(key, c.Signature(form), package), c.Expected);
        }
    }
}

TEST(MinisignVerify, EmptyPackageAndUnreadablePackage) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "empty.zip", "");
    MinisignSigner publisher;
    const auto key = *platform::ParseMinisignPublicKey(publisher.PublicKeyLine());
    for (Form form : {Form::Hashed, Form::Legacy}) {
        // An empty file verifies against a signature over no bytes, while a signature over "x" is
        // a mismatch.
        EXPECT_EQ(platform::VerifyMinisignFile(key, publisher.Sign("", form), dir / "empty.zip"),
                  MinisignResult::Valid);
        EXPECT_EQ(platform::VerifyMinisignFile(key, publisher.Sign("x", form), dir / "empty.zip"),
                  MinisignResult::FileMismatch);
        // A missing package is not a verification result: it throws FileError with the open
        // failure's text.
        try {
            platform::VerifyMinisignFile(key, publisher.Sign("", form), dir / "gone.zip");
            ADD_FAILURE() << "no failure for a missing package";
        } catch (const platform::FileError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "Cannot open file \"" + (dir / "gone.zip") + "\". No such file or directory");
        }
    }
}

TEST(PackageSignatureCheck, ReasonsAndMessages) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "pkg.zip", "package");
    MinisignSigner publisher;
    MinisignSigner stranger;
    // Built from the publisher's whole key file, comment line included.
    updates::PackageSignatureCheck check(publisher.PublicKeyFile());
    // An empty text means no problem. Every other outcome maps to its own message: missing
    // signature, damaged signature file, other key, content mismatch and changed trusted comment.
    EXPECT_EQ(check.Problem(dir / "pkg.zip", publisher.Sign("package")), "");
    EXPECT_EQ(check.Problem(dir / "pkg.zip", std::nullopt), "podpis chybí");
    EXPECT_EQ(check.Problem(dir / "pkg.zip", "garbage"), "soubor s podpisem je poškozený");
    EXPECT_EQ(check.Problem(dir / "pkg.zip", stranger.Sign("package")),
              "podpis byl vytvořen jiným klíčem");
    // "packagE" differs from the file's content only in its last letter.
    EXPECT_EQ(check.Problem(dir / "pkg.zip", publisher.Sign("packagE")),
              "podpis nesouhlasí s obsahem balíčku");
    EXPECT_EQ(check.Problem(dir / "pkg.zip",
                            WithLine(publisher.Sign("package"), 2, "trusted comment: other")),
              "důvěryhodný komentář podpisu byl pozměněn");

    EXPECT_EQ(updates::UnsignedDownloadMessage("pkg.zip", "podpis chybí"),
              "Balíček \"pkg.zip\" není podepsán vydavatelem aktualizací (podpis chybí), proto "
              "nebyl uložen.");
    // The signature name is the package name plus ".minisig", the same name the minisign tool
    // writes next to a signed file.
    EXPECT_EQ(updates::SignatureFileName("pkg.zip"), "pkg.zip.minisig");
    try {
        // A key text that does not parse makes the constructor throw OperationError.
        updates::PackageSignatureCheck broken("RWQ-not-a-key");
        ADD_FAILURE() << "a broken key was taken";
    } catch (const shell::OperationError& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Veřejný klíč pro ověřování aktualizací (TARVOLIN_UPDATE_PUBLIC_KEY) není "
                  "platný.");
    }
}

// The publisher signs with the real tool: its files and ours must be the same
// format both ways. Skipped where the tool is not installed.
TEST(MinisignVerify, AgreesWithTheMinisignTool) {
    // std::system returns non-zero when the tool cannot be run.
    if (std::system("minisign -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "minisign is not installed (tools/install-deps installs it)";
    }
    testsupport::TempDir dir;
    const std::string bytes = PackageBytes();
    testsupport::WriteFile(dir / "pkg.zip", bytes);
    auto run = [](const std::string& command) {
        // With stdin from /dev/null, a prompt reads end of file instead of waiting. A tool ended
        // by a signal gives -1.
        int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // -W makes a key pair without a password, so later signing needs no input.
    ASSERT_EQ(run("minisign -G -W -p '" + (dir / "tool.pub") + "' -s '" + (dir / "tool.key") + "'"),
              0);
    const auto toolKey = platform::ParseMinisignPublicKey(testsupport::ReadFile(dir / "tool.pub"));
    ASSERT_TRUE(toolKey.has_value());

    // -l asks the tool for a legacy signature, matching Form::Legacy. Without it the tool makes
    // the hashed form.
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "hashed");
        // The tool signs, we verify (and see a changed byte).
        ASSERT_EQ(run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
                      (dir / "tool.key") + "' -m '" + (dir / "pkg.zip") + "'"),
                  0);
        // The tool writes its signature next to the message as pkg.zip.minisig, and each pass
        // overwrites it.
        const std::string toolSignature = testsupport::ReadFile(dir / "pkg.zip.minisig");
        EXPECT_EQ(platform::VerifyMinisignFile(*toolKey, toolSignature, dir / "pkg.zip"),
                  MinisignResult::Valid);
        // changed.zip lacks the package's first byte, so the tool's signature must not verify for
        // it.
        testsupport::WriteFile(dir / "changed.zip", bytes.substr(1));
        EXPECT_EQ(platform::VerifyMinisignFile(*toolKey, toolSignature, dir / "changed.zip"),
                  MinisignResult::FileMismatch);

        // We sign, the tool verifies.
        MinisignSigner ours;
        testsupport::WriteFile(dir / "ours.pub", ours.PublicKeyFile());
        testsupport::WriteFile(dir / "ours.minisig",
                               ours.Sign(bytes, legacy ? Form::Legacy : Form::Hashed));
        // Exit status 0 means the tool accepted our signature. For the changed file the status
        // must not be 0.
        EXPECT_EQ(run("minisign -V -p '" + (dir / "ours.pub") + "' -x '" + (dir / "ours.minisig") +
                      "' -m '" + (dir / "pkg.zip") + "'"),
                  0);
        EXPECT_NE(run("minisign -V -p '" + (dir / "ours.pub") + "' -x '" + (dir / "ours.minisig") +
                      "' -m '" + (dir / "changed.zip") + "'"),
                  0);
    }
}

}  // namespace
