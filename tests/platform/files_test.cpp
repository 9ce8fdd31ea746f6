/*
 * Google Test checks of the platform file helpers against a temporary folder: existence checks
 * that tell files from folders, creation of one folder level at a time, size, rename and delete
 * results, working-directory and absolute-path handling, and the wording of the file error
 * messages.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(Files, ExistenceTellsFilesFromFolders) {
    TempDir dir;
    testsupport::WriteFile(dir / "a.txt", "x");
    ASSERT_TRUE(platform::CreateDirectory(dir / "d.zip"));
    EXPECT_TRUE(platform::FileExists(dir / "a.txt"));
    EXPECT_FALSE(platform::FileExists(dir / "d.zip"));
    EXPECT_FALSE(platform::FileExists(dir / "none"));
    EXPECT_TRUE(platform::DirectoryExists(dir / "d.zip"));
    EXPECT_FALSE(platform::DirectoryExists(dir / "a.txt"));
    // Fails when the parent folder x is missing.
    EXPECT_FALSE(platform::CreateDirectory(dir / "x/y"));  // one level only
}

TEST(Files, DeleteRenameSize) {
    TempDir dir;
    testsupport::WriteFile(dir / "a", "12345");
    EXPECT_EQ(platform::FileSize(dir / "a"), 5);
    // A missing file reports size -1, not 0.
    EXPECT_EQ(platform::FileSize(dir / "none"), -1);
    EXPECT_TRUE(platform::RenameFile(dir / "a", dir / "b"));
    EXPECT_FALSE(platform::FileExists(dir / "a"));
    EXPECT_EQ(testsupport::ReadFile(dir / "b"), "12345");
    EXPECT_TRUE(platform::DeleteFile(dir / "b"));
    // A second delete of the same file returns false.
    EXPECT_FALSE(platform::DeleteFile(dir / "b"));
}

TEST(Files, WorkingFolderAndAbsolutePath) {
    TempDir dir;
    std::string before = platform::GetCurrentDir();
    ASSERT_TRUE(platform::SetCurrentDir(dir.Path()));
    char real[4096];
    // The temporary path may run through symbolic links, and GetCurrentDir returns the resolved
    // path, so the comparison uses realpath.
    ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
    EXPECT_EQ(platform::GetCurrentDir(), std::string(real));
    // Relative paths are joined to the resolved current folder, and absolute ones are returned
    // unchanged.
    EXPECT_EQ(platform::AbsolutePath("x/y"), std::string(real) + "/x/y");
    EXPECT_EQ(platform::AbsolutePath("/abs"), "/abs");
    platform::SetCurrentDir(before);
}

// The reason is appended after ". ", so it must not end in its own full stop or blank, or the
// messages would end in ".." or a trailing blank.
TEST(Files, ErrorTextsNameThePathAndTheReasonWithoutFullStop) {
    EXPECT_EQ(platform::CannotOpenFileMessage("/x/a.ini", ENOENT),
              "Cannot open file \"/x/a.ini\". No such file or directory");
    EXPECT_EQ(platform::CannotCreateFileMessage("/x/a.ini", EACCES),
              "Cannot create file \"/x/a.ini\". Permission denied");
    std::string reason = platform::SystemErrorText(EIO);
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(reason.back(), '.');
    EXPECT_NE(reason.back(), ' ');
}

}  // namespace
