/*
 * Answers three questions about the user's environment: which command opens the web browser, which
 * character the locale uses as decimal separator, and which folder holds the running executable.
 */
#include "platform/system_info.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/launcher.h"


namespace platform {

std::string BrowserCommand() {
    const char* browser = std::getenv("BROWSER");
    if (browser != nullptr && *browser != '\0') return browser;
    // Looked up on PATH only: a program of that name in the current folder is not the browser.
    return FindOnPath("xdg-open").empty() ? "" : "xdg-open";
}

std::string LocaleDecimalSeparator() {
    std::string separator = ",";
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const char* radix = nl_langinfo(RADIXCHAR);
        if (radix != nullptr && *radix != '\0') separator = std::string(1, radix[0]);
    }
    // This runs whether or not the user's locale could be set, so the process always ends with "C"
    // numbers.
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

std::string ExecutableDir() {
    std::string buffer(4096, '\0');
    ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (got <= 0) return "./";
    buffer.resize(static_cast<std::size_t>(got));
    std::size_t slash = buffer.rfind('/');
    // readlink does not terminate the text, hence the resize to got; "/opt/app/bin/tool" gives
    // "/opt/app/bin/".
    return slash == std::string::npos ? "./" : buffer.substr(0, slash + 1);
}

}  // namespace platform
