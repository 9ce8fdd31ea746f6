/*
 * shell::ListPackages returns the names of regular files in a folder whose names end in ".zip" in
 * any case, including hidden and read-only files, sorted without regard to case; a missing folder
 * gives an empty list.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "shell/package_list.h"
#include "support/temp_dir.h"

namespace {

TEST(PackageList, ListsZipFilesOfAnyCaseAndAttributeSortedIgnoringCase) {
    testsupport::TempDir dir;
    // "zip" and "x.zip.old" contain the letters but do not end in ".zip", so they are left out.
    for (const char* name : {"B.ZIP", "a.zip", "c.txt", ".hidden.zip", "r.Zip", "zip", "x.zip.old", "A.zip"}) {
        testsupport::WriteFile(dir / name, "x");
    }
    chmod((dir / "r.Zip").c_str(), 0444);
    ASSERT_TRUE(platform::CreateDirectory(dir / "d.zip"));  // a folder is not listed
    // ".hidden.zip" sorts first because '.' comes before the letters, and the two names that
    // differ only in case come out upper-case first.
    EXPECT_EQ(shell::ListPackages(dir.Path()),
              (std::vector<std::string>{".hidden.zip", "A.zip", "a.zip", "B.ZIP", "r.Zip"}));
}

TEST(PackageList, MissingFolderGivesNothing) {
    testsupport::TempDir dir;
    EXPECT_TRUE(shell::ListPackages(dir / "install").empty());
}

}  // namespace
