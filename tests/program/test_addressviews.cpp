// The address dialogs in the whole program: a name typed into a list
// window, "More>" (Ctrl+X) opens the full address dialog on it, the X.400
// fields are typed into the X.400 dialog, OK in both, Return enters the
// composed name and the emulator checks it against its name directory.
// Return in the dialog acts on the button with the focus: Cancel keeps the
// name as it was, Help shows the help window and leaves the dialog.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "composeviews.h"
#include "programrun.h"
#include "xenv.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::waitForGone;

// Clicks at a point given in per cent of the window's width and in pixels
// from its bottom edge.
void clickAt(unsigned long window, int percentX, int fromBottom)
{
    const auto [width, height] = programtest::windowSize(window);
    programtest::clickIn(window, width * percentX / 100, height - fromBottom);
}

// The program logged on against the emulator, with the list "Project team"
// (the third line of the folder Projects) open.
class AddressViewsUnderX : public programtest::ComposeViewsUnderX {
protected:
    void SetUp() override
    {
        programtest::ComposeViewsUnderX::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sim_.ok());
        home_.write(".amlinsave", programtest::kDemoSaveFile);
        program_ = std::make_unique<Program>(programtest::programOptions(home_.path()));
        panel_ = programtest::logIn(*program_);
        ASSERT_NE(panel_, 0u);
        list_ = programtest::openFromProjects(*program_, panel_, 3, "^Distribution List - Project team$");
        ASSERT_NE(list_, 0u);
    }

    // The name checks the server was asked for, once there is one (at most
    // kWaitSeconds).
    std::vector<std::vector<std::string>> nameChecks() const
    {
        std::vector<std::vector<std::string>> checks;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
        while (checks.empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            checks = sim_.events("name-check");
        }
        return checks;
    }

    // A name typed into the list's entry field, then Ctrl+X: the full
    // address dialog on it (0 when it does not come).
    unsigned long fullDialogOn(const std::string& name) const
    {
        programtest::typeInto(list_, name);
        programtest::keyInto(list_, "ctrl+x");
        return programtest::waitForWindow("^Full Amberlin Address$");
    }

    // The full dialog on "Klaus Schmidt", fullKeys typed into it; then the
    // sub-dialog of the button at buttonPercent of the width (its title),
    // subText typed into it and OK. Return in the full dialog, whose button
    // still has the focus, is OK (the sub-dialog does not come again), and
    // Return in the list has the server check the expected name.
    void returnAfterSubDialog(const std::string& fullKeys, int buttonPercent, const std::string& title,
                              const std::string& subText, const std::string& expected)
    {
        const unsigned long full = fullDialogOn("Klaus Schmidt");
        ASSERT_NE(full, 0u) << program_->describe();
        if (!fullKeys.empty()) programtest::typeInto(full, fullKeys);
        clickAt(full, buttonPercent, 74);
        const unsigned long sub = programtest::waitForWindow("^" + title + "$");
        ASSERT_NE(sub, 0u) << program_->describe();
        programtest::typeInto(sub, subText);
        clickAt(sub, 20, 22);
        ASSERT_TRUE(waitForGone("^" + title + "$")) << program_->describe();
        programtest::keyInto(full, "Return");
        ASSERT_TRUE(waitForGone("^Full Amberlin Address$")) << program_->describe();
        EXPECT_FALSE(programtest::windowShown("^" + title + "$"));

        programtest::keyInto(list_, "Return");
        const auto checks = nameChecks();
        ASSERT_EQ(checks.size(), 1u) << program_->describe();
        EXPECT_EQ(checks[0].at(1), expected);
        endAfterUnknownName();
    }

    // The full dialog on "Klaus Schmidt", the surname changed to "Jones",
    // Tab past the eight fields to OK and Right `rights` times along the row
    // of OK, Cancel and Help; Return there. afterReturn answers what the
    // button did while the dialog is still up; once the dialog has gone,
    // Return in the list has the server check the expected name, which its
    // directory knows or not.
    void returnOnARowButton(int rights, const std::function<void(unsigned long)>& afterReturn,
                            const std::string& expected, bool known)
    {
        const unsigned long full = fullDialogOn("Klaus Schmidt");
        ASSERT_NE(full, 0u) << program_->describe();
        programtest::keyInto(full, "End");
        for (int k = 0; k < 7; ++k) programtest::keyInto(full, "BackSpace");
        programtest::typeInto(full, "Jones");
        for (int k = 0; k < 8; ++k) programtest::keyInto(full, "Tab");
        for (int k = 0; k < rights; ++k) programtest::keyInto(full, "Right");
        programtest::keyInto(full, "Return");
        afterReturn(full);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitForGone("^Full Amberlin Address$")) << program_->describe();

        programtest::keyInto(list_, "Return");
        const auto checks = nameChecks();
        ASSERT_EQ(checks.size(), 1u) << program_->describe();
        EXPECT_EQ(checks[0].at(1), expected);
        if (known) {
            // The name entered: the list, changed, is closed without saving.
            EXPECT_FALSE(programtest::windowShown("^Error No\\."));
            programtest::sendDeleteWindow(list_);
            const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
            ASSERT_NE(question, 0u) << program_->describe();
            programtest::keyInto(question, "Tab");
            programtest::keyInto(question, "Return");
            ASSERT_TRUE(waitForGone("^Distribution List - Project team$")) << program_->describe();
            endProgram();
        } else {
            endAfterUnknownName();
        }
    }

    // The server did not know the name entered: its error box is answered;
    // the list, unchanged, closes without a question; the program ends.
    void endAfterUnknownName()
    {
        const unsigned long box = programtest::waitForWindow("^Error No\\.");
        ASSERT_NE(box, 0u) << program_->describe();
        programtest::keyInto(box, "Return");
        ASSERT_TRUE(waitForGone("^Error No\\.")) << program_->describe();
        programtest::sendDeleteWindow(list_);
        ASSERT_TRUE(waitForGone("^Distribution List - Project team$")) << program_->describe();
        endProgram();
    }

    // The control panel closed: the program ends well.
    void endProgram()
    {
        programtest::sendDeleteWindow(panel_);
        int status = -1;
        ASSERT_TRUE(program_->waitExit(programtest::kWaitSeconds, &status)) << program_->describe();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << testsupport::describeStatus(status) << "\n" << program_->describe();
    }

    testsupport::Emulator sim_;
    TempDir home_;
    std::unique_ptr<Program> program_;
    unsigned long panel_ = 0;
    unsigned long list_ = 0;
};

TEST_F(AddressViewsUnderX, X400FieldsTypedInTheDialogsReachTheNameCheck)
{
    Program& program = *program_;
    const unsigned long list = list_;

    const unsigned long full = fullDialogOn("Klaus Schmidt");
    ASSERT_NE(full, 0u) << program.describe();
    // "X.400 Address": the left button under the fields.
    clickAt(full, 30, 74);
    const unsigned long x400 = programtest::waitForWindow("^X.400 Address$");
    ASSERT_NE(x400, 0u) << program.describe();
    // The organisation has the focus; Tab goes on to the country and the
    // administration domain. A country with a letter among three
    // characters is marked, and corrected.
    programtest::typeInto(x400, "Initech\tD1E\t");
    programtest::keyInto(x400, "shift+Tab");
    for (const char* key : {"End", "BackSpace", "BackSpace", "BackSpace"}) programtest::keyInto(x400, key);
    programtest::typeInto(x400, "DE\tDBP");
    // OK.
    clickAt(x400, 20, 22);
    ASSERT_TRUE(waitForGone("^X.400 Address$")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Amberlin Client$"));
    clickAt(full, 20, 25);
    ASSERT_TRUE(waitForGone("^Full Amberlin Address$")) << program.describe();

    // Return enters the edited name; Auto Name Check has the server check
    // it: the X.400 fields typed, and the name completed.
    programtest::keyInto(list, "Return");
    const std::string composed = "Schmidt\x1dKlaus\x1d\x1d\x1d\x1d\x1d\x1d\x1dInitech\x1d" "DE\x1d" "DBP";
    const auto checks = nameChecks();
    ASSERT_EQ(checks.size(), 1u) << program.describe();
    EXPECT_EQ(checks[0].at(1), composed);
    EXPECT_EQ(checks[0].at(2), "0");
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    // Closed without saving.
    programtest::sendDeleteWindow(list);
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    programtest::keyInto(question, "Tab");
    programtest::keyInto(question, "Return");
    ASSERT_TRUE(waitForGone("^Distribution List - Project team$")) << program.describe();
    endProgram();
}

// The whole road of a first organisational unit with parentheses: typed in
// the full dialog, an organisation in the X.400 dialog, Return in the full
// dialog (its X.400 Address button still has the focus) is OK, Return in
// the list enters the name: the server checks the fields as typed.
TEST_F(AddressViewsUnderX, ReturnAfterTheX400DialogIsOKAndTheUnitArrivesWhole)
{
    // Surname, given name, initials, generation, then the first unit.
    returnAfterSubDialog("\t\t\t\tOps (EU)", 30, "X.400 Address", "Acme",
                         "Schmidt\x1dKlaus\x1d\x1d\x1dOps (EU)\x1d\x1d\x1d\x1d" "Acme");
}

// Return after the foreign address dialog is OK of the full dialog too; the
// address reaches the name check as typed.
TEST_F(AddressViewsUnderX, ReturnAfterTheForeignDialogIsOK)
{
    returnAfterSubDialog("", 70, "Foreign Address", "k.schmidt@example.org",
                         "Schmidt\x1dKlaus" + std::string(14, '\x1d') + "FGNADR1\x1dk.schmidt@example.org");
}

// Return on Cancel, which has the focus, cancels: the name is checked as it
// was before the surname was changed.
TEST_F(AddressViewsUnderX, ReturnOnCancelKeepsTheNameAsItWas)
{
    returnOnARowButton(1, [](unsigned long) {}, "Schmidt\x1dKlaus", true);
}

// Return on Help shows the help window over the dialog, which stays up
// with the edit; once the help window is closed, Left twice to OK and
// Return: the changed surname is checked.
TEST_F(AddressViewsUnderX, ReturnOnHelpShowsHelpAndLeavesTheDialog)
{
    returnOnARowButton(
        2,
        [this](unsigned long full) {
            const unsigned long help = programtest::waitForWindow("^Amberlin Client Help$");
            ASSERT_NE(help, 0u) << program_->describe();
            EXPECT_TRUE(programtest::windowShown("^Full Amberlin Address$"));
            programtest::sendDeleteWindow(help);
            ASSERT_TRUE(waitForGone("^Amberlin Client Help$")) << program_->describe();
            EXPECT_TRUE(programtest::windowShown("^Full Amberlin Address$"));
            programtest::keyInto(full, "Left");
            programtest::keyInto(full, "Left");
            programtest::keyInto(full, "Return");
        },
        "Jones\x1dKlaus", false);
}

}  // namespace
