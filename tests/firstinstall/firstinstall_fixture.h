#pragma once

#include <string>
#include <vector>

#include "shell/wizard.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"

namespace firstinstall_test {

// A fresh installation folder with a recording window and launcher; the
// working folder is put back when the test ends.
class WizardFixture {
  public:
    WizardFixture();
    ~WizardFixture();

    testsupport::TempDir Dir;
    shell::WizardState State;
    testsupport::RecordingDesktop Ui;
    testsupport::RecordingLauncher Launcher;
    shell::Wizard Wizard{State, Ui, Launcher};

    std::string App(const std::string& relative) const { return State.AppDir + relative; }
    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;

  private:
    std::string startDir_;
};

}  // namespace firstinstall_test
