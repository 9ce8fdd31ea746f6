/*
 * Tests for the system queries: the browser command, the locale's decimal separator and the
 * executable's folder. ScopedEnv sets or removes one environment variable for the length of a
 * block and its destructor restores the earlier value or its absence, so nested scopes unwind in
 * reverse order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/system_info.h"
#include "support/temp_dir.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable instead of setting it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Tells an unset variable apart from one set to an empty value, so the destructor can
        // bring back either state.
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

TEST(SystemInfo, BrowserCommandFromBrowserVariableElseXdgOpenOnPathElseEmpty) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "bin/xdg-open", "#!/bin/sh\n");
    chmod((dir / "bin/xdg-open").c_str(), 0755);
    {
        ScopedEnv browser("BROWSER", "firefox --new-window");
        EXPECT_EQ(platform::BrowserCommand(), "firefox --new-window");
    }
    // BROWSER stays removed for the rest of the test, so from here on only PATH decides.
    ScopedEnv browser("BROWSER", nullptr);
    {
        ScopedEnv path("PATH", (dir / "bin").c_str());
        // An executable xdg-open on PATH is used when BROWSER is not set.
        EXPECT_EQ(platform::BrowserCommand(), "xdg-open");
    }
    // This folder is never created, so nothing is found and the command is empty.
    ScopedEnv path("PATH", (dir / "empty").c_str());
    EXPECT_EQ(platform::BrowserCommand(), "");
}

TEST(SystemInfo, DecimalSeparatorFromTheLocaleWithCommaFallbackAndCNumericAfter) {
    {
        ScopedEnv all("LC_ALL", "C.UTF-8");
        EXPECT_EQ(platform::LocaleDecimalSeparator(), ".");
    }
    {
        ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");  // no such locale: the fallback
        EXPECT_EQ(platform::LocaleDecimalSeparator(), ",");
    }
    // After both calls the C library's numeric locale still uses ".".
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(SystemInfo, ExecutableDirIsTheTestProgramsFolderWithSlash) {
    std::string dir = platform::ExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.front(), '/');
    struct stat st {};
    // The returned folder holds the test binary, platform_tests.
    EXPECT_EQ(stat((dir + "platform_tests").c_str(), &st), 0);
}

}  // namespace
