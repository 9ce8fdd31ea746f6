/*
 * Lists the .zip packages in a folder. It reads the folder entries and keeps regular files whose
 * names end in .zip, in any letter case. The result is sorted ignoring ASCII case, with ties
 * broken by byte order, and a missing or unreadable folder gives an empty list.
 */
#include "shell/package_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace shell {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return LowerAscii(c); });
    return lower;
}

bool MatchesZipMask(const std::string& name) {
    return name.size() >= 4 && LowerAscii(name.substr(name.size() - 4)) == ".zip";
}

}  // namespace

std::vector<std::string> ListPackages(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!MatchesZipMask(name)) continue;
        struct stat st {};
        // stat follows links, so a link to a regular file is kept, while a broken link or a folder
        // named like x.zip is skipped.
        if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = LowerAscii(a), lb = LowerAscii(b);
        // Names equal apart from case still get a fixed order: "A.zip" sorts before "a.zip",
        // because 'A' is the lower byte.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

}  // namespace shell
