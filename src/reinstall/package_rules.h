#pragma once

#include <string>

namespace reinstall {

// Names of the two control entries of a package; compared byte for byte.
inline constexpr const char* kVersionEntryName = "tarvolin_verze.txt";
inline constexpr const char* kCopyListEntryName = "tarvolin_copy.txt";

// An archive entry's stored name reduced to a relative path: drive prefixes,
// leading "/" and "\" and everything up to the last ".." step are removed
// until none is left, so the name can never climb out of the folder it is
// put below. "/" and "\" both count as separators.
std::string ReduceEntryName(const std::string& storedName);

// The reduced name as a path below a folder on this system: "\" becomes "/".
std::string EntryPath(const std::string& entryName);

// From the last "." to the end, unless a "\" or ":" follows that "."; else "".
// A "/" does not stop it: "docs.new/readme" gives ".new/readme".
std::string EntryExtension(const std::string& entryName);

// "[" + the extension with its ASCII letters in lower case + "]".
std::string CopyListKey(const std::string& entryName);

// The value after the first occurrence of key in text: the two characters
// after the key are skipped, the value runs to the next CR LF and is trimmed
// of characters of code 32 or less. "" when the key or the CR LF is missing.
std::string ValueAfterKey(const std::string& key, const std::string& text);

// The text with its first "." (only the first) replaced by the separator.
std::string ReplaceFirstDot(const std::string& text, const std::string& decimalSeparator);

// A decimal number written with the given separator (blanks around it, a sign,
// an exponent allowed). Throws shell::OperationError
// "'<text>' is not a valid floating point value" when the text is no number.
double ToFloat(const std::string& text, const std::string& decimalSeparator);

// Whether a package may go over the installation: both texts are the raw
// version texts (installed from the main application, package from its
// version entry, trimmed); each gets its first "." replaced by the locale's
// separator and is converted; an older package is refused, an equal or newer
// one accepted. Conversion failures throw as ToFloat does.
bool PackageVersionAccepted(const std::string& installedVersion, const std::string& packageVersion,
                            const std::string& decimalSeparator);

}  // namespace reinstall
