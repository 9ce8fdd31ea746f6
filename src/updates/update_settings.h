#pragma once

#include <string>

namespace updates {

// The update servers and the patience of the download. The hosts come from
// the build (defaults under ".example") unless the environment variables
// TARVOLIN_PRIMARY_UPDATE_HOST / TARVOLIN_SECONDARY_UPDATE_HOST name others.
// A host may carry a port: "updates.example.org:8080", "127.0.0.1:8080".
struct UpdateSettings {
    std::string PrimaryUpdateHost;
    std::string SecondaryUpdateHost;
    long ConnectTimeoutMs = 30000;  // a connection not made by then fails the attempt
    long LowSpeedTimeSeconds = 60;  // a transfer below 1 byte/s for this long fails it
};

UpdateSettings UpdateSettingsFromEnvironment();

// The one place a host setting becomes a URL: "http://" + the host, without a
// trailing "/". A value that is more than a host name or address with an
// optional port (a path, a user, a blank...) is refused with
// shell::OperationError, so it can never reshape the requests.
std::string ServerBaseUrl(const std::string& host);

}  // namespace updates
