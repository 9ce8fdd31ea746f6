/*
 * Splits a command line into arguments in one pass. The program name comes first and only quotes
 * affect it. Each later argument applies the backslash and quote rules one character at a time.
 */
#include "platform/command_line.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();

    while (i < n && IsBlank(commandLine[i])) ++i;
    // A line of blanks only gives no arguments at all, not even an empty program name.
    if (i >= n) return args;

    // Program name: up to the next blank, or between quotes; no escapes.
    std::string program;
    bool quoted = false;
    while (i < n) {
        char c = commandLine[i];
        // A quote only toggles grouping and is dropped, so a quoted name with backslashes keeps
        // every backslash as it is.
        if (c == '"') {
            quoted = !quoted;
        } else if (IsBlank(c) && !quoted) {
            break;
        } else {
            program += c;
        }
        ++i;
    }
    args.push_back(program);

    while (true) {
        while (i < n && IsBlank(commandLine[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool inQuotes = false;
        while (i < n) {
            char c = commandLine[i];
            if (c == '\\') {
                // The whole run of backslashes is counted first; example: three backslashes then a
                // quote give one backslash and a literal quote, four then a quote give two
                // backslashes and a grouping quote.
                std::size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && commandLine[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even count leaves the quote to the branch below.
                } else {
                    arg.append(slashes, '\\');
                }
                // i already stands past the backslashes, and past the quote when it was taken, so
                // the loop resumes there.
                continue;
            }
            if (c == '"') {
                // Inside quotes a doubled quote gives one literal quote and grouping stays on;
                // example: "a""b" gives a"b.
                if (inQuotes && i + 1 < n && commandLine[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            if (IsBlank(c) && !inQuotes) break;
            arg += c;
            ++i;
        }
        // A bare "" gets here with arg empty and is kept as an empty argument.
        args.push_back(arg);
    }
    return args;
}

}  // namespace platform
