#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace {

struct SplitCase {
    std::string line;
    std::vector<std::string> args;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.line; }

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, FollowsWindowsRules) {
    EXPECT_EQ(platform::SplitCommandLine(GetParam().line), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    testing::Values(
        SplitCase{"", {}},
        SplitCase{"   \t ", {}},
        SplitCase{"wscript.exe tarvolin_backup.vbs", {"wscript.exe", "tarvolin_backup.vbs"}},
        SplitCase{"  a   b\tc  ", {"a", "b", "c"}},
        SplitCase{"Tarvolin.exe -reinst \"/opt/My Shop/install/tarvolin.sql\" \"illjcfymv\"",
                  {"Tarvolin.exe", "-reinst", "/opt/My Shop/install/tarvolin.sql", "illjcfymv"}},
        SplitCase{"\"/opt/my dir/prog\" x", {"/opt/my dir/prog", "x"}},
        // Backslashes in the program name are plain characters.
        SplitCase{"c:\\a\\\"b c\" d", {"c:\\a\\b c", "d"}},
        SplitCase{"p a\\\\b", {"p", "a\\\\b"}},            // no quote follows: literal
        SplitCase{"p a\\\"b", {"p", "a\"b"}},              // 1 backslash + quote: literal quote
        SplitCase{"p a\\\\\"b c\"", {"p", "a\\b c"}},      // 2 backslashes + quote: \ and a group
        SplitCase{"p a\\\\\\\"b", {"p", "a\\\"b"}},        // 3 backslashes + quote: \ and literal quote
        SplitCase{"p \"a\"\"b\"", {"p", "a\"b"}},          // "" inside quotes
        SplitCase{"p \"\"", {"p", ""}},                    // an empty quoted argument
        SplitCase{"p a\"b c\"d", {"p", "ab cd"}},          // quotes in the middle group
        SplitCase{"p \"unterminated arg", {"p", "unterminated arg"}}));

}  // namespace
