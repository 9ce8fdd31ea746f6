#pragma once

#include <string>
#include <vector>

#include "shell/desktop.h"

namespace firstinstall {

// Replaces every occurrence of the patterns in one left-to-right scan. At each
// position the patterns are tried in the order given, matching ignores the
// case of ASCII letters, the replacement goes in as it is, and the scan goes
// on behind the match, so inserted text is never searched again. Where the
// replacement itself holds a pattern, text equal to the replacement is kept
// as it stands, so that running the rewrite again changes nothing.
std::string ReplaceAllIgnoringCase(const std::string& text,
                                   const std::vector<std::string>& patterns,
                                   const std::string& replacement);

// The per-file rewrite behind the configuration and batch-file rewrites: reads
// the file as lines, replaces the patterns in every line and writes the lines
// back with CR LF breaks, even when nothing changed. A missing file (a folder
// of that name included) is skipped. Every failure is shown in a "Chyba (I/O)"
// box and leaves the file as it was. Returns 0 (done or skipped) or 1 (failed,
// the box has been closed).
int RewriteFileLines(shell::Desktop& ui, const std::string& path,
                     const std::vector<std::string>& patterns, const std::string& replacement);

}  // namespace firstinstall
