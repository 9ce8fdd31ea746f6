#include "updates/update_download.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>

#include "platform/atomic_write.h"
#include "platform/files.h"
#include "updates/installed_version.h"
#include "updates/package_file.h"
#include "updates/package_signature.h"
#include "updates/update_index.h"

namespace updates {
namespace {

constexpr const char* kAccept = "text/html, */*";
constexpr const char* kInstallDir = "install";
constexpr int kTrayWaitSteps = 600;  // of 100 ms: about a minute

struct Attempt {
    const std::string& Host;
    std::string IndexPath;
    std::string PackageFolder;  // ends in "/"
};

// One run of the download, from the button press to the last step.
class DownloadRun {
  public:
    DownloadRun(shell::Wizard& wizard, platform::HttpClient& client)
        : wizard_(wizard), state_(wizard.State), ui_(wizard.Ui), client_(client) {}

    void Run(const UpdateSettings& settings);

  private:
    void RunAttempt(const Attempt& attempt);
    std::optional<std::string> FetchSignature(const std::string& path);
    void FetchPackage(const std::string& folder, const std::string& name, const std::string& target,
                      const PackageSignatureCheck* check);
    // Cursor back, "Chyba." and the window back in TrayMode, then the box.
    void ReportFailure(const std::exception& failure, bool windowBeforeStatus);
    void DisconnectIfOpen() {
        if (client_.Connected()) client_.Disconnect();
    }
    // The client's notifications: the announced length, then the progress texts.
    void IdHTTP1WorkBegin(std::int64_t total);
    void IdHTTP1Work(std::int64_t count);

    shell::Wizard& wizard_;
    shell::WizardState& state_;
    shell::Desktop& ui_;
    platform::HttpClient& client_;
    const UpdateSettings* settings_ = nullptr;
    std::string installedVersion_;
    bool downloaded_ = false;
};

void DownloadRun::Run(const UpdateSettings& settings) {
    settings_ = &settings;
    state_.Busy = 1;
    if (state_.TrayMode) {
        ui_.SetMainWindowVisible(false);
        ui_.SetTrayIconVisible(true);
    }
    ui_.SetStatusText("Hledání a stahování aktualizací, prosím čekejte...");
    ui_.SetHourglass(true);
    if (state_.TrayMode) {
        ui_.SetTrayHint("Příprava na stahování...");
        for (int i = 0; i < kTrayWaitSteps; ++i) {
            ui_.ProcessMessages();
            ui_.Sleep(100);
        }
    }
    ui_.SetTrayHint("Hledání aktualizací");
    state_.DownloadName.clear();

    bool versionKnown = true;
    try {
        installedVersion_ = GetInstalledVersion(wizard_);
    } catch (const std::exception& failure) {
        versionKnown = false;
        ReportFailure(failure, /*windowBeforeStatus=*/true);
    }
    client_.SetUserAgent(UpdateUserAgent(installedVersion_));
    client_.SetAccept(kAccept);
    client_.SetTimeouts(settings.ConnectTimeoutMs, settings.LowSpeedTimeSeconds);
    client_.SetExtraCaFile(settings.CaFile);
    client_.SetProgressHandlers([this](std::int64_t total) { IdHTTP1WorkBegin(total); },
                                [this](std::int64_t count) { IdHTTP1Work(count); });
    // The handlers point into this run; the client outlives it, whatever happens.
    struct HandlersReset {
        platform::HttpClient& Client;
        ~HandlersReset() { Client.SetProgressHandlers(nullptr, nullptr); }
    } handlersReset{client_};

    if (versionKnown) {
        bool primaryFailed = false;
        try {
            RunAttempt({settings.PrimaryUpdateHost, "/updater.txt", "/"});
        } catch (const std::exception&) {
            DisconnectIfOpen();
            primaryFailed = true;  // the secondary server gets its turn; nothing is shown
        }
        if (primaryFailed) {
            try {
                RunAttempt(
                    {settings.SecondaryUpdateHost, "/qlx.public/updater.txt", "/qlx.public/"});
            } catch (const std::exception& failure) {
                DisconnectIfOpen();
                ReportFailure(failure, /*windowBeforeStatus=*/false);
            }
        }
    }
    ui_.RereadPackageList();
    ui_.SetHourglass(false);
    if (state_.TrayMode) {
        if (downloaded_) {
            ui_.SetMainWindowVisible(true);
            ui_.SetTrayIconVisible(false);
            ui_.MessageBox("Aktualizace byla úspěšně stažena a je připravena k nainstalování.   ",
                           shell::kInformationCaption, shell::MB_OK | shell::MB_ICONINFORMATION);
        } else {
            ui_.CloseMainWindow();
        }
    }
    state_.Busy = 0;
}

void DownloadRun::ReportFailure(const std::exception& failure, bool windowBeforeStatus) {
    ui_.SetHourglass(false);
    if (!windowBeforeStatus) ui_.SetStatusText("Chyba.");
    if (state_.TrayMode) {
        ui_.SetMainWindowVisible(true);
        ui_.SetTrayIconVisible(false);
    }
    if (windowBeforeStatus) ui_.SetStatusText("Chyba.");
    ui_.MessageBox(failure.what(), shell::kErrorCaption, shell::MB_OK | shell::MB_ICONERROR);
}

void DownloadRun::RunAttempt(const Attempt& attempt) {
    std::string baseUrl = ServerBaseUrl(attempt.Host);
    // With a publisher's key set, no package is kept without its signature.
    std::optional<PackageSignatureCheck> check;
    if (!settings_->UpdatePublicKey.empty()) check.emplace(settings_->UpdatePublicKey);
    client_.SetHost(baseUrl);
    std::string index = client_.Get(attempt.IndexPath);

    UpdateOffer offer = DecideUpdate(index, installedVersion_);
    if (!offer.Available) {
        ui_.SetStatusText("Dokončeno. Zatím není dostupná žádná novější verze. (" + baseUrl +
                          attempt.IndexPath + ")");
    } else {
        const std::string& name = offer.PackageName;
        if (!IsPlainFileName(name)) {
            throw shell::OperationError(
                "Aktualizační server nabízí balíček s neplatným názvem souboru.");
        }
        if (!platform::DirectoryExists(kInstallDir)) platform::CreateDirectory(kInstallDir);
        std::string target = std::string(kInstallDir) + "/" + name;
        if (platform::FileExists(target)) platform::DeleteFile(target);
        const std::string signatureTarget = SignatureFileName(target);
        if (check && platform::FileExists(signatureTarget)) platform::DeleteFile(signatureTarget);
        ui_.SetTrayHint("Stahování aktualizace \"" + name + "\"");
        state_.DownloadName = name;
        FetchPackage(attempt.PackageFolder, name, target, check ? &*check : nullptr);
        ui_.SetStatusText("Dokončeno. Aktualizace byla stažena a je připravena k nainstalování.");
        downloaded_ = true;
    }
    DisconnectIfOpen();
}

// The signature file's text; none when the server answers that it has none.
// A connection that fails is a failure of the attempt like any other.
std::optional<std::string> DownloadRun::FetchSignature(const std::string& path) {
    struct TooLarge {};
    std::string text;
    try {
        client_.Get(path, [&text](const char* data, std::size_t size) {
            text.append(data, size);
            // Larger than any signature file: the check refuses it as it is.
            if (text.size() > platform::kMinisignMaxSignatureSize) throw TooLarge{};
        });
    } catch (const TooLarge&) {
        DisconnectIfOpen();  // the rest of the body is not wanted
    } catch (const platform::HttpError& failure) {
        if (failure.Status() == 0) throw;
        return std::nullopt;
    }
    return text;
}

void DownloadRun::FetchPackage(const std::string& folder, const std::string& name,
                               const std::string& target, const PackageSignatureCheck* check) {
    std::optional<std::string> signature;
    if (check != nullptr) {
        signature =
            FetchSignature(folder + platform::PercentEncodePathSegment(SignatureFileName(name)));
        // Without a signature the package is not worth fetching.
        if (!signature) {
            throw shell::OperationError(
                UnsignedDownloadMessage(name, check->Problem(target, signature)));
        }
    }
    // The body streams to "<target>.part" and takes the package's name only
    // once it is complete; a failure on the way removes the partial file.
    PackageFile file(target);
    client_.Get(folder + platform::PercentEncodePathSegment(name),
                [&file](const char* data, std::size_t size) { file.Write(data, size); });
    file.Close();
    // The whole body is on disk and closed but has no name yet: it is checked
    // here, and a package that fails the check goes with its partial file.
    if (check == nullptr) {
        file.Commit();
        return;
    }
    std::string problem = check->Problem(file.PartPath(), signature);
    if (!problem.empty()) throw shell::OperationError(UnsignedDownloadMessage(name, problem));
    // The signature stays beside the package, for the reinstall to check again.
    const std::string signatureTarget = SignatureFileName(target);
    platform::WriteFileAtomically(signatureTarget, *signature);
    try {
        file.Commit();
    } catch (...) {
        platform::DeleteFile(signatureTarget);
        throw;
    }
}

void DownloadRun::IdHTTP1WorkBegin(std::int64_t total) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    state_.DownloadTotal = static_cast<std::int32_t>(total < kLargest ? total : kLargest);
}

void DownloadRun::IdHTTP1Work(std::int64_t count) {
    std::string progress = " (" + std::to_string(count / 1024) + "/" +
                           std::to_string(state_.DownloadTotal / 1024) + " kB)";
    ui_.SetStatusText("Stahování \"" + state_.DownloadName + "\"" + progress);
    ui_.SetTrayHint(state_.DownloadName + progress);
    ui_.ProcessMessages();
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 32 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

std::string UpdateUserAgent(const std::string& installedVersion) {
    return "Tarvolin " + installedVersion.substr(0, installedVersion.find_first_of("\r\n")) +
           " ( check update 2.1)";
}

void DownloadUpdates(shell::Wizard& wizard, platform::HttpClient& client,
                     const UpdateSettings& settings) {
    // A window event handled during a wait may press the button again; the
    // one client cannot serve two runs at once, so the second press is ignored.
    static bool running = false;
    if (running) return;
    running = true;
    try {
        DownloadRun(wizard, client).Run(settings);
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
}

void DownloadUpdates(shell::Wizard& wizard) {
    DownloadUpdates(wizard, platform::ProgramHttpClient(), UpdateSettingsFromEnvironment());
}

}  // namespace updates
