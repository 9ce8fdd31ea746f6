/*
 * Reads the update index, a text whose entries each end in '#'. PickIndexEntry splits the text and
 * picks one entry, either by substring or by position. DecideUpdate calls it twice: first to look
 * for the installed version, then to take the first entry as the package name.
 */
#include "updates/update_index.h"

#include <string_view>
#include <vector>

namespace updates {

namespace {
constexpr char kIndexDelimiter = '#';
}

std::string PickIndexEntry(const std::string& text, char delimiter, int position,
                           const std::string& search) {
    std::vector<std::string_view> entries;
    const std::string_view all(text);
    int matched = -1;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find(delimiter, start)) != std::string_view::npos;
         start = end + 1) {
        // The piece keeps its delimiter, so a search that ends in '#' matches a whole entry. For
        // example, text "a.zip#0.19#" with search "0.19#" matches only the second piece and
        // returns "0.19".
        std::string_view piece = all.substr(start, end + 1 - start);  // with its delimiter
        entries.push_back(piece.substr(0, piece.size() - 1));
        if (!search.empty() && piece.find(search) != std::string_view::npos) {
            matched = static_cast<int>(entries.size()) - 1;  // a later match wins
        }
    }
    if (entries.empty()) return text;
    if (search.empty()) {
        if (position < 0 || static_cast<std::size_t>(position) >= entries.size()) return "";
        return std::string(entries[static_cast<std::size_t>(position)]);
    }
    return matched < 0 ? "" : std::string(entries[static_cast<std::size_t>(matched)]);
}

UpdateOffer DecideUpdate(const std::string& indexText, const std::string& installedVersion) {
    UpdateOffer offer;
    // For example, index "pkg.zip#0.18#" with version "0.18" matches the second entry, so the
    // offer is "pkg.zip". A text without '#' comes back whole and then also serves as the package
    // name.
    if (PickIndexEntry(indexText, kIndexDelimiter, 0, installedVersion).empty()) return offer;
    offer.Available = true;
    offer.PackageName = PickIndexEntry(indexText, kIndexDelimiter, 0, "");
    return offer;
}

}  // namespace updates
