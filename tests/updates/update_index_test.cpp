/*
 * Table-driven tests pin down how PickIndexEntry splits a delimited index text into pieces and
 * picks one, and how DecideUpdate turns an index text and a version into an offer. Each row holds
 * inputs and the expected result, and a loop checks every row. The rows show three rules. Only
 * text ended by a delimiter counts as an entry, unless the text has no delimiter at all, in which
 * case the whole text comes back. A non-empty search matches by case-sensitive substring, and the
 * last matching piece wins. An empty search picks by zero-based position.
 */
#include "updates/update_index.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using updates::PickIndexEntry;

// Why is streamed with a failing expectation so the failing row can be told apart from the others.
struct PickCase {
    const char* Why;
    std::string Text;
    char Delimiter;
    int Position;
    std::string Search;
    std::string Expected;
};

TEST(PickIndexEntry, Table) {
    // Worked example: "pkg.zip#1.9#2.0#" splits into pkg.zip, 1.9 and 2.0, so position 2 gives
    // "2.0". Position 3 has no delimiter-ended piece, so it gives "".
    const PickCase cases[] = {
        {"version entry found", "pkg.zip#1.9#2.0#", '#', 0, "2.0", "2.0"},
        {"version not in the index", "pkg.zip#1.9#2.0#", '#', 0, "2.1", ""},
        {"tail after the last delimiter ignored", "pkg.zip#1.9#2.0#\r\n", '#', 0, "1.9", "1.9"},
        {"substring, not equality", "pkg.zip#12.0#", '#', 0, "2.0", "12.0"},
        {"the first entry is searched too", "pkg-2.0.zip#1.9#", '#', 0, "2.0", "pkg-2.0.zip"},
        {"text after the last delimiter is no entry", "pkg.zip#1.9#2.0", '#', 0, "2.0", ""},
        {"empty search picks by position", "pkg.zip#1.9#2.0#", '#', 0, "", "pkg.zip"},
        {"position 2", "pkg.zip#1.9#2.0#", '#', 2, "", "2.0"},
        {"position past the last entry", "pkg.zip#1.9#2.0#", '#', 3, "", ""},
        {"negative position", "pkg.zip#1.9#", '#', -1, "", ""},
        {"no delimiter: the whole text for a search", "pkg.zip", '#', 0, "2.0", "pkg.zip"},
        {"no delimiter: the whole text for any position", "pkg.zip\r\n", '#', 5, "", "pkg.zip\r\n"},
        {"empty text", "", '#', 0, "2.0", ""},
        {"empty text by position", "", '#', 0, "", ""},
        {"index beginning with the delimiter, matched", "#2.0#", '#', 0, "2.0", "2.0"},
        {"index beginning with the delimiter, by position", "#2.0#", '#', 0, "", ""},
        {"the last match wins", "pkg.zip#2.0#1.9#2.0.1#", '#', 0, "2.0", "2.0.1"},
        {"two equal entries", "a#2.0#2.0#", '#', 0, "2.0", "2.0"},
        {"the piece is tested with its delimiter", "a#2.0#2.01#", '#', 0, "2.0#", "2.0"},
        {"a search never spans two pieces", "a#b#", '#', 0, "a#b", ""},
        {"a line break belongs to the following entry", "pkg.zip#1.9#\r\n2.0#", '#', 0, "2.0",
         "\r\n2.0"},
        {"a leading line break is part of the package name", "\r\npkg.zip#2.0#", '#', 0, "",
         "\r\npkg.zip"},
        {"case-sensitive", "PKG.ZIP#V2.0#", '#', 0, "v2.0", ""},
        {"empty entries keep their place", "a##b#", '#', 1, "", ""},
        {"another delimiter", "a;b;", ';', 1, "", "b"},
        {"bytes pass unchanged", std::string("a\0\xff#2.0#", 6), '#', 0, "",
         std::string("a\0\xff", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickIndexEntry(c.Text, c.Delimiter, c.Position, c.Search), c.Expected) << c.Why;
    }
}

// Rows pair an index text and a version with the expected availability and package name.
struct DecisionCase {
    std::string Index;
    std::string Version;
    bool Available;
    std::string Package;
};

// In these rows, when Available is true the package is the first piece, or the whole text if there
// is no delimiter. When it is false, the package is empty. For example, "pkg.zip#12.0#" with "2.0"
// is available because "12.0" contains "2.0".
TEST(DecideUpdate, Table) {
    const DecisionCase cases[] = {
        {"pkg.zip#1.9#2.0#", "2.0", true, "pkg.zip"},
        {"pkg.zip#1.9#2.0#", "2.1", false, ""},
        {"pkg.zip#1.9#2.0#\r\n", "1.9", true, "pkg.zip"},
        {"pkg.zip#12.0#", "2.0", true, "pkg.zip"},
        {"pkg-2.0.zip#1.9#", "2.0", true, "pkg-2.0.zip"},
        {"pkg.zip#1.9#2.0", "2.0", false, ""},
        {"pkg.zip#1.9#2.0#", "", true, "pkg.zip"},
        {"pkg.zip", "2.0", true, "pkg.zip"},
        {"", "2.0", false, ""},
        {"", "", false, ""},
        // An empty first entry still counts as an offer; the download refuses the name.
        {"#2.0#", "2.0", true, ""},
        {"#2.0#", "", false, ""},
        {"\r\npkg.zip#2.0#", "2.0", true, "\r\npkg.zip"},
    };
    for (const auto& c : cases) {
        // The rows carry no label, so the index and version are streamed to identify a failing
        // row.
        updates::UpdateOffer offer = updates::DecideUpdate(c.Index, c.Version);
        EXPECT_EQ(offer.Available, c.Available) << c.Index << " / " << c.Version;
        EXPECT_EQ(offer.PackageName, c.Package) << c.Index << " / " << c.Version;
    }
}

}  // namespace
