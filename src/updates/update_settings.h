#pragma once

#include <string>

namespace updates {

// The update servers and the patience of the download. The hosts come from
// the build (defaults under ".example") unless the environment variables
// TARVOLIN_PRIMARY_UPDATE_HOST / TARVOLIN_SECONDARY_UPDATE_HOST name others.
// A host may carry a port: "updates.example.org:8080", "127.0.0.1:8080", and
// may be written as a URL base with its scheme: "https://updates.example.org".
struct UpdateSettings {
    std::string PrimaryUpdateHost;
    std::string SecondaryUpdateHost;
    long ConnectTimeoutMs = 30000;  // a connection not made by then fails the attempt
    long LowSpeedTimeSeconds = 60;  // a transfer below 1 byte/s for this long fails it
    // The minisign public key packages must be signed with (the base64 line of
    // the ".pub" file, or the whole file); empty: packages are not checked.
    // From the build, or TARVOLIN_UPDATE_PUBLIC_KEY.
    std::string UpdatePublicKey;
    // A PEM file of further certificate authorities trusted for HTTPS beside
    // the system's own (TARVOLIN_UPDATE_CA_FILE); empty: the system's only.
    std::string CaFile;
};

UpdateSettings UpdateSettingsFromEnvironment();

// The one place a host setting becomes a URL, without a trailing "/": a bare
// host means plain HTTP, "http://" + the host; "http://" or "https://" (in any
// case, written in lower case) may stand before it, and one "/" after it. A
// value that is more than that scheme and a host name or address with an
// optional port (a path, a user, a blank, another scheme...) is refused with
// shell::OperationError, so it can never reshape the requests.
std::string ServerBaseUrl(const std::string& host);

}  // namespace updates
