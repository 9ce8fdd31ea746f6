/*
 * Points each test's wizard at its own temporary folder, remembers the working folder so the
 * destructor can restore it, and gathers the texts of the boxes shown.
 */
#include "firstinstall_fixture.h"

#include "platform/files.h"

namespace firstinstall_test {

WizardFixture::WizardFixture() : startDir_(platform::GetCurrentDir()) {
    State.AppDir = Dir.Dir();
    State.StartDir = Dir.Path();
}

WizardFixture::~WizardFixture() { platform::SetCurrentDir(startDir_); }

std::vector<std::string> WizardFixture::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Ui.Boxes) texts.push_back(box.Text);
    return texts;
}

}  // namespace firstinstall_test
