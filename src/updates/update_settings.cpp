#include "updates/update_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "shell/desktop.h"

// TARVOLIN_DEFAULT_PRIMARY_HOST / TARVOLIN_DEFAULT_SECONDARY_HOST come from the
// build (CMake cache variables TARVOLIN_PRIMARY_UPDATE_HOST / ..._SECONDARY_...).

namespace updates {
namespace {

constexpr const char* kSchemeEnd = "://";

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// Whether a part of the URL is absent (expected null) or holds exactly expected.
bool PartIs(CURLU* url, CURLUPart part, const char* expected) {
    char* value = nullptr;
    CURLUcode result = curl_url_get(url, part, &value, 0);
    bool same = expected == nullptr ? result != CURLUE_OK
                                    : result == CURLUE_OK && std::string(value) == expected;
    curl_free(value);
    return same;
}

}  // namespace

UpdateSettings UpdateSettingsFromEnvironment() {
    UpdateSettings settings;
    settings.PrimaryUpdateHost =
        FromEnvironment("TARVOLIN_PRIMARY_UPDATE_HOST", TARVOLIN_DEFAULT_PRIMARY_HOST);
    settings.SecondaryUpdateHost =
        FromEnvironment("TARVOLIN_SECONDARY_UPDATE_HOST", TARVOLIN_DEFAULT_SECONDARY_HOST);
    // A key built in cannot be taken away by an empty variable.
    settings.UpdatePublicKey =
        FromEnvironment("TARVOLIN_UPDATE_PUBLIC_KEY", TARVOLIN_DEFAULT_UPDATE_PUBLIC_KEY);
    settings.CaFile = FromEnvironment("TARVOLIN_UPDATE_CA_FILE", "");
    return settings;
}

std::string ServerBaseUrl(const std::string& value) {
    std::string scheme = "http";
    std::string host = value;
    if (std::size_t end = value.find(kSchemeEnd); end != std::string::npos) {
        scheme = value.substr(0, end);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        host = value.substr(end + std::string(kSchemeEnd).size());
        if (!host.empty() && host.back() == '/') host.pop_back();
    }
    const std::string prefix = scheme + kSchemeEnd;
    // libcurl's URL parser decides what a host and port are; the value must
    // come out of it as nothing but those.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    bool plain =
        url != nullptr && (scheme == "http" || scheme == "https") && !host.empty() &&
        host.find_first_of("/\\?#@ \t\r\n") == std::string::npos &&
        curl_url_set(url.get(), CURLUPART_URL, (prefix + host + "/").c_str(), 0) == CURLUE_OK &&
        PartIs(url.get(), CURLUPART_USER, nullptr) && PartIs(url.get(), CURLUPART_QUERY, nullptr) &&
        PartIs(url.get(), CURLUPART_FRAGMENT, nullptr) && PartIs(url.get(), CURLUPART_PATH, "/");
    if (!plain) {
        throw shell::OperationError("Adresa aktualizačního serveru \"" + value + "\" není platná.");
    }
    return prefix + host;
}

}  // namespace updates
