/*
 * Checks the line model used for text files. ReadLines splits raw bytes at CR LF, at a lone CR and
 * at a lone LF, and JoinLines writes every line back with CR LF, the last one included. Each
 * LineCase names its row, and both PrintTo and the name generator use that name, so failures show
 * it instead of the raw bytes.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text_lines.h"
#include "support/temp_dir.h"

namespace {

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string rewritten;  // what writing the lines back gives
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineModel : public testing::TestWithParam<LineCase> {};

TEST_P(LineModel, ReadsLinesAndWritesCrLf) {
    const LineCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "f.ini", c.bytes);
    std::vector<std::string> lines = platform::ReadLines(dir / "f.ini");
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(platform::JoinLines(lines), c.rewritten);
}

// LF followed by CR counts as two breaks and gives an empty line. A missing final break still gets
// CR LF on writing, and an empty file gives no lines and writes back as nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineModel,
    testing::Values(
        LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        LineCase{"LoneCr", "a\rb", {"a", "b"}, "a\r\nb\r\n"},
        LineCase{"LoneLf", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
        LineCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        LineCase{"NoFinalBreak", "x=1\r\ny=2", {"x=1", "y=2"}, "x=1\r\ny=2\r\n"},
        LineCase{"EmptyFile", "", {}, ""},
        LineCase{"OnlyBreak", "\r\n", {""}, "\r\n"},
        LineCase{"EmptyLinesKept", "\n\n", {"", ""}, "\r\n\r\n"},
        LineCase{"HighBytesKept", "\x80\xff\x9a\xe8\n", {"\x80\xff\x9a\xe8"}, "\x80\xff\x9a\xe8\r\n"},
        LineCase{"TabsAndBlanksKept", " \ta \n", {" \ta "}, " \ta \r\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(LineModel, MissingFileFailsWithCannotOpenText) {
    testsupport::TempDir dir;
    try {
        platform::ReadLines(dir / "none.ini");
        // Reached only when no FileError was thrown.
        FAIL() << "no error";
    } catch (const platform::FileError& e) {
        // The message has the same form as CannotOpenFileMessage.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + (dir / "none.ini") + "\". No such file or directory");
    }
}

TEST(LineModel, NormalizeAndTrim) {
    EXPECT_EQ(platform::NormalizeLineBreaks("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(platform::NormalizeLineBreaks("\n\r"), "\r\n\r\n");
    // Blanks and control bytes such as tab, CR, LF and 0x01 are cut from both ends.
    EXPECT_EQ(platform::TrimControl(" \t\r\n2.1\r\n \x01"), "2.1");
    EXPECT_EQ(platform::TrimControl("\x80x\x80"), "\x80x\x80");  // 8-bit bytes are not blanks
    EXPECT_EQ(platform::TrimControl("   "), "");
}

}  // namespace
