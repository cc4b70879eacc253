// The send window in the whole program: Send a Message from the control
// panel (Ctrl+S), a subject typed over the selected "Untitled", a recipient
// typed into the recipient pane, Mail, and the message delivered by the
// emulator to the recipient's In Tray.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "composeviews.h"
#include "programrun.h"
#include "xenv.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::waitForGone;

// The deliveries the emulator logged, waiting a while for the first.
std::vector<std::vector<std::string>> deliveries(const testsupport::Emulator& sim)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
    while (sim.events("deliver").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return sim.events("deliver");
}

class SendViewsUnderX : public programtest::ComposeViewsUnderX {};

TEST_F(SendViewsUnderX, SendAMessageFromTheControlPanelIsDelivered)
{
    TempDir mailbox;
    std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", mailbox.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    testsupport::EmulatorOptions options;
    options.mailbox = mailbox.path();
    testsupport::Emulator sim(options);
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    Program program(programtest::programOptions(home.path()));

    const unsigned long panel = programtest::logIn(program);
    ASSERT_NE(panel, 0u);

    programtest::keyInto(panel, "ctrl+s");
    const unsigned long send = programtest::waitForWindow("^Send Message$");
    ASSERT_NE(send, 0u) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    // The subject has the focus with "Untitled" selected: typing replaces it.
    programtest::typeInto(send, "Lunch plans");
    // A category command (Ctrl+T, TO:) leaves the focus in the entry field.
    programtest::keyInto(send, "ctrl+t");
    programtest::typeInto(send, "John J. Smith/Sales/Acme/US");
    programtest::keyInto(send, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(programtest::windowShown("^Error No\\.")) << program.describe();

    // Mail: the left button of the row along the bottom.
    const auto [width, height] = programtest::windowSize(send);
    ASSERT_GT(width, 0);
    programtest::clickIn(send, 10 + (width - 20) * 20 / 100, height - 28);
    const auto delivered = deliveries(sim);
    ASSERT_EQ(delivered.size(), 1u) << program.describe();
    EXPECT_EQ(delivered[0][1], "jsmith");
    EXPECT_EQ(delivered[0][2], "Lunch plans");
    ASSERT_TRUE(waitForGone("^Send Message$")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
}

}  // namespace
