/*
 * Exercises the update download against two loopback HTTP servers (and HTTPS ones built on test
 * certificates), checking what the recorded desktop shows, which targets each server was asked for
 * and what ends up in the AppDir's install folder. Most cases are rows of a Scenario table: each
 * row gets a fresh fixture, scripts the server replies and settings, calls Run once, and is then
 * checked by one shared loop. Separate tests cover tray mode, a disk that fills, a nested press,
 * TLS trust and the parsers for host settings, environment values and plain file names. The
 * fixture's servers, settings and desktop recorder are shared state that Setup fills before Run
 * and the checks read after it.
 */
#include "updates/update_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/http_client.h"
#include "shell/wizard.h"
#include "support/loopback_http_server.h"
#include "support/minisign_signer.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/write_obstacles.h"
#include "updates/package_signature.h"
#include "updates/update_settings.h"

namespace {

using Server = testsupport::LoopbackHttpServer;
// Bound to names so replies read as Answer(body) and Status(code, reason); calling them without an
// object works only because they are static members.
constexpr auto Answer = &Server::Answer;
constexpr auto Status = &Server::Status;
using testing::HasSubstr;

// The version part matches the small "old build" executable the fixture writes; the version test
// further down shows it changing with the version that is read.
constexpr const char* kUserAgent = "Tarvolin 0.18 ( check update 2.1)";
constexpr const char* kDone =
    "Dokončeno. Aktualizace byla stažena a je připravena k nainstalování.";
constexpr const char* kRefusedName =
    "Aktualizační server nabízí balíček s neplatným názvem souboru.";
constexpr const char* kTrayDone =
    "Aktualizace byla úspěšně stažena a je připravena k nainstalování.   ";

// Deterministic bytes, so the signatures and checksums built from them match on every run; for
// example, i=1000 and seed=7 give (7000 + 1) & 0xFF = 89.
std::string Bytes(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * seed + i / 977) & 0xFF);
    return bytes;
}

// A file in "install" as "name=bytes", with a large body shortened to its
// size and a checksum so a failure stays readable.
std::string Entry(const std::string& name, const std::string& bytes) {
    // Bodies of up to 64 bytes stay literal so short markers like "older package" compare
    // directly; longer ones become their size plus a 64-bit FNV-1a hash.
    if (bytes.size() <= 64) return name + "=" + bytes;
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return name + "=<" + std::to_string(bytes.size()) + " bytes, fnv " + std::to_string(hash) + ">";
}

// 300000 / 1024 = 292.97, which the progress text shows as 292 kB; the secondary body's 70000
// bytes likewise show as 68 kB.
const std::string kPrimaryBody = Bytes(300000, 7);  // 292 kB, truncated
const std::string kSecondaryBody = Bytes(70000, 13);

// A temporary AppDir with a main executable small enough to be an old build
// (version "0.18", nothing started), two loopback update servers and the
// run's surroundings. Public, so the scenario table can arrange and inspect.
class UpdateDownloadTest : public testing::Test {
  public:
    // The download changes the working directory to the AppDir (the table loop checks this), so
    // the directory is saved here and put back in the destructor for the next test.
    UpdateDownloadTest() {
        savedDir_ = platform::GetCurrentDir();
        state.AppDir = app.Dir();
        state.StartDir = app.Path();
        testsupport::WriteFile(app / "Tarvolin.exe", "old build");
        // Both hosts point at the loopback servers, and the short connect and low-speed limits let
        // the time-out scenarios end within about a second.
        settings.PrimaryUpdateHost = primary.HostAndPort();
        settings.SecondaryUpdateHost = secondary.HostAndPort();
        settings.ConnectTimeoutMs = 300;
        settings.LowSpeedTimeSeconds = 1;
    }
    // Restoring the directory keeps one test's run from moving the next test's relative paths.
    ~UpdateDownloadTest() override { platform::SetCurrentDir(savedDir_); }

    // One press of the update action with the fixture's wizard, client and settings.
    void Run() { updates::DownloadUpdates(wizard, client, settings); }

    // "name=bytes" for every entry of install/, sorted; empty when there is no folder.
    std::vector<std::string> InstallFiles() const {
        // Absent and empty folders both give {}, so a scenario that expects nothing under install/
        // passes whether the folder was removed or only emptied.
        if (!platform::DirectoryExists(app / "install")) return {};
        std::vector<std::string> entries;
        for (const auto& entry : testsupport::SnapshotTree(app / "install")) {
            // A snapshot entry is split at its first '=' into name and bytes; an entry with no '='
            // (a directory, shown as "pkg.zip.part/") is kept unchanged.
            std::size_t equals = entry.find('=');
            entries.push_back(equals == std::string::npos
                                  ? entry
                                  : Entry(entry.substr(0, equals), entry.substr(equals + 1)));
        }
        return entries;
    }

    // The "Stahování ..." progress lines alone, in order, so a check can take the last one without
    // the other status lines in the way.
    std::vector<std::string> ProgressTexts() const {
        std::vector<std::string> texts;
        for (const auto& text : ui.StatusTexts) {
            // rfind with start position 0 can only match at the beginning, so this is a prefix
            // test.
            if (text.rfind("Stahování ", 0) == 0) texts.push_back(text);
        }
        return texts;
    }

    // Every request on either server, whichever attempt it belongs to, must be a plain HTTP/1.1
    // GET with the fixed User-Agent and Accept headers.
    void ExpectHeadersOnEveryRequest() const {
        for (const Server* server : {&primary, &secondary}) {
            for (const auto& request : server->Requests()) {
                EXPECT_EQ(request.Method, "GET");
                EXPECT_EQ(request.Version, "HTTP/1.1");
                // The target is streamed so a failure names the request it came from.
                EXPECT_EQ(request.Header("User-Agent"), kUserAgent) << request.Target;
                EXPECT_EQ(request.Header("Accept"), "text/html, */*") << request.Target;
            }
        }
    }

    testsupport::TempDir app;
    shell::WizardState state;
    testsupport::RecordingDesktop ui;
    testsupport::RecordingLauncher launcher;
    // Members are built in declaration order, so state, ui and launcher have to stay declared
    // above the wizard that holds references to them.
    shell::Wizard wizard{state, ui, launcher};
    platform::HttpClient client;
    Server primary;
    Server secondary;
    // Public so scenario lambdas can change the hosts, the key or the CA file before Run.
    updates::UpdateSettings settings;

  private:
    std::string savedDir_;
};

// One scenario of the download: what the servers and AppDir hold, and what
// the user, the servers and the folder "install" must see afterwards.
struct Scenario {
    // Each row names what the loop checks after Run; the empty defaults mean no box, no requests
    // and nothing under install/.
    const char* Name = "";
    std::function<void(UpdateDownloadTest&)> Setup = nullptr;
    // Rows whose last status holds a server URL leave this empty and compare it in Check, since
    // the port is known only at run time.
    std::string Status = "";  // the last status text; "" to leave it to Check
    // kAnyBox still requires exactly one box with the error caption and flags; only the comparison
    // of its text moves to Check.
    std::string Box = "";     // the error box's text; "" for none
    std::vector<std::string> PrimaryTargets = {};
    std::vector<std::string> SecondaryTargets = {};
    std::vector<std::string> Install = {};  // InstallFiles() afterwards
    std::string LastProgress = "";          // the last "Stahování ..." text; "" to skip
    std::function<void(UpdateDownloadTest&)> Check = nullptr;  // more to check
};

// A box whose text the scenario's own check looks at.
constexpr const char* kAnyBox = "<checked apart>";

std::string NoUpdate(const std::string& indexUrl) {
    // Builds the no-update status text, which ends with the index URL in parentheses, scheme and
    // port included.
    return "Dokončeno. Zatím není dostupná žádná novější verze. (" + indexUrl + ")";
}

class DownloadScenarios : public UpdateDownloadTest {
  public:
    // testing::Test declares TestBody pure virtual, so this empty override lets the table loop
    // build a fresh fixture for each row inside one TEST.
    void TestBody() override {}
};

// With the publisher's key set: the package comes with its signature, or not at all.
void AddSignedScenarios(std::vector<Scenario>& scenarios) {
    // Static so the keys stay the same for every row and the captureless lambdas below can use
    // them after this function returns.
    static const testsupport::MinisignSigner publisher;
    static const testsupport::MinisignSigner stranger;
    using Form = testsupport::MinisignSigner::Form;
    // The primary signature uses the signer's default form and the secondary one the legacy form,
    // so acceptance of both forms is covered.
    const std::string kSignature = publisher.Sign(kPrimaryBody);
    const std::string kSecondarySignature = publisher.Sign(kSecondaryBody, Form::Legacy);
    // A server that offers pkg.zip with the given signature answer.
    auto offer = [](Server& server, const std::string& folder, const std::string& body,
                    Server::Reply signature) {
        // In these scenarios an index whose version list after the name holds the running 0.18
        // leads to a download; "pkg.zip#0.17#" or "pkg.zip#0.17#0.19#" ends in the no-update
        // status instead.
        server.Serve(folder + "updater.txt", Answer("pkg.zip#0.17#0.18#\r\n"));
        server.Serve(folder + "pkg.zip", Answer(body));
        server.Serve(folder + "pkg.zip.minisig", std::move(signature));
    };
    // Sets the publisher's key file before the row's own setup, so a row may still replace the key
    // after it, as the first row does.
    auto withKey = [](std::function<void(UpdateDownloadTest&)> more) {
        return [more](UpdateDownloadTest& t) {
            t.settings.UpdatePublicKey = publisher.PublicKeyFile();
            more(t);
        };
    };
    // With a key the signature is asked for before the package, which is why .minisig comes second
    // in both lists.
    const std::vector<std::string> kPrimaryAll = {"/updater.txt", "/pkg.zip.minisig", "/pkg.zip"};
    const std::vector<std::string> kSecondaryAll = {
        "/qlx.public/updater.txt", "/qlx.public/pkg.zip.minisig", "/qlx.public/pkg.zip"};
    auto refused = [](const std::string& problem) {
        // The box text for a refused package is built by the production helper from the package
        // name and the Czech problem text of each refusal.
        return updates::UnsignedDownloadMessage("pkg.zip", problem);
    };
    // The secondary server as the one that serves a well-signed package.
    auto secondarySigned = [=](UpdateDownloadTest& t) {
        offer(t.secondary, "/qlx.public/", kSecondaryBody, Answer(kSecondarySignature));
    };
    // A successful signed download leaves the signature file beside the package under install/.
    const std::vector<std::string> kSecondaryInstalled = {
        Entry("pkg.zip.minisig", kSecondarySignature), Entry("pkg.zip", kSecondaryBody)};
    const std::vector<Scenario> signedScenarios = {
        {.Name = "signed package on the primary: kept with its signature beside it",
         .Setup = withKey([=](UpdateDownloadTest& t) {
             // Replaces the key file set by withKey with the bare key line, covering the other
             // accepted form of the setting.
             t.settings.UpdatePublicKey = publisher.PublicKeyLine();  // the key line alone
             offer(t.primary, "/", kPrimaryBody, Answer(kSignature));
             // The stale file must be replaced by the fresh signature, as the row's Install list
             // shows.
             testsupport::WriteFile(t.app / "install/pkg.zip.minisig", "a stale signature");
         }),
         .Status = kDone,
         .PrimaryTargets = kPrimaryAll,
         .Install = {Entry("pkg.zip.minisig", kSignature), Entry("pkg.zip", kPrimaryBody)},
         .LastProgress = "Stahování \"pkg.zip\" (292/292 kB)"},
        {.Name = "one changed byte on the primary, a legacy signature on the secondary",
         .Setup = withKey([=](UpdateDownloadTest& t) {
             std::string changed = kPrimaryBody;
             // Byte 150000 is flipped, so the primary's package fails its check while its
             // signature stays valid; the row ends with no box because the secondary succeeds.
             changed[150000] ^= 0x01;
             offer(t.primary, "/", changed, Answer(kSignature));
             secondarySigned(t);
         }),
         .Status = kDone,
         .PrimaryTargets = kPrimaryAll,
         .SecondaryTargets = kSecondaryAll,
         .Install = kSecondaryInstalled},
        {.Name = "without a key the signature is neither asked for nor needed",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 // The bad signature would fail if it were read; the target list without .minisig
                 // shows it is never asked for.
                 offer(t.primary, "/", kPrimaryBody, Answer("not a signature"));
                 // Without a key, an existing signature file is neither removed nor overwritten.
                 testsupport::WriteFile(t.app / "install/pkg.zip.minisig", "left alone");
             },
         .Status = kDone,
         .PrimaryTargets = {"/updater.txt", "/pkg.zip"},
         .Install = {"pkg.zip.minisig=left alone", Entry("pkg.zip", kPrimaryBody)}},
        {.Name = "a key setting that is no key fails both attempts before any request",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 // The setting is checked before any network use, so both servers see no requests
                 // and the row's target lists stay empty.
                 t.settings.UpdatePublicKey = "RWQ-not-a-key";
                 offer(t.primary, "/", kPrimaryBody, Answer(kSignature));
             },
         .Status = "Chyba.",
         .Box = "Veřejný klíč pro ověřování aktualizací (TARVOLIN_UPDATE_PUBLIC_KEY) není platný."},
        {.Name = "signature connections that break are network failures, not refusals",
         .Setup = withKey([=](UpdateDownloadTest& t) {
             Server::Reply broken = Answer(kSignature);
             // Cutting the signature after 100 bytes makes the box report the transport error with
             // kSignature.size() - 100 bytes left, not the unsigned-download refusal.
             broken.DropAfter = 100;
             offer(t.primary, "/", kPrimaryBody, broken);
             // The package is never asked for on either server because the signature transfer
             // already failed.
             offer(t.secondary, "/qlx.public/", kPrimaryBody, broken);
         }),
         .Status = "Chyba.",
         .Box = "transfer closed with " + std::to_string(kSignature.size() - 100) +
                " bytes remaining to read",
         .PrimaryTargets = {"/updater.txt", "/pkg.zip.minisig"},
         .SecondaryTargets = {"/qlx.public/updater.txt", "/qlx.public/pkg.zip.minisig"}},
        // The package still comes before the check refuses the signature;
        // a server could as well send a short bad one.
        {.Name = "an endless signature answer is cut short and refused",
         .Setup = withKey([=](UpdateDownloadTest& t) {
             Server::Reply endless;
             // 1 << 30 bytes is 1 GiB, far more than a signature file; the run still ends with the
             // secondary's package, so the answer is cut short rather than read to its end.
             endless.GeneratedSize = 1ull << 30;
             offer(t.primary, "/", kPrimaryBody, endless);
             secondarySigned(t);
         }),
         .Status = kDone,
         .PrimaryTargets = kPrimaryAll,
         .SecondaryTargets = kSecondaryAll,
         .Install = kSecondaryInstalled},
    };
    // The fixed rows are appended first, then one row for each kind of refusal.
    scenarios.insert(scenarios.end(), signedScenarios.begin(), signedScenarios.end());

    // Each way a package can fail its signature, on both servers: refused with
    // our message, the secondary asked, nothing under the package's name.
    struct Refusal {
        const char* Name;
        std::string Body;
        Server::Reply Signature;
        std::string Problem;
    };
    std::string changed = kPrimaryBody;
    // XOR with 0x80 flips the top bit of the last byte of the 300000-byte body.
    changed[299999] ^= 0x80;
    const Refusal refusals[] = {
        {"one changed byte", changed, Answer(kSignature), "podpis nesouhlasí s obsahem balíčku"},
        {"signed by another key", kPrimaryBody, Answer(stranger.Sign(kPrimaryBody)),
         "podpis byl vytvořen jiným klíčem"},
        {"signature missing (404)", kPrimaryBody, Status(404, "Not Found"), "podpis chybí"},
        {"malformed signature file", kPrimaryBody, Answer("untrusted comment: x\nRWQ=\n"),
         "soubor s podpisem je poškozený"},
    };
    for (const Refusal& refusal : refusals) {
        // Only the 404 row has a non-200 status; a missing signature stops the attempt before the
        // package is asked for, so its target lists end at .minisig.
        const bool missing = refusal.Signature.Status != 200;
        scenarios.push_back(
            {.Name = refusal.Name,
             .Setup = withKey([=](UpdateDownloadTest& t) {
                 // The older package under the same name must be gone afterwards, since the
                 // default Install list is empty.
                 testsupport::WriteFile(t.app / "install/pkg.zip", "older package");
                 offer(t.primary, "/", refusal.Body, refusal.Signature);
                 // Both servers send the same failing pair, so both attempts are refused and the
                 // box shows the refusal.
                 offer(t.secondary, "/qlx.public/", refusal.Body, refusal.Signature);
             }),
             .Status = "Chyba.",
             .Box = refused(refusal.Problem),
             .PrimaryTargets = missing
                                   ? std::vector<std::string>{"/updater.txt", "/pkg.zip.minisig"}
                                   : kPrimaryAll,
             .SecondaryTargets = missing ? std::vector<std::string>{"/qlx.public/updater.txt",
                                                                    "/qlx.public/pkg.zip.minisig"}
                                         : kSecondaryAll});
    }
}

std::vector<Scenario> Scenarios() {
    // The table's unsigned helper: index plus package, no signature file.
    auto offer = [](Server& server, const std::string& folder, const std::string& body) {
        server.Serve(folder + "updater.txt", Answer("pkg.zip#0.17#0.18#\r\n"));
        server.Serve(folder + "pkg.zip", Answer(body));
    };
    // A reply whose connection is dropped after the given number of body bytes.
    auto dropping = [](const std::string& body, std::int64_t after) {
        Server::Reply reply = Answer(body);
        reply.DropAfter = after;
        return reply;
    };
    // 292 and 68 are the kB sizes of the two bodies, truncated (300000 / 1024 and 70000 / 1024).
    const std::string kPrimaryProgress = "Stahování \"pkg.zip\" (292/292 kB)";
    const std::string kSecondaryProgress = "Stahování \"pkg.zip\" (68/68 kB)";
    const std::vector<std::string> kPrimaryBoth = {"/updater.txt", "/pkg.zip"};
    const std::vector<std::string> kSecondaryBoth = {"/qlx.public/updater.txt",
                                                     "/qlx.public/pkg.zip"};
    const std::vector<std::string> kPrimaryIndex = {"/updater.txt"};
    const std::vector<std::string> kSecondaryIndex = {"/qlx.public/updater.txt"};
    // Rows run in this order, each on its own fixture and servers; the signed rows are appended at
    // the end.
    std::vector<Scenario> scenarios = {
        {.Name = "offer on the primary server",
         .Setup = [=](UpdateDownloadTest& t) { offer(t.primary, "/", kPrimaryBody); },
         .Status = kDone,
         .PrimaryTargets = kPrimaryBoth,
         .Install = {Entry("pkg.zip", kPrimaryBody)},
         .LastProgress = kPrimaryProgress,
         .Check =
             [](UpdateDownloadTest& t) {
                 // The index transfer reports too, with the name still empty.
                 ASSERT_GE(t.ui.StatusTexts.size(), 2u);
                 // The first status text is the search message set before any transfer starts.
                 EXPECT_EQ(t.ui.StatusTexts[0],
                           "Hledání a stahování aktualizací, prosím čekejte...");
                 // The index transfer reports before a package name is known, so the name is empty
                 // and both sizes are 0.
                 EXPECT_EQ(t.ui.StatusTexts[1], "Stahování \"\" (0/0 kB)");
                 EXPECT_EQ(t.state.DownloadName, "pkg.zip");
                 // DownloadTotal holds the byte count from the package's Content-Length, 300000
                 // here.
                 EXPECT_EQ(t.state.DownloadTotal, 300000);
                 EXPECT_EQ(t.ui.TrayHint, "pkg.zip (292/292 kB)");
                 auto requests = t.primary.Requests();
                 // The index and the package are fetched over one connection, and the wait
                 // confirms it is closed afterwards.
                 EXPECT_EQ(requests[0].Connection, requests[1].Connection)
                     << "one connection per attempt";
                 EXPECT_TRUE(t.primary.WaitForClosed(requests[0].Connection)) << "not disconnected";
             }},
        {.Name = "no offer on the primary server: final, no secondary request",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // Version 0.18 is missing from the primary's list, and that answer is final: the
                 // secondary is never asked even though it lists 0.18.
                 t.primary.Serve("/updater.txt", Answer("pkg.zip#0.17#0.19#"));
                 t.secondary.Serve("/qlx.public/updater.txt", Answer("pkg.zip#0.18#"));
             },
         .PrimaryTargets = kPrimaryIndex,
         .Check =
             [](UpdateDownloadTest& t) {
                 // Compared here because the URL carries the server's run-time port.
                 EXPECT_EQ(t.ui.LastStatus(), NoUpdate(t.primary.Url() + "/updater.txt"));
             }},
        {.Name = "primary refuses the connection, secondary offers from /qlx.public/",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 // Static so the refusing port outlives this lambda and is still refusing during
                 // Run.
                 static testsupport::RefusingPort refusing;
                 t.settings.PrimaryUpdateHost = refusing.HostAndPort();
                 offer(t.secondary, "/qlx.public/", kSecondaryBody);
             },
         .Status = kDone,
         .SecondaryTargets = kSecondaryBoth,
         .Install = {Entry("pkg.zip", kSecondaryBody)},
         .LastProgress = kSecondaryProgress},
        {.Name = "primary drops the connection mid-body, secondary succeeds",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 offer(t.primary, "/", kPrimaryBody);
                 // Replaces the full package reply set by offer with one that is cut at 150000 of
                 // 300000 bytes.
                 t.primary.Serve("/pkg.zip", dropping(kPrimaryBody, 150000));
                 offer(t.secondary, "/qlx.public/", kSecondaryBody);
             },
         .Status = kDone,
         .PrimaryTargets = kPrimaryBoth,
         .SecondaryTargets = kSecondaryBoth,
         .Install = {Entry("pkg.zip", kSecondaryBody)},
         .LastProgress = kSecondaryProgress},
        {.Name = "404 on both servers: the secondary's status line in the box",
         .Setup =
             [](UpdateDownloadTest& t) {
                 t.primary.Serve("/updater.txt", Status(404, "Not Found"));
                 // When both attempts fail the box shows the second failure, which is why the
                 // reason phrases differ.
                 t.secondary.Serve("/qlx.public/updater.txt", Status(404, "Not Found Here"));
             },
         .Status = "Chyba.",
         .Box = "HTTP/1.1 404 Not Found Here",
         .PrimaryTargets = kPrimaryIndex,
         .SecondaryTargets = kSecondaryIndex},
        {.Name = "redirects are failures and are not followed",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // The target of the 302 is served too, and the primary's target list shows it is
                 // never requested.
                 Server::Reply moved = Status(302, "Found");
                 moved.Headers.push_back({"Location", "/new/updater.txt"});
                 t.primary.Serve("/updater.txt", moved);
                 t.primary.Serve("/new/updater.txt", Answer("pkg.zip#0.18#"));
                 Server::Reply movedForGood = Status(301, "Moved Permanently");
                 // An absolute Location that leads back to a working index is still not followed.
                 movedForGood.Headers.push_back({"Location", t.primary.Url() + "/updater.txt"});
                 t.secondary.Serve("/qlx.public/updater.txt", movedForGood);
             },
         .Status = "Chyba.",
         .Box = "HTTP/1.1 301 Moved Permanently",
         .PrimaryTargets = kPrimaryIndex,
         .SecondaryTargets = kSecondaryIndex},
        {.Name = "an empty first entry is refused before any file is touched",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // The unrelated file survives, so the name is refused before install/ is changed.
                 testsupport::WriteFile(t.app / "install/other.zip", "keep");
                 // "#0.18#" gives an empty package name, which is refused on both attempts.
                 t.primary.Serve("/updater.txt", Answer("#0.18#"));
                 t.secondary.Serve("/qlx.public/updater.txt", Answer("#0.18#"));
             },
         .Status = "Chyba.",
         .Box = kRefusedName,
         .PrimaryTargets = kPrimaryIndex,
         .SecondaryTargets = kSecondaryIndex,
         .Install = {"other.zip=keep"}},
        {.Name = "a first entry holding a separator is refused before any file is touched",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // A file outside install/ that a name containing "../" would reach.
                 testsupport::WriteFile(t.app / "evil.zip", "outside");
                 t.primary.Serve("/updater.txt", Answer("../evil.zip#0.18#"));
                 // Served so that a followed path would succeed; the target list shows it is never
                 // asked for.
                 t.primary.Serve("/../evil.zip", Answer("attack"));
                 // A backslash counts as a separator as well.
                 t.secondary.Serve("/qlx.public/updater.txt", Answer("sub\\pkg.zip#0.18#"));
             },
         .Status = "Chyba.",
         .Box = kRefusedName,
         .PrimaryTargets = kPrimaryIndex,
         .SecondaryTargets = kSecondaryIndex,
         .Check =
             [](UpdateDownloadTest& t) {
                 EXPECT_EQ(testsupport::ReadFile(t.app / "evil.zip"), "outside");
             }},
        {.Name = "an older package of the same name is deleted and fetched again",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 // The older file is deleted and replaced by the full new package.
                 testsupport::WriteFile(t.app / "install/pkg.zip", "older package");
                 offer(t.primary, "/", kPrimaryBody);
             },
         .Status = kDone,
         .PrimaryTargets = kPrimaryBoth,
         .Install = {Entry("pkg.zip", kPrimaryBody)},
         .LastProgress = kPrimaryProgress},
        {.Name = "an older package of the same name and two broken transfers: nothing of that name",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 testsupport::WriteFile(t.app / "install/pkg.zip", "older package");
                 offer(t.primary, "/", kPrimaryBody);
                 // Both attempts drop after 1000 bytes, so 300000 - 1000 = 299000 bytes remain,
                 // and no file of the package's name is left.
                 t.primary.Serve("/pkg.zip", dropping(kPrimaryBody, 1000));
                 offer(t.secondary, "/qlx.public/", kPrimaryBody);
                 t.secondary.Serve("/qlx.public/pkg.zip", dropping(kPrimaryBody, 1000));
             },
         .Status = "Chyba.",
         .Box = "transfer closed with 299000 bytes remaining to read",
         .PrimaryTargets = kPrimaryBoth,
         .SecondaryTargets = kSecondaryBoth},
        {.Name = "a package without a content length shows 0 as the total",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 offer(t.primary, "/", kPrimaryBody);
                 Server::Reply noLength = Answer(kPrimaryBody);
                 // Without Content-Length the total stays 0, so the progress shows the received
                 // 292 kB over 0.
                 noLength.SendContentLength = false;
                 t.primary.Serve("/pkg.zip", noLength);
             },
         .Status = kDone,
         .PrimaryTargets = kPrimaryBoth,
         .Install = {Entry("pkg.zip", kPrimaryBody)},
         .LastProgress = "Stahování \"pkg.zip\" (292/0 kB)",
         .Check = [](UpdateDownloadTest& t) { EXPECT_EQ(t.state.DownloadTotal, 0); }},
        {.Name = "stalled servers end in the low-speed time-out",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 offer(t.primary, "/", kPrimaryBody);
                 Server::Reply stalled = Answer(kPrimaryBody);
                 // The primary stops sending after 5000 bytes; with LowSpeedTimeSeconds = 1 the
                 // transfer ends with the low-speed message.
                 stalled.StallAfter = 5000;
                 t.primary.Serve("/pkg.zip", stalled);
                 Server::Reply stalledIndex = Answer("pkg.zip#0.18#");
                 // The secondary's index stalls before its first byte, so its package is never
                 // asked for.
                 stalledIndex.StallAfter = 0;
                 t.secondary.Serve("/qlx.public/updater.txt", stalledIndex);
             },
         .Status = "Chyba.",
         .Box = "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds",
         .PrimaryTargets = kPrimaryBoth,
         .SecondaryTargets = kSecondaryIndex},
        {.Name = "a primary that never completes the connection times out, the secondary serves",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 // Static for the same reason as the refusing port; the 300 ms connect limit ends
                 // this attempt.
                 static testsupport::BlackHolePort blackHole;
                 t.settings.PrimaryUpdateHost = blackHole.HostAndPort();
                 offer(t.secondary, "/qlx.public/", kSecondaryBody);
             },
         .Status = kDone,
         .SecondaryTargets = kSecondaryBoth,
         .Install = {Entry("pkg.zip", kSecondaryBody)},
         .LastProgress = kSecondaryProgress},
        {.Name = "a cookie from the index goes back with the package request",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 offer(t.primary, "/", kPrimaryBody);
                 Server::Reply index = Answer("pkg.zip#0.18#");
                 // A cookie set by the index answer is sent back on the package request in the
                 // same attempt, as Check shows.
                 index.Headers.push_back({"Set-Cookie", "mirror=eu-7; Path=/"});
                 t.primary.Serve("/updater.txt", index);
             },
         .Status = kDone,
         .PrimaryTargets = kPrimaryBoth,
         .Install = {Entry("pkg.zip", kPrimaryBody)},
         .LastProgress = kPrimaryProgress,
         .Check =
             [](UpdateDownloadTest& t) {
                 auto requests = t.primary.Requests();
                 // The index request is the first on a fresh client, so it carries no cookie.
                 EXPECT_FALSE(requests[0].HasHeader("Cookie"));
                 EXPECT_EQ(requests[1].Header("Cookie"), "mirror=eu-7");
             }},
        {.Name = "a package name a URL path cannot hold is percent-encoded",
         .Setup =
             [=](UpdateDownloadTest& t) {
                 // The name has a non-ASCII letter, a space and a percent sign.
                 t.primary.Serve("/updater.txt", Answer("Tarvolín 100%.zip#0.18#"));
                 // Percent-encoding the UTF-8 bytes gives %C3%AD for the accented letter, %20 for
                 // the space and %25 for the percent sign; the file under install/ keeps the raw
                 // name.
                 t.primary.Serve("/Tarvol%C3%ADn%20100%25.zip", Answer(kSecondaryBody));
             },
         .Status = kDone,
         .PrimaryTargets = {"/updater.txt", "/Tarvol%C3%ADn%20100%25.zip"},
         .Install = {Entry("Tarvolín 100%.zip", kSecondaryBody)},
         .LastProgress = "Stahování \"Tarvolín 100%.zip\" (68/68 kB)"},
        {.Name = "the package file cannot be created on either attempt",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // A directory where the download's .part file would go makes creating the file
                 // fail on both attempts.
                 std::filesystem::create_directories(t.app / "install/pkg.zip.part");
                 t.primary.Serve("/updater.txt", Answer("pkg.zip#0.18#"));
                 // The file is opened before the package request, so each server sees only its
                 // index request.
                 t.secondary.Serve("/qlx.public/updater.txt", Answer("pkg.zip#0.18#"));
             },
         .Status = "Chyba.",
         .Box = kAnyBox,
         .PrimaryTargets = kPrimaryIndex,
         .SecondaryTargets = kSecondaryIndex,
         .Install = {"pkg.zip.part/"},
         .Check =
             [](UpdateDownloadTest& t) {
                 ASSERT_EQ(t.ui.Boxes.size(), 1u);
                 // The message names the final package path under the working directory, which is
                 // the AppDir during the run.
                 EXPECT_EQ(t.ui.Boxes[0].Text, "Cannot create file \"" + platform::GetCurrentDir() +
                                                   "/install/pkg.zip\". Is a directory");
             }},
        {.Name = "primary fails, the secondary offers nothing: its index URL in the status",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // The primary's 503 fails its attempt, so the secondary's no-update answer is the
                 // one reported with its own URL.
                 t.primary.Serve("/updater.txt", Status(503, "Service Unavailable"));
                 t.secondary.Serve("/qlx.public/updater.txt", Answer("pkg.zip#0.17#"));
             },
         .PrimaryTargets = kPrimaryIndex,
         .SecondaryTargets = kSecondaryIndex,
         .Check =
             [](UpdateDownloadTest& t) {
                 EXPECT_EQ(t.ui.LastStatus(),
                           NoUpdate(t.secondary.Url() + "/qlx.public/updater.txt"));
             }},
        {.Name = "a failing version query makes no request",
         .Setup =
             [](UpdateDownloadTest& t) {
                 // Without the executable the version cannot be read; the run ends with a box and
                 // neither server is asked.
                 platform::DeleteFile(t.app / "Tarvolin.exe");
                 t.primary.Serve("/updater.txt", Answer("pkg.zip#0.18#"));
             },
         .Status = "Chyba.",
         .Box = "Soubor \"Tarvolin.exe\" nelze nalézt.  "},
    };
    AddSignedScenarios(scenarios);
    return scenarios;
}

TEST(UpdateDownload, Scenarios) {
    for (const Scenario& scenario : Scenarios()) {
        // Labels every failure below with the row's name, since all rows share one TEST.
        SCOPED_TRACE(scenario.Name);
        DownloadScenarios t;
        // Setup runs on a fresh fixture, so rows cannot see each other's servers, files or
        // recorded UI.
        scenario.Setup(t);
        t.Run();

        if (!scenario.Status.empty()) {
            EXPECT_EQ(t.ui.LastStatus(), scenario.Status);
        }
        if (scenario.Box.empty()) {
            // gtest streams the message only when the check fails, so Boxes[0] is read only when
            // at least one box exists.
            EXPECT_TRUE(t.ui.Boxes.empty()) << t.ui.Boxes[0].Text;
        } else if (t.ui.Boxes.size() != 1) {
            // Any count but one is reported without reading box contents.
            ADD_FAILURE() << t.ui.Boxes.size() << " boxes";
        } else {
            if (scenario.Box != kAnyBox) {
                EXPECT_EQ(t.ui.Boxes[0].Text, scenario.Box);
            }
            EXPECT_EQ(t.ui.Boxes[0].Caption, "Chyba (Tarvolín)");
            // Every error box, whatever its text, carries the same caption and OK-plus-error-icon
            // flags.
            EXPECT_EQ(t.ui.Boxes[0].Flags, shell::MB_OK | shell::MB_ICONERROR);
        }
        EXPECT_EQ(t.primary.Targets(), scenario.PrimaryTargets);
        EXPECT_EQ(t.secondary.Targets(), scenario.SecondaryTargets);
        t.ExpectHeadersOnEveryRequest();
        // Compared on every row, so a row without Install demands an empty or absent install/.
        EXPECT_EQ(t.InstallFiles(), scenario.Install);
        if (!scenario.LastProgress.empty()) {
            auto progress = t.ProgressTexts();
            // An empty progress list compares as "" so a missing progress line fails cleanly
            // instead of calling back() on an empty vector.
            EXPECT_EQ(progress.empty() ? "" : progress.back(), scenario.LastProgress);
        }
        // Every run ends the same way: list re-read, cursor back, Busy cleared.
        EXPECT_EQ(t.ui.RereadCalls, 1);
        EXPECT_FALSE(t.ui.Hourglass);
        EXPECT_EQ(t.state.Busy, 0);
        EXPECT_FALSE(t.ui.Closed);
        // AppDir ends in "/", so the slash is added to the current directory before comparing.
        EXPECT_EQ(platform::GetCurrentDir() + "/", t.state.AppDir) << "the run works in AppDir";
        // Runs last, after the shared checks.
        if (scenario.Check) scenario.Check(t);
    }
}

TEST_F(UpdateDownloadTest, TrayModeWithNothingOfferedEndsTheProgramAfterTheWait) {
    // In tray mode with no offer the run waits before asking, then closes the program.
    state.TrayMode = 1;
    primary.Serve("/updater.txt", Answer("pkg.zip#0.17#"));
    std::vector<std::size_t> requestsDuringWait;
    // Records the primary's request count at each sleep, so the check can show that no request
    // comes before the wait ends.
    ui.OnSleep = [&](int) { requestsDuringWait.push_back(primary.Requests().size()); };
    Run();

    EXPECT_EQ(ui.SleptMs, 60000);
    // 600 sleeps totalling 60000 ms, each seeing zero requests, so the index is fetched only after
    // the whole wait.
    EXPECT_EQ(requestsDuringWait, std::vector<std::size_t>(600, 0))
        << "asked before the wait ended";
    EXPECT_EQ(primary.Targets(), std::vector<std::string>{"/updater.txt"});
    EXPECT_TRUE(ui.Boxes.empty());
    // The window is hidden and the tray icon shown before the hourglass; the run ends with "close"
    // instead of showing the window again.
    EXPECT_EQ(ui.Events, (std::vector<std::string>{"hide", "tray-on", "hourglass-on", "reread",
                                                   "hourglass-off", "close"}));
    EXPECT_FALSE(ui.MainWindowVisible);
    ASSERT_GE(ui.TrayHints.size(), 2u);
    // The first two tray hints are the preparing and searching texts, set before any transfer.
    EXPECT_EQ(ui.TrayHints[0], "Příprava na stahování...");
    EXPECT_EQ(ui.TrayHints[1], "Hledání aktualizací");
    EXPECT_EQ(state.Busy, 0);
}

TEST_F(UpdateDownloadTest, TrayModeWithADownloadShowsTheWindowAndTheInformationBox) {
    state.TrayMode = 1;
    primary.Serve("/updater.txt", Answer("pkg.zip#0.18#"));
    primary.Serve("/pkg.zip", Answer(kSecondaryBody));
    int busyDuringBox = -1;
    // Records Busy while the closing box is up; it must still be 1 then and 0 only after the box.
    ui.OnMessageBox = [&](const testsupport::RecordingDesktop::Box&) {
        busyDuringBox = state.Busy;
    };
    Run();

    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, kTrayDone);
    EXPECT_EQ(ui.Boxes[0].Caption, "Informace");
    EXPECT_EQ(ui.Boxes[0].Flags, shell::MB_OK | shell::MB_ICONINFORMATION);
    EXPECT_EQ(busyDuringBox, 1) << "Busy is cleared after the closing box";
    // After a download in tray mode the window comes back and the tray icon goes, and the program
    // stays open.
    EXPECT_EQ(ui.Events, (std::vector<std::string>{"hide", "tray-on", "hourglass-on", "reread",
                                                   "hourglass-off", "show", "tray-off"}));
    EXPECT_FALSE(ui.Closed);
    EXPECT_THAT(ui.TrayHints, testing::Contains("Stahování aktualizace \"pkg.zip\""));
    // The last tray hint is the name with received and total sizes, 68/68 kB for 70000 bytes.
    EXPECT_EQ(ui.TrayHint, "pkg.zip (68/68 kB)");
    EXPECT_EQ(testsupport::ReadFile(app / "install/pkg.zip"), kSecondaryBody);
}

TEST_F(UpdateDownloadTest, TrayModeFailureBringsTheWindowBackBeforeTheBoxThenEnds) {
    state.TrayMode = 1;
    bool windowBackForBox = false;
    ui.OnMessageBox = [&](const testsupport::RecordingDesktop::Box&) {
        // True only if, when the box appears, the window is visible, the tray icon gone and the
        // program not yet closed.
        windowBackForBox = ui.MainWindowVisible && !ui.TrayIconVisible && !ui.Closed;
    };
    // The servers answer 404 to unscripted targets, so both attempts fail and the box shows the
    // last status line.
    Run();  // nothing scripted: 404 on both

    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(windowBackForBox);
    EXPECT_TRUE(ui.Closed) << "nothing downloaded: the program ends";
    EXPECT_EQ(ui.LastStatus(), "Chyba.");
}

TEST_F(UpdateDownloadTest, ADiskThatFillsMidBodyFailsTheAttemptAndLeavesNoPartialFile) {
    // "install" is a 64 KiB disk; the 292 kB package cannot fit on it.
    std::filesystem::create_directories(app / "install");
    // Both servers offer the 292 kB package, so both attempts run out of space.
    for (auto [server, folder] : {std::pair{&primary, "/"}, {&secondary, "/qlx.public/"}}) {
        server->Serve(std::string(folder) + "updater.txt", Answer("pkg.zip#0.18#"));
        server->Serve(std::string(folder) + "pkg.zip", Answer(kPrimaryBody));
    }
    testsupport::ChildOutcome outcome =
        testsupport::RunOnSmallDisk(app / "install", 64 * 1024, [&] {
            Run();
            std::string seen = ui.Boxes.size() == 1 ? ui.Boxes[0].Text : "<no single box>";
            // Any entry left under install/ is appended after a "|", so the expected output
            // holding the box text alone shows that no partial file stays.
            for (const auto& entry : InstallFiles()) seen += "|" + entry;
            return seen;
        });
    // Skipped where the platform cannot give a small disk, with the reason in the output.
    if (outcome.Refused) GTEST_SKIP() << "no small disk here: " << outcome.Output;
    EXPECT_EQ(outcome.Output,
              "Cannot create file \"" + (app / "install/pkg.zip") + "\". No space left on device");
    EXPECT_EQ(primary.Targets(), (std::vector<std::string>{"/updater.txt", "/pkg.zip"}));
    EXPECT_EQ(secondary.Targets(),
              (std::vector<std::string>{"/qlx.public/updater.txt", "/qlx.public/pkg.zip"}));
}

TEST_F(UpdateDownloadTest, VersionWithLineBreaksGoesIntoTheUserAgentAsItsFirstLine) {
    // A build big enough to be asked; the stand-in for it answers at its start.
    std::string exe = app / "Tarvolin.exe";
    // Grows the executable to 2583000 bytes, a size at which the version is read by starting it,
    // which the launcher records.
    ASSERT_EQ(truncate(exe.c_str(), 2583000), 0);
    launcher.OnStart = [&](const testsupport::RecordingLauncher::StartRecord& start) {
        // The started program writes its version into its working directory; only the first line,
        // "2.1", goes into the User-Agent.
        testsupport::WriteFile(start.WorkingDir + "/tarvolin_verze.txt", "2.1\r\nbeta 3\r\n");
    };
    // 2.1 is not in the index's list, so the run ends with the no-update status after one request.
    primary.Serve("/updater.txt", Answer("pkg.zip#2.0#"));
    Run();

    ASSERT_EQ(primary.Requests().size(), 1u);
    EXPECT_EQ(primary.Requests()[0].Header("User-Agent"), "Tarvolin 2.1 ( check update 2.1)");
    EXPECT_THAT(ui.LastStatus(), HasSubstr("Zatím není dostupná žádná novější verze."));
}

TEST_F(UpdateDownloadTest, APressDuringARunIsIgnored) {
    primary.Serve("/updater.txt", Answer("pkg.zip#0.18#"));
    primary.Serve("/pkg.zip", Answer(kPrimaryBody));
    int nested = 0;
    // Re-enters the update action each time the run pumps messages, like a second press during the
    // download.
    ui.OnProcessMessages = [&] {
        ++nested;
        // These nested calls return without making requests or re-reading the list, as the target
        // list and RereadCalls = 1 show.
        updates::DownloadUpdates(wizard, client, settings);
    };
    Run();

    EXPECT_GT(nested, 0);
    EXPECT_EQ(primary.Targets(), (std::vector<std::string>{"/updater.txt", "/pkg.zip"}));
    EXPECT_EQ(ui.RereadCalls, 1);
    EXPECT_EQ(testsupport::ReadFile(app / "install/pkg.zip"), kPrimaryBody);
    // The guard is released: a later press runs again.
    ui.OnProcessMessages = nullptr;
    // With the handler cleared a second press runs in full, so the guard is released when the
    // first run ends.
    Run();
    EXPECT_EQ(ui.RereadCalls, 2);
}

TEST_F(UpdateDownloadTest, AHostSettingThatIsMoreThanAHostFailsTheAttempt) {
    // A path after the host makes the primary's address invalid, so that attempt fails without a
    // request and the secondary is asked.
    settings.PrimaryUpdateHost = primary.HostAndPort() + "/qlx.public";
    primary.Serve("/qlx.public/updater.txt", Answer("pkg.zip#0.18#"));
    secondary.Serve("/qlx.public/updater.txt", Answer("pkg.zip#0.17#"));
    Run();
    EXPECT_TRUE(primary.Requests().empty());
    EXPECT_EQ(secondary.Targets(), std::vector<std::string>{"/qlx.public/updater.txt"});
}

// HTTPS update servers on 127.0.0.1 with certificates made here; the test
// authority is trusted only through the extra CA file.
class HttpsUpdateTest : public UpdateDownloadTest {
  protected:
    HttpsUpdateTest() {
        // Two CA files: the authority that signs the servers' certificates and an unrelated one
        // for the mismatch case.
        testsupport::WriteFile(app / "ca.pem", authority.CertificatePem());
        testsupport::WriteFile(app / "other-ca.pem", otherAuthority.CertificatePem());
    }

    // Both hosts on one HTTPS server that offers pkg.zip.
    void UseServer(Server& server) {
        // The same server answers for both hosts and both folders, so each attempt finds the
        // package whichever host it uses.
        for (const char* folder : {"/", "/qlx.public/"}) {
            server.Serve(std::string(folder) + "updater.txt", Answer("pkg.zip#0.18#"));
            server.Serve(std::string(folder) + "pkg.zip", Answer(kSecondaryBody));
        }
        settings.PrimaryUpdateHost = server.Url();
        // The trailing slash is accepted and dropped, as HostValuesWithAScheme shows.
        settings.SecondaryUpdateHost = server.Url() + "/";
    }

    std::string OnlyBox() const {
        // A placeholder makes a zero-box or many-box result show up in the failure text.
        return ui.Boxes.size() == 1 ? ui.Boxes[0].Text : "<not one box>";
    }

    testsupport::TestCertificateAuthority authority;
    testsupport::TestCertificateAuthority otherAuthority{"Another test CA"};
};

TEST_F(HttpsUpdateTest, TrustedThroughTheCaFileTheDownloadWorksOverTls) {
    Server server(authority.IssueServerCertificate("IP:127.0.0.1"));
    UseServer(server);
    settings.CaFile = app / "ca.pem";
    Run();
    EXPECT_TRUE(ui.Boxes.empty()) << OnlyBox();
    EXPECT_EQ(ui.LastStatus(), kDone);
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/updater.txt", "/pkg.zip"}));
    EXPECT_EQ(testsupport::ReadFile(app / "install/pkg.zip"), kSecondaryBody);
    // The handshake succeeds on the first try, so no failed handshakes are counted.
    EXPECT_EQ(server.FailedHandshakes(), 0);
    ExpectHeadersOnEveryRequest();

    // The no-update status names the URL as asked, scheme and all.
    server.Serve("/updater.txt", Answer("pkg.zip#0.17#"));
    Run();
    // The URL in the status keeps the https scheme it was asked with.
    EXPECT_EQ(ui.LastStatus(), NoUpdate("https://" + server.HostAndPort() + "/updater.txt"));
}

TEST_F(HttpsUpdateTest, RefusedWithoutTheCaFileWithAnotherAuthorityOrForAnotherHostName) {
    struct Case {
        const char* Name;
        std::string SubjectAltName;
        std::string CaFile;
        std::string Box;       // what the box must hold
        // A certificate chain problem fails the handshake on each of the two attempts; a name
        // mismatch is seen only after a completed handshake, and a missing CA file stops before
        // any connection.
        int FailedHandshakes;  // the host name is checked after the handshake
    };
    const Case cases[] = {
        {"system store only", "IP:127.0.0.1", "", "SSL certificate problem", 2},
        {"CA file of another authority", "IP:127.0.0.1", app / "other-ca.pem",
         "SSL certificate problem", 2},
        {"certificate for another host name", "DNS:localhost", app / "ca.pem",
         "certificate subject name", 0},
        {"CA file missing", "IP:127.0.0.1", app / "gone.pem",
         "Cannot open file \"" + (app / "gone.pem") + "\". No such file or directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh server per case, so request, connection and handshake counts start at zero.
        Server server(authority.IssueServerCertificate(c.SubjectAltName));
        UseServer(server);
        settings.CaFile = c.CaFile;
        // The fixture is shared by all cases, so earlier boxes are cleared before each Run.
        ui.Boxes.clear();
        Run();
        EXPECT_THAT(OnlyBox(), HasSubstr(c.Box));
        EXPECT_EQ(ui.LastStatus(), "Chyba.");
        // Every case fails before any HTTP request reaches the server.
        EXPECT_TRUE(server.Requests().empty()) << "a request went through";
        EXPECT_TRUE(InstallFiles().empty());
        // The server may still be ending the refused connections; one per attempt.
        const int connections = c.Box.rfind("Cannot", 0) == 0 ? 0 : 2;
        // Waits for the server to finish closing each refused connection before the counts are
        // compared.
        for (int n = 1; n <= connections; ++n) EXPECT_TRUE(server.WaitForClosed(n)) << n;
        EXPECT_EQ(server.ConnectionsAccepted(), connections);
        EXPECT_EQ(server.FailedHandshakes(), c.FailedHandshakes);
    }
}

TEST_F(HttpsUpdateTest, ASignedPackageOverHttps) {
    // The certificate holds both an IP and a DNS name so it matches the address the client uses.
    Server server(authority.IssueServerCertificate("IP:127.0.0.1, DNS:localhost"));
    UseServer(server);
    testsupport::MinisignSigner publisher;
    // Only the primary's folder gets the signature, which is enough because the primary attempt
    // succeeds.
    server.Serve("/pkg.zip.minisig", Answer(publisher.Sign(kSecondaryBody)));
    settings.CaFile = app / "ca.pem";
    settings.UpdatePublicKey = publisher.PublicKeyFile();
    Run();
    EXPECT_TRUE(ui.Boxes.empty()) << OnlyBox();
    EXPECT_EQ(server.Targets(),
              (std::vector<std::string>{"/updater.txt", "/pkg.zip.minisig", "/pkg.zip"}));
    EXPECT_EQ(testsupport::ReadFile(app / "install/pkg.zip"), kSecondaryBody);
    // The signature kept beside the package equals a fresh signature of the same body.
    EXPECT_EQ(testsupport::ReadFile(app / "install/pkg.zip.minisig"),
              publisher.Sign(kSecondaryBody));
}

TEST(UpdateSettings, HostValuesWithAScheme) {
    // Values with a scheme: the scheme is lowercased and one trailing slash is dropped; a path, a
    // double slash, user info, a query, a nested scheme, an empty host or a scheme other than http
    // or https is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"https://updates.example.com", "https://updates.example.com"},
        {"https://updates.example.com/", "https://updates.example.com"},
        {"HTTPS://updates.example.com:8443", "https://updates.example.com:8443"},
        {"http://host:8080", "http://host:8080"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"https://[::1]:8443", "https://[::1]:8443"},
        {"ftp://updates.example.com", ""},
        {"file:///etc/passwd", ""},
        {"https://", ""},
        {"https:///", ""},
        {"https://host/path", ""},
        {"https://host//", ""},
        {"https://user@host", ""},
        {"https://host?x=1", ""},
        {"https://https://host", ""},
        {"://host", ""},
    };
    for (const auto& [value, url] : cases) {
        if (!url.empty()) {
            EXPECT_EQ(updates::ServerBaseUrl(value), url) << value;
        } else {
            // Refused values throw OperationError rather than returning an empty URL.
            EXPECT_THROW(updates::ServerBaseUrl(value), shell::OperationError) << value;
        }
    }
}

TEST(UpdateSettings, KeyAndCaFileFromTheEnvironment) {
    // Both variables are cleared first so settings from the outer environment cannot change the
    // built-in result.
    unsetenv("TARVOLIN_UPDATE_PUBLIC_KEY");
    unsetenv("TARVOLIN_UPDATE_CA_FILE");
    updates::UpdateSettings builtIn = updates::UpdateSettingsFromEnvironment();
    EXPECT_EQ(builtIn.UpdatePublicKey, "") << "this build has no key built in";
    EXPECT_EQ(builtIn.CaFile, "");

    setenv("TARVOLIN_UPDATE_PUBLIC_KEY", "RWQkey", 1);
    setenv("TARVOLIN_UPDATE_CA_FILE", "/etc/company-ca.pem", 1);
    updates::UpdateSettings set = updates::UpdateSettingsFromEnvironment();
    // Unset right after reading, so the variables do not reach later tests even if a check below
    // fails.
    unsetenv("TARVOLIN_UPDATE_PUBLIC_KEY");
    unsetenv("TARVOLIN_UPDATE_CA_FILE");
    EXPECT_EQ(set.UpdatePublicKey, "RWQkey");
    EXPECT_EQ(set.CaFile, "/etc/company-ca.pem");
}

TEST(UpdateSettings, HostValues) {
    // Bare host values, optionally with a port; anything holding a path, user info, spaces, a
    // query, a fragment, a backslash or a bad port is refused.
    const std::pair<std::string, bool> cases[] = {
        {"update1.tarvolin.example", true},
        {"update1.tarvolin.example:8080", true},
        {"127.0.0.1:80", true},
        {"[::1]:8080", true},
        {"", false},
        {"host/path", false},
        {"user@host", false},
        {"host:99999", false},
        {"host:port", false},
        {"two words", false},
        {"host?x=1", false},
        {"host#x", false},
        {"host\\x", false},
    };
    for (const auto& [value, valid] : cases) {
        if (valid) {
            // A bare host gets the http scheme.
            EXPECT_EQ(updates::ServerBaseUrl(value), "http://" + value);
        } else {
            EXPECT_THROW(updates::ServerBaseUrl(value), shell::OperationError) << value;
        }
    }
}

TEST(UpdateSettings, EnvironmentOverridesTheBuiltInHosts) {
    unsetenv("TARVOLIN_PRIMARY_UPDATE_HOST");
    // An empty variable counts as unset and keeps the built-in host.
    setenv("TARVOLIN_SECONDARY_UPDATE_HOST", "", 1);
    updates::UpdateSettings builtIn = updates::UpdateSettingsFromEnvironment();
    EXPECT_FALSE(builtIn.PrimaryUpdateHost.empty());
    EXPECT_FALSE(builtIn.SecondaryUpdateHost.empty()) << "an empty variable keeps the default";
    // Without overrides the connect time-out is 30000 ms and the low-speed limit 60 s; the fixture
    // shortens both.
    EXPECT_EQ(builtIn.ConnectTimeoutMs, 30000);
    EXPECT_EQ(builtIn.LowSpeedTimeSeconds, 60);

    setenv("TARVOLIN_PRIMARY_UPDATE_HOST", "mirror.example.org:8080", 1);
    setenv("TARVOLIN_SECONDARY_UPDATE_HOST", "10.1.2.3", 1);
    updates::UpdateSettings set = updates::UpdateSettingsFromEnvironment();
    unsetenv("TARVOLIN_PRIMARY_UPDATE_HOST");
    unsetenv("TARVOLIN_SECONDARY_UPDATE_HOST");
    // Set variables replace both hosts as given, with no change to the text.
    EXPECT_EQ(set.PrimaryUpdateHost, "mirror.example.org:8080");
    EXPECT_EQ(set.SecondaryUpdateHost, "10.1.2.3");
}

TEST(IsPlainFileName, Table) {
    // Dot-only names are refused only as "." and ".."; "..." passes. Separators, a drive-style
    // colon and control bytes below 0x20 are refused, while 0x7f passes.
    const std::pair<std::string, bool> cases[] = {
        {"pkg.zip", true},
        {"Tarvolín 2.1.zip", true},
        {"...", true},
        {"a.b.c", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../pkg.zip", false},
        {"sub/pkg.zip", false},
        {"sub\\pkg.zip", false},
        {"c:pkg.zip", false},
        {"pkg\r\n.zip", false},
        {"\tpkg.zip", false},
        {std::string("a\0b", 3), false},
        {"pkg\x1f.zip", false},
        {"pkg\x7f.zip", true},
    };
    for (const auto& [name, plain] : cases) {
        // The name is streamed so a failure shows which row it was.
        EXPECT_EQ(updates::IsPlainFileName(name), plain) << name;
    }
}

}  // namespace
