// The drop check against the emulator: the refusals it makes itself (lost
// source, no destination, a drop on a dragged line), the copy and move it
// hands to the object layer, the object layer's failure shown under its own
// message, and drops that arrive while a command runs.
#include "sdrag.h"
#include "viewsfixture.h"

namespace {

using testsupport::Emulator;
using namespace viewstest;

const char* const kStore =
    "message\tIn Tray\tFirst\n"
    "message\tIn Tray\tSecond\n"
    "message\tIn Tray\tThird\n"
    "folder\tFiling Cabinet\tProjects\n";

// The Filing Cabinet's window: a stand-in that only gives a handle.
constexpr WindowHandle kCabinetHandle = 4040;
int cabinetShow(WindowRecord* win, int, WindowRecord*)
{
    win->Handle = kCabinetHandle;
    win->State = UWL_STATE_SHOWN;
    return 0;
}
int cabinetUpdate(WindowRecord*, ChildRecord*, int, WindowUpdateKind) { return 0; }

class DropCheck : public ViewLogic {
protected:
    // The In Tray (shown by the fake view) and the Filing Cabinet.
    void openBoth()
    {
        openIntray();
        UccWindowModule cabinet{};
        cabinet.Show = cabinetShow;
        cabinet.Update = cabinetUpdate;
        Ucc_RegisterWindowModule(OBJ_FILINGCABINET, cabinet);
        tGlobalConfig.FileCabinetSort = SORT_TITLE;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindWinByWHandle(kCabinetHandle);
        ASSERT_NE(nullptr, cabinet_);
        ASSERT_NE(0, gptIntrayWin->Handle);
    }
    int cabinetLine(const std::string& title) const
    {
        int n = 1;
        for (const ChildRecord* c = cabinet_->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }
    // The store operations (copy, move) the emulator was asked for.
    static std::size_t storeOps(const Emulator& sim)
    {
        return commands(sim, "161").size() + commands(sim, "162").size();
    }
    WindowRecord* cabinet_ = nullptr;
};

TEST_F(DropCheck, RefusalsShowTheirOwnMessageAlone)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openBoth();
    const WindowHandle tray = gptIntrayWin->Handle;
    const int lines[] = {1, 3};
    struct Case {
        const char* name;
        WindowHandle source;
        WindowHandle destination;
        int position;
        int onLine;
        int copy;
        int error;
    };
    const Case cases[] = {
        {"no source", 0, kCabinetHandle, 0, 0, 1, 3252},
        {"a source no window has", 9999, kCabinetHandle, 0, 0, 1, 3252},
        {"released outside every window", tray, 0, 0, 0, 1, 3251},
        {"a destination no window has", tray, 9999, 1, 1, 0, 3251},
        {"on one of the dragged lines", tray, tray, 3, 1, 0, 3253},
        {"on the other dragged line, copying", tray, tray, 1, 1, 1, 3253},
    };
    for (const Case& c : cases) {
        boxes().clear();
        // Whatever a lower level left before must not show with the message.
        Err_SetLowLevel(2215);
        int position = c.position;
        Sdd_UserDragCommand(c.source, lines, 2, c.destination, &position, c.onLine, c.copy);
        ASSERT_EQ(1u, boxes().size()) << c.name;
        EXPECT_EQ(c.error, boxes()[0].user) << c.name;
        EXPECT_EQ(0, boxes()[0].low) << c.name;
        EXPECT_FALSE(boxes()[0].warning) << c.name;
    }
    EXPECT_EQ(0u, storeOps(sim));
    EXPECT_EQ(0, tGlobalError.userNumber);
}

TEST_F(DropCheck, APositionWithoutTheOnLineFlagIsNotLookedAt)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openBoth();
    const WindowHandle tray = gptIntrayWin->Handle;
    const int line = 2;
    int position = 2;  // a dragged line, but not on-line: the window itself
    Sdd_UserDragCommand(tray, &line, 1, tray, &position, 0, 0);
    // A move into its own container: nothing happens, nothing is shown.
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(0u, storeOps(sim));
    EXPECT_EQ(3, Uwl_CountChildren(gptIntrayWin));
}

TEST_F(DropCheck, ACopyOntoAFolderLineIsHandedToTheObjectLayer)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openBoth();
    const int lines[] = {1, 2};
    int position = cabinetLine("Projects");
    ASSERT_NE(0, position);
    const std::uint32_t projects = Uwl_FindChildByNo(cabinet_, position)->Attr.ItemRef;
    Sdd_UserDragCommand(gptIntrayWin->Handle, lines, 2, kCabinetHandle, &position, 1, 1);

    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0].text);
    const auto copies = commands(sim, "161");
    ASSERT_EQ(2u, copies.size());
    for (const auto& c : copies) {
        // command, code, session, field 2, source list (3), item (4), destination list (5), item (6)
        ASSERT_GT(c.size(), 7u);
        EXPECT_EQ(std::to_string(gptIntrayWin->ListRef), c[4]);
        EXPECT_EQ(std::to_string(cabinet_->ListRef), c[6]);
        EXPECT_EQ(std::to_string(projects), c[7]);
    }
    EXPECT_EQ(2u, sim.events("copy").size());
    EXPECT_TRUE(commands(sim, "162").empty());
    // A copy leaves the In Tray as it was.
    EXPECT_EQ(3, Uwl_CountChildren(gptIntrayWin));
}

TEST_F(DropCheck, AFailedMoveShowsTheObjectLayersReasonUnderItsMessage)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openBoth();
    const int line = 1;
    int position = 0;
    // The Filing Cabinet itself takes only folders: the server refuses.
    Sdd_UserDragCommand(gptIntrayWin->Handle, &line, 1, kCabinetHandle, &position, 1, 0);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3250, boxes()[0].user);
    EXPECT_NE(0, boxes()[0].low);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("Unable to complete copy/move operation.")) << boxes()[0].text;
    EXPECT_EQ(1u, commands(sim, "162").size());
    EXPECT_EQ(3, Uwl_CountChildren(gptIntrayWin));
}

TEST_F(DropCheck, ADropWhileACommandRunsIsIgnored)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openBoth();
    const int line = 1;
    int position = cabinetLine("Projects");
    // 1: another command runs; 2: a message is being read.
    for (int guard : {1, 2}) {
        for (WindowHandle destination : {kCabinetHandle, 0}) {
            GlobalInCallbackLoop = guard;
            Sdd_UserDragCommand(gptIntrayWin->Handle, &line, 1, destination, &position, 1, 1);
            EXPECT_EQ(guard, GlobalInCallbackLoop) << "the guard stays as it was";
            EXPECT_TRUE(boxes().empty());
            EXPECT_EQ(0u, storeOps(sim));
        }
    }
    GlobalInCallbackLoop = 0;
}

}  // namespace
