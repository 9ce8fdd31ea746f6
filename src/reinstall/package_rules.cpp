/*
 * Pure string helpers for a reinstall package: stored entry names are cut down to relative paths
 * and mapped to copy-list keys, values are read from the copy list's CR LF text, and version texts
 * are converted with the locale's decimal separator and compared. ReduceEntryName relies on
 * PastLastParentStep, and PackageVersionAccepted chains ReplaceFirstDot and ToFloat, whose
 * exception is the only failure any of them reports. No state is kept between calls.
 */
#include "reinstall/package_rules.h"

#include <cctype>
#include <charconv>

#include "shell/desktop.h"

namespace reinstall {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Position just past the last ".." step at or after start (a ".." standing
// between separators, or at start, or at the end), or npos when there is none.
std::size_t PastLastParentStep(const std::string& name, std::size_t start) {
    // Only the last match counts: in "a/../b/../c" from 0 the steps end at 4 and 9, and 9 is
    // returned, so the caller goes on with "/c".
    std::size_t found = std::string::npos;
    for (std::size_t i = start; i + 1 < name.size(); ++i) {
        if (name[i] != '.' || name[i + 1] != '.') continue;
        // Three dots form no step: in "..." neither pair is bounded by separators or by the ends
        // of the name.
        bool startsStep = i == start || IsSeparator(name[i - 1]);
        bool endsStep = i + 2 == name.size() || IsSeparator(name[i + 2]);
        if (startsStep && endsStep) found = i + 2;
    }
    return found;
}

}  // namespace

std::string ReduceEntryName(const std::string& storedName) {
    // The name is cut from the front only, so an index does the work of the
    // repeated removals.
    std::size_t start = 0;
    while (true) {
        // start never passes the size, so the unsigned difference cannot wrap. Any character
        // followed by ":" counts as a drive prefix. Trace of "C:\..\a\..\b.txt": start is 2 after
        // "C:", 3 after "\", 10 past the last "..", then 11 after "\", giving "b.txt".
        if (storedName.size() - start >= 2 && storedName[start + 1] == ':') {
            start += 2;
        } else if (start < storedName.size() && IsSeparator(storedName[start])) {
            ++start;
        } else if (std::size_t past = PastLastParentStep(storedName, start);
                   past != std::string::npos) {
            start = past;
        } else {
            // The loop ends only when none of the three cuts applies, and one cut can expose
            // another: "/../C:x" loses "/", then "..", then "/", then "C:", leaving "x".
            return storedName.substr(start);
        }
    }
}

std::string EntryPath(const std::string& entryName) {
    std::string path = entryName;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string EntryExtension(const std::string& entryName) {
    std::size_t dot = entryName.rfind('.');
    if (dot == std::string::npos) return "";
    if (entryName.find_first_of("\\:", dot + 1) != std::string::npos) return "";
    return entryName.substr(dot);
}

std::string CopyListKey(const std::string& entryName) {
    std::string ext = EntryExtension(entryName);
    for (char& c : ext) {
        // Only ASCII letters are lowered: "Data.SQL" gives "[.sql]", and a name without a dot
        // gives "[]".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return "[" + ext + "]";
}

std::string ValueAfterKey(const std::string& key, const std::string& text) {
    std::size_t at = text.find(key);
    if (at == std::string::npos) return "";
    // The two skipped characters are the separator after the key, as in "[.dll]= bin" CR LF, which
    // gives "bin". A key at the very end of text makes start pass the size and gives "". The key
    // is found anywhere, also inside another value.
    std::size_t start = at + key.size() + 2;
    if (start > text.size()) return "";
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return "";
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
    return text.substr(first, last - first);
}

std::string ReplaceFirstDot(const std::string& text, const std::string& decimalSeparator) {
    std::string result = text;
    std::size_t dot = result.find('.');
    if (dot != std::string::npos) result.replace(dot, 1, decimalSeparator);
    return result;
}

double ToFloat(const std::string& text, const std::string& decimalSeparator) {
    // The lambda's return type lets each failure be written as return fail().
    auto fail = [&]() -> double {
        throw shell::OperationError("'" + text + "' is not a valid floating point value");
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;

    // Rewrite into the "C" form that from_chars reads, checking the shape on
    // the way: [sign] digits [separator digits] [e [sign] digits].
    std::string plain;
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    int digits = 0;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) {
        plain += text[i++];
        ++digits;
    }
    // The separator is taken only when it ends inside the trimmed text. With ",": "  -1,5e3 " is
    // rewritten as "-1.5e3" and gives -1500.
    if (!decimalSeparator.empty() &&
        text.compare(i, decimalSeparator.size(), decimalSeparator) == 0 &&
        i + decimalSeparator.size() <= end) {
        i += decimalSeparator.size();
        plain += '.';
        while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) {
            plain += text[i++];
            ++digits;
        }
    }
    // Digits on either side of the separator count, so ",5" and "5," both pass this test.
    if (digits == 0) return fail();
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += text[i++];
        if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        int exponentDigits = 0;
        while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) {
            plain += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) return fail();
    }
    // Anything left over, such as a second separator or letters, is rejected.
    if (i != end) return fail();

    const char* first = plain.data();
    // from_chars does not accept a leading "+", so it is skipped here after being copied.
    if (*first == '+') ++first;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, plain.data() + plain.size(), value);
    // An out-of-range value such as "1e999" gives an error code here and fails as well.
    if (ec != std::errc() || ptr != plain.data() + plain.size()) return fail();
    return value;
}

bool PackageVersionAccepted(const std::string& installedVersion, const std::string& packageVersion,
                            const std::string& decimalSeparator) {
    // With separator ",": "2.5" becomes "2,5" and reads as 2.5. Equal values are accepted; only an
    // installed value greater than the package's refuses the package.
    double installed =
        ToFloat(ReplaceFirstDot(installedVersion, decimalSeparator), decimalSeparator);
    double package = ToFloat(ReplaceFirstDot(packageVersion, decimalSeparator), decimalSeparator);
    return !(installed > package);
}

}  // namespace reinstall
