// The Filing Cabinet and folder windows in the test process, logged in
// against the emulator with the sample mailbox: the Filing Cabinet opened
// from the control panel, folders opened by a double click, headings and
// lines read back, sorting from the View menu, the window manager's Close
// and several folder windows at once.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"
#include "xenv.h"

#include "dattrib.h"
#include "sdialogs.h"
#include "sfolder.h"
#include "vstandrd.h"
#include "wcreate.h"
#include "ulayout.h"
#include "vglobals.h"
#include "wfolder.h"

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::compoundText;
using testsupport::pressButton;

// What the window manager's Close sends.
void sendDeleteWindow(Widget shell) {
  Display* display = XtDisplay(shell);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = XtWindow(shell);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
  XFlush(display);
}

// The Filing Cabinet shows title and date only; the folders keep the
// default layout of all four columns.
const int kFilingLayout[4] = {0, -1, -1, 45};

class FolderWindowsTest : public MailWindowsFixture {
 protected:
  void SetUp() override {
    MailWindowsFixture::SetUp();
    for (int& s : gFoldersInUse) s = 0;
    std::memcpy(tGlobalConfig.FilingLayout, kFilingLayout, sizeof kFilingLayout);
    Sfo_RegisterFolders();
  }
  void TearDown() override {
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
      if ((w->Attr.Type == OBJ_FILINGCABINET || w->Attr.Type == OBJ_FOLDER) && w->State == UWL_STATE_SHOWN) {
        Sfo_HideFolderWindow(w);
      }
    }
    MailWindowsFixture::TearDown();
    for (int& s : gFoldersInUse) s = 0;
  }

  // Logs in and presses the control panel's Filing Cabinet button; the
  // Filing Cabinet's record.
  WindowRecord* openCabinet() {
    Widget panel = login();
    EXPECT_NE(panel, nullptr);
    if (panel == nullptr) return nullptr;
    pressButton(child(panel, "cmFileBtnGgt"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, 4);
    EXPECT_NE(cabinet, nullptr);
    if (cabinet != nullptr) {
      EXPECT_EQ(cabinet->State, UWL_STATE_SHOWN);
    }
    return cabinet;
  }

  // The lines of a record as its window lays them out.
  static std::vector<std::string> recordLines(const WindowRecord* win, const int* layout) {
    ColumnStops stops{};
    Ula_SortLayoutColumns(layout, stops);
    std::vector<std::string> out;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) {
      out.push_back(Vgl_FormatString(Ula_FormatChildString(&c->Attr, layout, ULA_KIND_FOLDER), stops));
    }
    return out;
  }

  // Double-clicks the line that starts with the title in the window of the
  // container; the record opened, NULL when none.
  static WindowRecord* doubleClick(WindowRecord* container, const std::string& title) {
    Widget list = Wfo_GetList(container->Handle);
    EXPECT_NE(list, nullptr);
    if (list == nullptr) return nullptr;
    const int position = positionOf(list, title);
    EXPECT_GT(position, 0) << title;
    if (position == 0) return nullptr;
    const std::uint32_t ref = Uwl_FindChildByNo(container, position)->Attr.ItemRef;
    XmListDeselectAllItems(list);
    XmListSelectPos(list, position, False);
    XmListCallbackStruct cbs{};
    cbs.reason = XmCR_DEFAULT_ACTION;
    cbs.item_position = position;
    XtCallCallbacks(list, XmNdefaultActionCallback, &cbs);
    return Uwl_FindOpenWindow(container, ref);
  }

  // Each column name of the heading starts at its column, hidden ones are
  // not there.
  static void expectHeading(Widget shell, const int* layout) {
    const std::string heading = compoundText(child(shell, "foHeadingLabel"), XmNlabelString);
    const char* const names[] = {"Title", "Creator", "Type", "Created"};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(names[i]);
      if (layout[i] < 0) {
        EXPECT_EQ(heading.find(names[i]), std::string::npos) << heading;
        continue;
      }
      const size_t start = static_cast<size_t>(layout[i]);
      ASSERT_GE(heading.size(), start + std::strlen(names[i])) << heading;
      EXPECT_EQ(heading.substr(start, std::strlen(names[i])), names[i]) << heading;
    }
  }

  static std::vector<std::string> titlesOf(const WindowRecord* win) {
    std::vector<std::string> out;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
    return out;
  }
};

TEST_F(FolderWindowsTest, TheCabinetAndAFolderShowTheirHeadingsLinesAndViewMenu) {
  ASSERT_TRUE(sim_->ok());
  WindowRecord* cabinet = openCabinet();
  ASSERT_NE(cabinet, nullptr);
  Widget fcShell = Wfo_GetShell(cabinet->Handle);
  ASSERT_NE(fcShell, nullptr);
  EXPECT_STREQ(XtName(fcShell), "wfolder");
  EXPECT_EQ(shellTitle(fcShell), "Filing Cabinet");
  ASSERT_TRUE(pumpUntil([&] { return isMapped(fcShell); }));
  expectHeading(fcShell, kFilingLayout);
  Widget fcList = child(fcShell, "foScrolledList");
  const std::vector<std::string> fcLines = listItems(fcList);
  EXPECT_EQ(fcLines, recordLines(cabinet, kFilingLayout));
  // The sample's Filing Cabinet: the Waste Basket first, then its folders.
  ASSERT_EQ(fcLines.size(), 3u);
  EXPECT_EQ(fcLines[0].rfind("Waste Basket", 0), 0u);
  EXPECT_GT(positionOf(fcList, "Projects"), 0);
  EXPECT_GT(positionOf(fcList, "Company Notices"), 0);
  EXPECT_TRUE(XmToggleButtonGadgetGetState(child(fcShell, "foUnsorted")));

  WindowRecord* projects = doubleClick(cabinet, "Projects");
  ASSERT_NE(projects, nullptr);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(projects->State, UWL_STATE_SHOWN);
  Widget shell = Wfo_GetShell(projects->Handle);
  ASSERT_NE(shell, nullptr);
  EXPECT_NE(shell, fcShell);
  EXPECT_EQ(shellTitle(shell), "Folder - Projects");
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));
  expectHeading(shell, tGlobalConfig.FolderLayout);
  Widget list = child(shell, "foScrolledList");
  EXPECT_EQ(listItems(list), recordLines(projects, tGlobalConfig.FolderLayout));
  EXPECT_EQ((std::vector<std::string>{"Amberlin", "Meeting notes", "Project team"}), titlesOf(projects));

  // Sorting from the View menu: the toggle the user sets reorders this
  // window's lines and the menu shows the one order in force. Types: the
  // folder Amberlin (-101), the distribution list Project team (1166), the
  // text Meeting notes (1167).
  struct SortCase {
    const char* toggle;
    bool reverseAfter;
    const char* setAfter;  // the sort toggle set afterwards
    std::vector<std::string> titles;
  };
  const SortCase cases[] = {
      {"foSortTitle", false, "foSortTitle", {"Amberlin", "Meeting notes", "Project team"}},
      {"foSortReverse", true, "foSortTitle", {"Project team", "Meeting notes", "Amberlin"}},
      {"foSortType", true, "foSortType", {"Meeting notes", "Project team", "Amberlin"}},
      // The user unsetting the order in force keeps it, and its toggle set.
      {"foSortType", true, "foSortType", {"Meeting notes", "Project team", "Amberlin"}},
      {"foSortReverse", false, "foSortType", {"Amberlin", "Project team", "Meeting notes"}},
      {"foUnsorted", false, "foUnsorted", {"Amberlin", "Meeting notes", "Project team"}},
  };
  const char* const sortToggles[] = {"foSortDate", "foSortCreator", "foSortTitle", "foSortType", "foUnsorted"};
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.toggle);
    Widget toggle = child(shell, c.toggle);
    ASSERT_NE(toggle, nullptr);
    XmToggleButtonGadgetSetState(toggle, !XmToggleButtonGadgetGetState(toggle), True);
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(GlobalInCallbackLoop, 0);
    EXPECT_EQ(titlesOf(projects), c.titles);
    EXPECT_EQ(listItems(list), recordLines(projects, tGlobalConfig.FolderLayout));
    EXPECT_EQ(XmToggleButtonGadgetGetState(child(shell, "foSortReverse")) == True, c.reverseAfter);
    for (const char* other : sortToggles) {
      EXPECT_EQ(XmToggleButtonGadgetGetState(child(shell, other)) == True, std::string(other) == c.setAfter)
          << other;
    }
    EXPECT_EQ(tGlobalConfig.FolderSort, projects->SortOrder);
  }
  // The Filing Cabinet's window, order and setting stayed as they were.
  EXPECT_EQ(listItems(fcList), fcLines);
  EXPECT_EQ(tGlobalConfig.FileCabinetSort, SORT_ITEMREF);
  EXPECT_TRUE(XmToggleButtonGadgetGetState(child(fcShell, "foUnsorted")));
  EXPECT_FALSE(XmToggleButtonGadgetGetState(child(fcShell, "foSortReverse")));

  // The menus carry every entry under its name.
  const char* const entries[] = {"menu2_p1_b4", "menu2_p1_b2", "menu2_p2_b1", "menu2_p2_b24", "menu2_p2_b23",
                                 "menu2_p2_b7", "menu2_p2_b21", "menu2_p2_b20", "menu2_p2_b18", "menu2_p2_b13",
                                 "menu2_p4_b4", "menu2_p4_b3", "menu2_p4_b2", "menu2_p4_b1"};
  for (const char* name : entries) EXPECT_NE(XtNameToWidget(shell, (std::string("*") + name).c_str()), nullptr) << name;
  EXPECT_EQ(compoundText(child(shell, "menu2_p2_b24"), XmNlabelString), "Open");
  EXPECT_EQ(compoundText(child(shell, "menu2_p2_b13"), XmNacceleratorText), "Del");
  Widget help = nullptr;
  XtVaGetValues(child(shell, "foMenuBar"), XmNmenuHelpWidget, &help, nullptr);
  EXPECT_EQ(help, child(shell, "foHelpMenu"));
}

TEST_F(FolderWindowsTest, TwoFolderWindowsKeepTheirOwnListsAndTheWindowManagersCloseKeepsTheirPlace) {
  ASSERT_TRUE(testsupport::startWindowManager());
  ASSERT_TRUE(sim_->ok());
  WindowRecord* cabinet = openCabinet();
  ASSERT_NE(cabinet, nullptr);
  WindowRecord* projects = doubleClick(cabinet, "Projects");
  WindowRecord* notices = doubleClick(cabinet, "Company Notices");
  ASSERT_NE(projects, nullptr);
  ASSERT_NE(notices, nullptr);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(projects->Slot, 1);
  EXPECT_EQ(notices->Slot, 2);
  EXPECT_EQ(gFoldersInUse[1], 1);
  EXPECT_EQ(gFoldersInUse[2], 2);  // a read-only folder
  Widget projectsShell = Wfo_GetShell(projects->Handle);
  Widget noticesShell = Wfo_GetShell(notices->Handle);
  EXPECT_EQ(shellTitle(noticesShell), "Folder - Company Notices");
  ASSERT_TRUE(pumpUntil([&] { return isMapped(projectsShell) && isMapped(noticesShell); }));
  Widget projectsList = child(projectsShell, "foScrolledList");
  Widget noticesList = child(noticesShell, "foScrolledList");
  EXPECT_NE(projectsList, noticesList);
  EXPECT_EQ(listItems(projectsList), recordLines(projects, tGlobalConfig.FolderLayout));
  EXPECT_EQ(listItems(noticesList), recordLines(notices, tGlobalConfig.FolderLayout));
  ASSERT_EQ(listItems(noticesList).size(), 1u);
  EXPECT_EQ(listItems(noticesList)[0].rfind("Holiday calendar", 0), 0u);
  EXPECT_EQ(listItems(projectsList).size(), 3u);

  // A double click in one window opens its own entry: a folder in slot 3.
  WindowRecord* amberlin = doubleClick(projects, "Amberlin");
  ASSERT_NE(amberlin, nullptr);
  EXPECT_EQ(amberlin->Slot, 3);
  EXPECT_EQ(shellTitle(Wfo_GetShell(amberlin->Handle)), "Folder - Amberlin");
  EXPECT_EQ(listItems(noticesList), recordLines(notices, tGlobalConfig.FolderLayout));
  EXPECT_TRUE(gErrorTitles.empty());

  // The window manager's Close on the read-only folder: its window goes,
  // its slot's place is kept, the others stay.
  const WindowPos projectsPos = tGlobalConfig.FolderPos[1];
  XtVaSetValues(noticesShell, XmNwidth, 640, XmNheight, 260, nullptr);
  ASSERT_TRUE(pumpUntil([&] {
    Dimension w = 0, h = 0;
    XtVaGetValues(noticesShell, XmNwidth, &w, XmNheight, &h, nullptr);
    return w == 640 && h == 260;
  }));
  const WindowHandle noticesHandle = notices->Handle;
  sendDeleteWindow(noticesShell);
  ASSERT_TRUE(pumpUntil([&] { return Uwl_FindWinByWHandle(noticesHandle) == nullptr; }));
  EXPECT_TRUE(gErrorTitles.empty());
  EXPECT_TRUE(pumpUntil([&] { return !isMapped(noticesShell); }));
  EXPECT_EQ(tGlobalConfig.FolderPos[2].width, 640);
  EXPECT_EQ(tGlobalConfig.FolderPos[2].height, 260);
  EXPECT_EQ(tGlobalConfig.FolderPos[1].width, projectsPos.width);
  EXPECT_EQ(tGlobalConfig.FolderPos[1].height, projectsPos.height);
  EXPECT_EQ(gFoldersInUse[2], 0);
  EXPECT_TRUE(isMapped(projectsShell));
  EXPECT_EQ(listItems(projectsList), recordLines(projects, tGlobalConfig.FolderLayout));

  // Opened again it takes slot 2 and that place, in the instance that is
  // free.
  WindowRecord* again = doubleClick(cabinet, "Company Notices");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Slot, 2);
  Widget againShell = Wfo_GetShell(again->Handle);
  EXPECT_EQ(againShell, noticesShell);
  ASSERT_TRUE(pumpUntil([&] { return isMapped(againShell); }));
  Dimension width = 0, height = 0;
  XtVaGetValues(againShell, XmNwidth, &width, XmNheight, &height, nullptr);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 260);
  EXPECT_EQ(listItems(child(againShell, "foScrolledList")), recordLines(again, tGlobalConfig.FolderLayout));

  // Close from the Action menu of the Filing Cabinet: its folders stay.
  Widget fcShell = Wfo_GetShell(cabinet->Handle);
  pressButton(child(fcShell, "menu2_p1_b2"));
  EXPECT_TRUE(gErrorTitles.empty());
  EXPECT_EQ(cabinet->State, UWL_STATE_HALFOPEN);
  EXPECT_TRUE(pumpUntil([&] { return !isMapped(fcShell); }));
  EXPECT_TRUE(isMapped(projectsShell));
  EXPECT_EQ(gFoldersInUse[0], 0);
}

// Every view call names its window by handle; the file's widget variables
// hold whichever instance was used last. Each call below is made while
// another folder window's instance is current, and must change its own
// window only.
TEST_F(FolderWindowsTest, EveryViewCallWorksOnItsOwnWindowWhicheverInstanceIsCurrent) {
  ASSERT_TRUE(sim_->ok());
  WindowRecord* cabinet = openCabinet();
  ASSERT_NE(cabinet, nullptr);
  WindowRecord* projects = doubleClick(cabinet, "Projects");
  WindowRecord* notices = doubleClick(cabinet, "Company Notices");
  ASSERT_NE(projects, nullptr);
  ASSERT_NE(notices, nullptr);
  ASSERT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  const int* layout = tGlobalConfig.FolderLayout;
  Widget projectsShell = Wfo_GetShell(projects->Handle);
  Widget noticesShell = Wfo_GetShell(notices->Handle);
  Widget projectsList = child(projectsShell, "foScrolledList");
  Widget noticesList = child(noticesShell, "foScrolledList");
  ASSERT_TRUE(pumpUntil([&] { return isMapped(projectsShell) && isMapped(noticesShell); }));
  ASSERT_EQ(listItems(projectsList).size(), 3u);
  ASSERT_EQ(listItems(noticesList).size(), 1u);

  ColumnStops stops{};
  Ula_SortLayoutColumns(layout, stops);
  auto lineOf = [&](const ChildRecord* c) {
    return std::string(Vgl_FormatString(Ula_FormatChildString(&c->Attr, layout, ULA_KIND_FOLDER), stops));
  };
  ChildRecord* first = Uwl_FindChildByNo(projects, 1);
  ChildRecord* third = Uwl_FindChildByNo(projects, 3);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  const std::string firstLine = lineOf(first);
  const std::string thirdLine = lineOf(third);

  struct Step {
    const char* what;
    std::function<int()> call;
    std::function<std::vector<std::string>(std::vector<std::string>)> expect;  // from the lines before
  };
  const Step steps[] = {
      {"a line added", [&] { return Sfo_UpdateFolderDisplay(projects, third, 1, UCC_UPDATE_ADDED); },
       [&](std::vector<std::string> l) { l.insert(l.begin(), thirdLine); return l; }},
      {"a line replaced", [&] { return Sfo_UpdateFolderDisplay(projects, first, 1, UCC_UPDATE_CHANGED); },
       [&](std::vector<std::string> l) { l[0] = firstLine; return l; }},
      {"a line deleted", [&] { return Sfo_UpdateFolderDisplay(projects, nullptr, 2, UCC_UPDATE_DELETED); },
       [&](std::vector<std::string> l) { l.erase(l.begin() + 1); return l; }},
      {"refilled", [&] { return lSfo_RefreshWindow(projects); },
       [&](std::vector<std::string>) { return recordLines(projects, layout); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::vector<std::string> before = listItems(projectsList);
    const std::vector<std::string> noticesBefore = listItems(noticesList);
    XmListSelectPos(noticesList, 1, False);
    (void)Wfo_GetList(notices->Handle);  // the other window's instance is current
    EXPECT_EQ(s.call(), 0);
    EXPECT_EQ(listItems(projectsList), s.expect(before));
    EXPECT_EQ(listItems(noticesList), noticesBefore);
    int selected = 0;
    XtVaGetValues(noticesList, XmNselectedItemCount, &selected, nullptr);
    EXPECT_EQ(selected, 1);  // only the window added to loses its selection
    XmListDeselectAllItems(noticesList);
  }

  // The View menu of the window named.
  const char* const toggles[] = {"foSortDate", "foSortCreator", "foSortTitle", "foSortType", "foUnsorted"};
  auto menuOf = [&](Widget shell) {
    std::vector<bool> on;
    for (const char* t : toggles) on.push_back(XmToggleButtonGadgetGetState(child(shell, t)) == True);
    on.push_back(XmToggleButtonGadgetGetState(child(shell, "foSortReverse")) == True);
    return on;
  };
  const std::vector<bool> noticesMenu = menuOf(noticesShell);
  (void)Wfo_GetList(notices->Handle);
  Wfo_SetSortMenu(2, 1, projects->Handle);
  EXPECT_EQ(menuOf(projectsShell), (std::vector<bool>{false, true, false, false, false, true}));
  EXPECT_EQ(menuOf(noticesShell), noticesMenu);

  // Hiding the window that is not current: its own place goes into its own
  // slot, and only its shell goes.
  XtVaSetValues(projectsShell, XmNwidth, 610, XmNheight, 230, nullptr);
  XtVaSetValues(noticesShell, XmNwidth, 520, XmNheight, 170, nullptr);
  ASSERT_TRUE(pumpUntil([&] {
    Dimension w = 0, h = 0;
    XtVaGetValues(projectsShell, XmNwidth, &w, XmNheight, &h, nullptr);
    return w == 610 && h == 230;
  }));
  const WindowPos noticesPos = tGlobalConfig.FolderPos[notices->Slot];
  (void)Wfo_GetList(notices->Handle);
  Sfo_HideFolderWindow(projects);
  EXPECT_EQ(tGlobalConfig.FolderPos[1].width, 610);
  EXPECT_EQ(tGlobalConfig.FolderPos[1].height, 230);
  EXPECT_EQ(tGlobalConfig.FolderPos[notices->Slot].width, noticesPos.width);
  EXPECT_EQ(tGlobalConfig.FolderPos[notices->Slot].height, noticesPos.height);
  EXPECT_TRUE(pumpUntil([&] { return !isMapped(projectsShell); }));
  EXPECT_TRUE(isMapped(noticesShell));
  EXPECT_EQ(notices->State, UWL_STATE_SHOWN);
  EXPECT_TRUE(gErrorTitles.empty());
}

int selectedCount(Widget list) {
  int count = 0;
  XtVaGetValues(list, XmNselectedItemCount, &count, nullptr);
  return count;
}

TEST_F(FolderWindowsTest, DeletingFromTheMenuMovesTheItemAndClearsTheSelectionWhereItArrives) {
  ASSERT_TRUE(sim_->ok());
  WindowRecord* cabinet = openCabinet();
  ASSERT_NE(cabinet, nullptr);
  WindowRecord* basket = doubleClick(cabinet, "Waste Basket");
  WindowRecord* projects = doubleClick(cabinet, "Projects");
  ASSERT_NE(basket, nullptr);
  ASSERT_NE(projects, nullptr);
  Widget basketList = Wfo_GetList(basket->Handle);
  Widget projectsShell = Wfo_GetShell(projects->Handle);
  Widget projectsList = child(projectsShell, "foScrolledList");
  ASSERT_EQ(listItems(basketList).size(), 1u);  // the sample's Old draft
  XmListSelectPos(basketList, 1, False);
  ASSERT_EQ(selectedCount(basketList), 1);

  const int notes = positionOf(projectsList, "Meeting notes");
  ASSERT_GT(notes, 0);
  XmListDeselectAllItems(projectsList);
  XmListSelectPos(projectsList, notes, False);
  pressButton(child(projectsShell, "menu2_p2_b13"));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(GlobalInCallbackLoop, 0);

  EXPECT_EQ((std::vector<std::string>{"Amberlin", "Project team"}), titlesOf(projects));
  EXPECT_EQ(listItems(projectsList), recordLines(projects, tGlobalConfig.FolderLayout));
  // The item arrived in the Waste Basket's window, whose selection went.
  EXPECT_EQ(listItems(basketList), recordLines(basket, tGlobalConfig.FolderLayout));
  ASSERT_EQ(listItems(basketList).size(), 2u);
  EXPECT_GT(positionOf(basketList, "Meeting notes"), 0);
  EXPECT_EQ(selectedCount(basketList), 0);

  // Nothing selected: the Delete entry says so and deletes nothing.
  XmListDeselectAllItems(projectsList);
  pressButton(child(projectsShell, "menu2_p2_b13"));
  ASSERT_EQ(gErrorTitles.size(), 1u);
  EXPECT_EQ(gErrorTitles[0], "Error No. 1555-0");
  EXPECT_EQ(titlesOf(projects).size(), 2u);
}

// The window manager's Close of a shell, and a flag that its handling has
// run (the test's handler is called after the window's own).
bool gCloseDelivered = false;
void noteClose(Widget, XtPointer, XEvent* event, Boolean*) {
  if (event->type == ClientMessage &&
        static_cast<Atom>(event->xclient.data.l[0]) == XInternAtom(event->xclient.display, "WM_DELETE_WINDOW", False))
        gCloseDelivered = true;
}
void closeAndWait(Widget shell) {
  gCloseDelivered = false;
  sendDeleteWindow(shell);
  pumpUntil([] { return gCloseDelivered; });
}

// Each item dialog of a folder window, and the boxes of its command, with
// the folder window closed by the window manager while they are up: the
// command holds the window's record, so the close waits (it is dropped),
// the dialog's work lands in the window, and the window is still there.
TEST_F(FolderWindowsTest, AFolderWindowClosedWhileItsItemDialogsAreUpStaysUntilTheyEnd) {
  ASSERT_TRUE(testsupport::startWindowManager());
  ASSERT_TRUE(sim_->ok());
  SdgFileChooserHook previousChooser = Sdg_SetFileChooserHook(Wdg_ShowExportDialog);
  SdgQuestionHook previousQuestion = Sdg_SetQuestionHook(nullptr);  // the real box
  char pattern[] = "/tmp/amlin-foldersx-XXXXXX";
  const std::string files = mkdtemp(pattern);
  WindowRecord* cabinet = openCabinet();
  ASSERT_NE(cabinet, nullptr);
  WindowRecord* projects = doubleClick(cabinet, "Projects");
  ASSERT_NE(projects, nullptr);
  const WindowHandle handle = projects->Handle;
  Widget shell = Wfo_GetShell(handle);
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));
  XtAddEventHandler(shell, NoEventMask, True, noteClose, nullptr);
  const std::string exported = files + "/notes.txt";
  std::ofstream(exported) << "keep me\n";

  struct Case {
    const char* name;
    int code;
    const char* entry;                    // the selected line, "" none
    std::function<void()> answer;         // runs inside the dialog's loop
    std::function<bool()> done;           // what the user sees afterwards
  };
  const Case cases[] = {
      {"Copy To File, its chooser and the overwrite question", SFO_CMD_COPYTOFILE, "Meeting notes",
       [&] {
         Widget chooser = Wdg_GetExportDialog();
         closeAndWait(shell);
         XmString chosen = XmStringCreateLtoR(const_cast<char*>(exported.c_str()), XmFONTLIST_DEFAULT_TAG);
         XtVaSetValues(chooser, XmNtextString, chosen, nullptr);
         XmStringFree(chosen);
         testsupport::runFromTimer([&] {
           Widget box = W_GetStandardBox();
           closeAndWait(shell);
           pressButton(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));  // "Yes"
         });
         pressButton(XmFileSelectionBoxGetChild(chooser, XmDIALOG_OK_BUTTON));
       },
       [&] {
         std::ifstream in(exported);
         return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) ==
                "Notes of the project meeting\n- plan the demo\n- check the server emulator\n";
       }},
      {"Create New", SFO_CMD_CREATENEW, "",
       [&] {
         Widget dialog = Wcr_GetCreateDialog();
         closeAndWait(shell);
         XmTextFieldSetString(child(dialog, "crNewNameText"), const_cast<char*>("Made while closing"));
         XmListSelectPos(child(dialog, "crTypesList"), 1, False);
         pressButton(child(dialog, "coOKButtonGgt1"));
         closeAndWait(shell);
         pressButton(child(dialog, "coCancelButtonGgt1"));
       },
       [&] {
         const std::vector<std::string> lines = listItems(child(shell, "foScrolledList"));
         for (const std::string& line : lines)
           if (line.rfind("Made while closing", 0) == 0) return lines == recordLines(projects, tGlobalConfig.FolderLayout);
         return false;
       }},
      {"Attributes", SFO_CMD_ATTRIBUTES, "Meeting notes",
       [&] {
         Widget dialog = Was_GetAttributesDialog();
         closeAndWait(shell);
         XmTextFieldSetString(child(dialog, "asTitleText"), const_cast<char*>("Minutes"));
         pressButton(child(dialog, "asOKButtonGgt1"));
       },
       [&] {
         const std::vector<std::string> lines = listItems(child(shell, "foScrolledList"));
         for (const std::string& line : lines)
           if (line.rfind("Minutes", 0) == 0) return lines == recordLines(projects, tGlobalConfig.FolderLayout);
         return false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gErrorTitles.clear();
    int position = 0;
    if (c.entry[0] != '\0') {
      position = positionOf(child(shell, "foScrolledList"), c.entry);
      ASSERT_GT(position, 0);
    }
    bool answered = false;
    testsupport::runFromTimer([&] {
      answered = true;
      c.answer();
    });
    Sfo_UserCommand(handle, c.code, &position, position != 0 ? 1 : 0);
    testsupport::processPending();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ(GlobalInCallbackLoop, 0);
    ASSERT_EQ(Uwl_FindWinByWHandle(handle), projects) << "the window was closed under its dialog";
    EXPECT_TRUE(isMapped(shell));
    EXPECT_TRUE(c.done());
  }
  XtRemoveEventHandler(shell, NoEventMask, True, noteClose, nullptr);
  Sdg_SetFileChooserHook(previousChooser);
  Sdg_SetQuestionHook(previousQuestion);
  std::filesystem::remove_all(files);
}

}  // namespace
