#pragma once

#include <string>

namespace updates {

// One entry of a delimited text. Every entry ends with the delimiter; what
// follows the last one is no entry. With a search text, the last entry whose
// piece (the entry with its delimiter) contains it as a plain substring; with
// an empty search, the entry at position (0-based), or "" past the last one.
// A text without any delimiter is returned whole, whatever is asked.
std::string PickIndexEntry(const std::string& text, char delimiter, int position,
                           const std::string& search);

// What the update index offers to an installed version.
struct UpdateOffer {
    bool Available = false;
    std::string PackageName;  // the index's first entry; may be unusable as a file name
};

// An update is offered when an entry of the index contains the installed
// version; the package is then the first entry.
UpdateOffer DecideUpdate(const std::string& indexText, const std::string& installedVersion);

}  // namespace updates
