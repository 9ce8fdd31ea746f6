/*
 * Unit tests for the reinstall package rules: how an entry's extension and copy-list key are
 * derived, how a value is read after a key in copy-list text, how version texts are compared under
 * a locale decimal separator, and how stored entry names are reduced so extraction stays inside
 * the target folder. Most tests are tables of cases checked one by one. The extraction test builds
 * a real zip in a sandbox, extracts it the way the reinstall does, and compares a snapshot of the
 * whole sandbox. A seeded random test checks the reduction's invariants over many generated names.
 */
#include "reinstall/package_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/zip_reader.h"
#include "shell/desktop.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace {

using reinstall::CopyListKey;
using reinstall::EntryExtension;
using reinstall::ValueAfterKey;

// The extension runs from the last dot to the end of the name. A forward slash after that dot does
// not end it ("docs.new/readme"), but a backslash or colon after it leaves no extension. The key
// is the extension in brackets with only ASCII letters lowercased, so ".SQL" gives "[.sql]".
TEST(PackageRules, ExtensionAndCopyListKey) {
    struct Case {
        const char* name;
        const char* extension;
        const char* key;
    };
    const Case cases[] = {
        {"Tarvolin.exe", ".exe", "[.exe]"},
        {"db/UPGRADE.SQL", ".SQL", "[.sql]"},
        {"docs.new/readme", ".new/readme", "[.new/readme]"},
        {"a.b\\c", "", "[]"},
        {"x.y:z", "", "[]"},
        {"noext", "", "[]"},
        {"docs/", "", "[]"},
        {".profile", ".profile", "[.profile]"},
        {"ÚČET.TXT", ".TXT", "[.txt]"},
        {"data.ÄB", ".ÄB", "[.Äb]"},  // only ASCII letters change case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryExtension(c.name), c.extension) << c.name;
        EXPECT_EQ(CopyListKey(c.name), c.key) << c.name;
    }
}

// The cases show the rules: the key matches case-sensitively and only its first occurrence counts.
// Two characters after the key are skipped whatever they are, so "=bin" gives "in" and " = bin"
// gives "bin". The value then runs to the next CR LF and is trimmed of spaces and tabs. It is
// empty when no line break follows or when the line is blank. "[]" is not found inside "[.txt]",
// so the later "[]" line supplies "misc".
TEST(PackageRules, ValueAfterKey) {
    struct Case {
        const char* key;
        std::string text;
        const char* value;
    };
    const Case cases[] = {
        {"[.sql]", "[.sql]\r\ninstall\r\n", "install"},
        {"[.exe]", "[.exe] = bin\r\n", "bin"},
        {"[.exe]", "[.exe]=bin\r\n", "in"},
        {"[.sql]", "[.SQL]\r\ninstall\r\n", ""},
        {"[.sql]", "[.exe]\r\nbin\r\n[.sql]\r\ninstall", ""},  // last value without a break
        {"[.exe]", "[.exe]\r\nbin\r\n[.exe]\r\nother\r\n", "bin"},
        {"[]", "[.txt]\r\ndocs\r\n[]\r\nmisc\r\n", "misc"},
        {"[.exe]", "[.exe]\r\n\t bin \t\r\n", "bin"},
        {"[.exe]", "[.exe]\r\n\r\nbin\r\n", ""},
        {"[.exe]", "[.dll]\r\nbin\r\n", ""},
        {"[.exe]", "[.exe]", ""},
        {"[.exe]", "[.exe]x", ""},
        {"[.exe]", "", ""},
        {"[.dll]", "[.dll]\r\n/opt/shared lib\r\n", "/opt/shared lib"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueAfterKey(c.key, c.text), c.value) << c.text;
}

// Both texts are converted to floating point and the package is accepted when its number is at
// least the installed one, so 0.2 beats 0.18 but 0.18 does not beat 0.9. Before conversion a '.'
// is replaced by the separator, as the "'1,2.3'" message shows. A ',' in the text is not changed
// when the separator is '.'.
TEST(PackageRules, VersionAcceptance) {
    struct Case {
        const char* installed;
        const char* package;
        const char* separator;
        bool accepted;
        const char* error;  // "" when the texts convert
    };
    const Case cases[] = {
        {"0.18", "0.2", ".", true, ""},
        {"0.9", "0.18", ".", false, ""},
        {"0.19", "0.19", ".", true, ""},
        {"0.18", "0.19", ",", true, ""},
        {"0.18", "0,19", ",", true, ""},
        {"0.2", "0,19", ",", false, ""},
        {"1.5", "2", ".", true, ""},
        {"0.18", "0,19", ".", false, "'0,19' is not a valid floating point value"},
        {"0.18", "1.2.3", ".", false, "'1.2.3' is not a valid floating point value"},
        {"0.18", "1.2.3", ",", false, "'1,2.3' is not a valid floating point value"},
        {"2.1\r\n3.0", "0.19", ".", false, "'2.1\r\n3.0' is not a valid floating point value"},
        {"0.18", "", ".", false, "'' is not a valid floating point value"},
        {"0.18", "v0.19", ".", false, "'v0.19' is not a valid floating point value"},
        {"0.18", ".", ".", false, "'.' is not a valid floating point value"},
        // The installed text is converted first, so its failure is the one shown.
        {"abc", "xyz", ".", false, "'abc' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.package + " / " + c.separator);
        // An empty expected error selects the comparison path. Otherwise the call must throw
        // shell::OperationError with exactly that message.
        if (*c.error == '\0') {
            EXPECT_EQ(reinstall::PackageVersionAccepted(c.installed, c.package, c.separator),
                      c.accepted);
        } else {
            try {
                reinstall::PackageVersionAccepted(c.installed, c.package, c.separator);
                // Reached only when the call returned instead of throwing.
                ADD_FAILURE() << "no conversion failure";
            } catch (const shell::OperationError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        }
    }
}

// Hostile entry names, extracted the way the reinstall does it, into a target
// folder two levels down a sandbox: only the expected file may appear.
TEST(PackageRules, ReducedNamesStayInsideTheTargetFolder) {
    // The written path can differ from the reduced name: backslashes become folder levels and a
    // doubled slash collapses. A name ending in a ".." step reduces to empty and nothing may be
    // written.
    struct Case {
        const char* stored;
        const char* reduced;
        const char* written;  // path below the target folder; "" when nothing is written
    };
    const Case cases[] = {
        {"../../x", "x", "x"},
        {"..\\..\\x", "x", "x"},
        {"C:\\x", "x", "x"},
        {"C:/x", "x", "x"},
        {"/abs", "abs", "abs"},
        {"//\\\\abs", "abs", "abs"},
        {"a/../../b", "b", "b"},
        {"a\\../..\\b", "b", "b"},
        {"./../x", "x", "x"},
        {"c:..\\..\\d", "d", "d"},
        {"x/../c:/../y", "y", "y"},
        {"\\\\server\\share\\f", "server\\share\\f", "server/share/f"},
        {"....//y", "....//y", "..../y"},
        {"..a/b..", "..a/b..", "..a/b.."},
        {"a/..", "", ""},
        {"a/b/..", "", ""},
        {"..", "", ""},
        {"x/..\\..\\..", "", ""},
    };
    // Many stacked drive, dot-dot and separator prefixes (10000 layers, or 60000 backslashes) must
    // still reduce to the bare "x".
    std::string layered;
    for (int i = 0; i < 10000; ++i) layered += "C:..\\/";
    EXPECT_EQ(reinstall::ReduceEntryName(layered + "x"), "x");
    EXPECT_EQ(reinstall::ReduceEntryName(std::string(60000, '\\') + "x"), "x");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(reinstall::ReduceEntryName(c.stored), c.reduced);

        // The sandbox is fresh for each case. The target sits two levels down, so a name that
        // escaped by one or two ".." steps would still land inside the sandbox and show in the
        // snapshot.
        testsupport::TempDir sandbox;
        const std::string target = sandbox / "outer/target/";
        // Writing .keep makes the target folder exist before extraction.
        testsupport::WriteFile(sandbox / "outer/target/.keep", "");
        testsupport::WriteZip(sandbox / "p.zip", {testsupport::FileEntry(c.stored, "payload")});
        platform::ZipReader zip;
        ASSERT_TRUE(zip.Open(sandbox / "p.zip"));
        // The name is read back from the zip so the reduction sees what the zip reader reports,
        // not the table's text.
        std::string name = reinstall::ReduceEntryName(zip.StoredName(0));
        auto result = zip.Extract(0, target + reinstall::EntryPath(name));
        zip.Close();

        // Snapshot entries are folders with a trailing slash and files as "path=content". The zip
        // itself lies in the sandbox and so is listed too.
        std::vector<std::string> expected = {"outer/", "outer/target/", "outer/target/.keep=",
                                             "p.zip=" + testsupport::ReadFile(sandbox / "p.zip")};
        if (*c.written) {
            EXPECT_EQ(result, platform::ZipReader::kExtracted);
            std::string path = std::string("outer/target/") + c.written;
            // The search starts at 13, the length of "outer/target/", so only folders below the
            // target are added. For "outer/target/server/share/f" it adds "outer/target/server/"
            // and "outer/target/server/share/".
            for (std::size_t slash = path.find('/', 13); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                expected.push_back(path.substr(0, slash) + "/");
            }
            expected.push_back(path + "=payload");
        } else {
            // Nothing was written, so the extraction must report something other than kExtracted.
            EXPECT_NE(result, platform::ZipReader::kExtracted);
        }
        // Sorted and deduplicated, so folders added twice do not matter. This relies on
        // SnapshotTree returning that order.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(testsupport::SnapshotTree(sandbox.Path()), expected);
    }
}

// Names pieced together at random from the parts that matter: whatever comes
// out has no drive prefix, no leading separator and no ".." step left.
TEST(PackageRules, ReductionLeavesNoWayOut) {
    const std::vector<std::string> parts = {"..", ".",  "...", "a", "b.c",
                                            "/",  "\\", "C:",  ":", "x:"};
    // The fixed seed makes each run generate the same names, so a failure named in the trace can
    // be repeated.
    std::mt19937 random(20061216);
    for (int round = 0; round < 20000; ++round) {
        std::string stored;
        // From 0 to 11 parts, so the empty name is among the inputs.
        int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) stored += parts[random() % parts.size()];
        const std::string reduced = reinstall::ReduceEntryName(stored);
        SCOPED_TRACE(stored + " -> " + reduced);
        // A colon as the second character would mean a drive prefix such as "C:".
        if (reduced.size() >= 2) {
            ASSERT_NE(reduced[1], ':');
        }
        if (!reduced.empty()) {
            ASSERT_TRUE(reduced[0] != '/' && reduced[0] != '\\');
        }
        const std::string path = reinstall::EntryPath(reduced);
        std::size_t start = 0;
        // Using <= also checks the piece after a trailing slash and the single empty piece of an
        // empty path.
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            ASSERT_NE(path.substr(start, end - start), "..");
            start = end + 1;
        }
    }
}

}  // namespace
