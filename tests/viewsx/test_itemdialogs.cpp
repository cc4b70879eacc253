// The item dialogs in real widgets against the emulator: the Create New
// Item dialog lists the types and stays up while items are made, the Copy
// From File dialog shows at most 200 types and copies the chosen file, the
// Attributes dialog shows the six texts and renames, and the file chooser
// gives back the path typed into it. The dialogs run their own loops; a
// timer inside the loop looks at them and presses their buttons.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"

#include "dattrib.h"
#include "isystem.h"
#include "sattrib.h"
#include "screate.h"
#include "uparse.h"
#include "wcreate.h"
#include "panelicon.h"
#include "vstandrd.h"

#include <X11/keysym.h>

#include <Xm/FileSB.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::compoundText;
using testsupport::pressButton;
using testsupport::runFromTimer;

std::string typedPath;

// Fixture that gives each test a configured program, an emulator serving a per-test mailbox copy
// and a scratch directory; SetUp swaps in stand-alone window modules for the panel and for
// folders, and TearDown undoes all of it.
class ItemDialogsX : public ::testing::Test {
 protected:
  // The configuration is reset to its defaults before user, server and type table are filled in,
  // so nothing left by an earlier test leaks in; the previous error-box hook is kept so TearDown
  // can put it back.
  void SetUp() override {
    UxTopLevel = testsupport::toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    tGlobalConfig = Sco_DefaultConfiguration();
    tGlobalConfig.NotConfigured = 0;
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    // The configuration holds only a pointer and a count, so the table is static to stay valid
    // after SetUp returns.
    static FileTypeEntry types[] = {{-101, "Folder"}, {1166, "Distribution List"}, {1167, "Text"}};
    tGlobalConfig.FileTypes = types;
    tGlobalConfig.FileTypeCount = 3;
    Err_Clear();
    gErrorTitles.clear();
    previousBox_ = Ser_SetErrorBoxHook(recordingErrorBox);
    Ucc_ClearWindowModules();
    UccWindowModule panel{};
    // The panel is marked shown with a fixed handle and no widgets, which is enough for the window
    // list to treat it as open.
    panel.Show = [](WindowRecord* win, int, WindowRecord*) {
      win->Handle = 1;
      win->State = UWL_STATE_SHOWN;
      return 0;
    };
    Ucc_RegisterWindowModule(UCC_KIND_ROOT, panel);
    // Folder windows that only list their entries.
    UccWindowModule folder{};
    // A folder shows only if listing its entries from the server succeeds; any failure there makes
    // Show return 1.
    folder.Show = [](WindowRecord* win, int, WindowRecord*) {
      if (Imi_ListChildren(win, nullptr) != 0) return 1;
      // The counter is static, so handles keep rising from 700 across every folder shown in the
      // process, not per test.
      static int next = 700;
      win->Handle = next++;
      win->State = UWL_STATE_SHOWN;
      return 0;
    };
    Ucc_RegisterWindowModule(OBJ_FILINGCABINET, folder);
    Ucc_RegisterWindowModule(OBJ_FOLDER, folder);
    // The emulator is started only after the modules are registered and is pointed at this test's
    // mailbox copy.
    testsupport::EmulatorOptions options;
    options.mailbox = mailbox_.path();
    sim_ = std::make_unique<testsupport::Emulator>(options);
    // mkdtemp rewrites the six X characters in place, so the pattern has to be a writable array
    // rather than a literal.
    char pattern[] = "/tmp/amlin-itemsx-XXXXXX";
    files_ = mkdtemp(pattern);
  }
  // Order matters here: the session is disconnected before windows go, every window is deleted by
  // taking the first until none is left, and pending toolkit work is processed before the error
  // hook is restored.
  void TearDown() override {
    Imi_Disconnect();
    while (Uwl_GetFirstWindow() != nullptr) Uwl_DeleteWin(Uwl_GetFirstWindow());
    // These globals would still point at the deleted windows if they were not cleared.
    gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
    Ucc_ClearWindowModules();
    testsupport::processPending();
    Ser_SetErrorBoxHook(previousBox_);
    tGlobalConfig = Sco_DefaultConfiguration();
    GlobalInCallbackLoop = 0;
    Err_Clear();
    GlobalCurrentWindow = UxTopLevel;
    sim_.reset();
    // Removes the scratch directory and any files the test wrote into it.
    std::filesystem::remove_all(files_);
  }

  // Logs on and opens the Filing Cabinet's "Projects" folder.
  WindowRecord* openProjects() {
    EXPECT_TRUE(sim_->ok());
    int stamp = 0;
    // A login counts as successful only when it returns a positive value; on failure the low-level
    // error text is printed.
    EXPECT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
    EXPECT_EQ(Ucc_OpenFirstObject(gUserFolderRef), 0) << tGlobalError.lowText;
    if (gptFolderWin == nullptr) return nullptr;
    WindowRecord* cabinet = openAt(gptFolderWin, 4);
    // If either step fails this gives nullptr; a missing "Projects" gives position 0, and openAt
    // then reports the null entry.
    return cabinet != nullptr ? openAt(cabinet, positionOf(cabinet, "Projects")) : nullptr;
  }
  // Opens the entry at a 1-based position for editing and finds its window by the item reference
  // read beforehand; it returns nullptr when no window for that reference is open.
  static WindowRecord* openAt(WindowRecord* container, int position) {
    const ChildRecord* entry = Uwl_FindChildByNo(container, position);
    EXPECT_NE(entry, nullptr) << position;
    if (entry == nullptr) return nullptr;
    const std::uint32_t ref = entry->Attr.ItemRef;
    EXPECT_EQ(Ucc_OpenChild(container, position, UCC_MODE_EDIT), 0) << tGlobalError.lowText;
    return Uwl_FindOpenWindow(container, ref);
  }
  // Counts entries from 1 along the child list, so the third child gives 3; the first match wins
  // among equal titles, and no match gives 0.
  static int positionOf(const WindowRecord* win, const std::string& title) {
    int n = 1;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n) {
      if (title == c->Attr.Title) return n;
    }
    return 0;
  }
  // Each emulator event is a vector of fields, with the command code in field 1 and the title in
  // field 9; an event with the right code but fewer than ten fields contributes an empty title.
  static std::vector<std::string> commandsOf(const testsupport::Emulator& sim, const std::string& code) {
    std::vector<std::string> titles;
    for (const auto& c : sim.events("command")) {
      if (c.size() > 1 && c[1] == code) titles.push_back(c.size() > 9 ? c[9] : "");
    }
    return titles;
  }
  // The title belongs to the dialog's shell, which is its parent.
  static std::string dialogTitle(Widget dialog) { return shellTitle(XtParent(dialog)); }

  // Members are destroyed in reverse order, so sim_ goes before the mailbox copy it serves.
  MailboxCopy mailbox_;
  std::unique_ptr<testsupport::Emulator> sim_;
  SerErrorBoxHook previousBox_ = nullptr;
  std::string files_;
};

// Scr_CreateNewDialog runs the dialog's own loop and returns only once Done is pressed, so all
// checks and presses happen in the timer callback while it waits.
TEST_F(ItemDialogsX, CreateDialogListsTheTypesAndStaysUpWhileItemsAreMade) {
  WindowRecord* projects = openProjects();
  ASSERT_NE(projects, nullptr);
  bool ran = false;
  runFromTimer([&] {
    ran = true;
    Widget dialog = Wcr_GetCreateDialog();
    if (dialog == nullptr) return;
    EXPECT_EQ(dialogTitle(dialog), "Create New Item");
    Widget list = child(dialog, "crTypesList");
    Widget name = child(dialog, "crNewNameText");
    // The list order is not the configuration's: Text comes before Distribution List.
    EXPECT_EQ(listItems(list), (std::vector<std::string>{"Folder", "Text", "Distribution List"}));
    EXPECT_EQ(compoundText(child(dialog, "crTitleLabel"), XmNlabelString), "New Item Name : ");
    EXPECT_EQ(compoundText(child(dialog, "labelGadget1"), XmNlabelString), "New Item Type :");
    short columns = 0;
    XtVaGetValues(name, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 30);
    int visible = 0;
    XtVaGetValues(list, XmNvisibleItemCount, &visible, nullptr);
    EXPECT_EQ(visible, 10);
    Widget create = child(dialog, "coOKButtonGgt1");
    EXPECT_EQ(compoundText(create, XmNlabelString), "Create");
    EXPECT_EQ(compoundText(child(dialog, "coCancelButtonGgt1"), XmNlabelString), "Done");
    EXPECT_EQ(compoundText(child(dialog, "coHelpButtonGgt1"), XmNlabelString), "Help");

    // Nothing selected: refused.
    XmTextFieldSetString(name, "Untyped");
    pressButton(create);
    // A name alone is refused with exactly this one error; the count at the end confirms that the
    // two later creations raise none.
    EXPECT_EQ(gErrorTitles, std::vector<std::string>{"Error No. 3354-0"});
    // A text, then a folder: each made at once, the dialog still up.
    XmTextFieldSetString(name, "Made in the dialog");
    // Position 2 is "Text" in the list checked above.
    XmListSelectPos(list, 2, False);
    pressButton(create);
    EXPECT_NE(positionOf(projects, "Made in the dialog"), 0);
    EXPECT_TRUE(XtIsManaged(dialog));
    EXPECT_TRUE(isMapped(XtParent(dialog)));
    XmTextFieldSetString(name, "Folder from the dialog");
    XmListSelectPos(list, 1, False);
    pressButton(create);
    EXPECT_NE(positionOf(projects, "Folder from the dialog"), 0);
    pressButton(child(dialog, "coCancelButtonGgt1"));
  }, 100);
  EXPECT_EQ(Scr_CreateNewDialog(projects), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(gErrorTitles.size(), 1u);
  // Only the text item shows up under command 154; the folder made from the dialog does not.
  EXPECT_EQ(commandsOf(*sim_, "154"), std::vector<std::string>{"Made in the dialog"});
  // Done took the dialog down.
  Widget dialog = Wcr_GetCreateDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(XtIsManaged(dialog));
}

TEST_F(ItemDialogsX, ImportDialogShowsTwoHundredTypesAndCopiesTheChosenFile) {
  std::vector<FileTypeEntry> table;
  // Builds 250 types, 1167, 2167 and so on up to 250167, named "Kind 001" to "Kind 250", so there
  // are more than the dialog will list.
  for (int i = 0; i < 250; ++i) {
    FileTypeEntry e{};
    e.type = 1167 + i * 1000;
    std::snprintf(e.name, sizeof e.name, "Kind %03d", i + 1);
    table.push_back(e);
  }
  // The configuration points into a local vector; this is only valid for this test, and TearDown
  // resets the configuration.
  tGlobalConfig.FileTypes = table.data();
  tGlobalConfig.FileTypeCount = 250;
  WindowRecord* projects = openProjects();
  ASSERT_NE(projects, nullptr);
  const std::string path = files_ + "/agenda.txt";
  std::ofstream(path) << "1. welcome\n";
  bool ran = false;
  runFromTimer([&] {
    ran = true;
    Widget dialog = Wcr_GetImportDialog();
    if (dialog == nullptr) return;
    EXPECT_EQ(dialogTitle(dialog), "Copy From File To New Item");
    EXPECT_EQ(compoundText(dialog, XmNokLabelString), "Copy File");
    EXPECT_EQ(compoundText(dialog, XmNcancelLabelString), "Done");
    EXPECT_EQ(compoundText(dialog, XmNselectionLabelString), "File Selected To Copy");
    EXPECT_EQ(compoundText(dialog, XmNfilterLabelString), "Filter");
    EXPECT_EQ(compoundText(dialog, XmNdirListLabelString), "Directories");
    EXPECT_EQ(compoundText(dialog, XmNfileListLabelString), "Files");
    Widget list = child(dialog, "crTypesList");
    const std::vector<std::string> items = listItems(list);
    // The list stops at 200 entries, so the last one shown is "Kind 200" and the remaining fifty
    // are left out.
    ASSERT_EQ(items.size(), 200u);
    EXPECT_EQ(items.front(), "Kind 001");
    EXPECT_EQ(items.back(), "Kind 200");
    int visible = 0;
    XtVaGetValues(list, XmNvisibleItemCount, &visible, nullptr);
    EXPECT_EQ(visible, 6);
    // The first type (1167), no name: the file's own name.
    XmListSelectPos(list, 1, False);
    XmString chosen = XmStringCreateLtoR(path.c_str(), XmFONTLIST_DEFAULT_TAG);
    // Setting the selection-box text resource places the path in the selection field as though the
    // user had typed it.
    XtVaSetValues(dialog, XmNtextString, chosen, nullptr);
    XmStringFree(chosen);
    pressButton(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    // With no name given, the new item takes the base name of the file.
    EXPECT_NE(positionOf(projects, "agenda.txt"), 0);
    EXPECT_TRUE(XtIsManaged(dialog));
    pressButton(XmFileSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
  }, 100);
  EXPECT_EQ(Scr_ImportDialog(projects), 0);
  EXPECT_TRUE(ran);
  // The streamed message is only evaluated when the expectation fails, which is when the vector
  // has an element to read.
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(commandsOf(*sim_, "154"), std::vector<std::string>{"agenda.txt"});
}

TEST_F(ItemDialogsX, AttributesDialogShowsTheSixTextsAndRenames) {
  WindowRecord* projects = openProjects();
  ASSERT_NE(projects, nullptr);
  const int pos = positionOf(projects, "Meeting notes");
  ASSERT_NE(pos, 0);
  const ChildRecord* entry = Uwl_FindChildByNo(projects, pos);
  char creator[UPA_DISPLAYSIZE];
  Upa_FormatName(entry->Attr.Creator, creator);
  // Created and Attached are both expected to read this same formatted date.
  const std::string created = Isy_TextDate(1765000000, ISY_DATE_FULL);
  // The sample's text: lines of 28, 15 and 27 characters, each with its
  // newline.
  const std::string size = "73 Bytes";
  bool ran = false;
  runFromTimer([&] {
    ran = true;
    Widget dialog = Was_GetAttributesDialog();
    if (dialog == nullptr) return;
    EXPECT_EQ(dialogTitle(dialog), "Attributes");
    Widget title = child(dialog, "asTitleText");
    EXPECT_EQ(textOf(title), "Meeting notes");
    short columns = 0;
    XtVaGetValues(title, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 43);
    EXPECT_EQ(compoundText(child(dialog, "asTypeText"), XmNlabelString), "Text");
    EXPECT_EQ(compoundText(child(dialog, "asCreatorText"), XmNlabelString), creator);
    EXPECT_EQ(compoundText(child(dialog, "asCreatedText"), XmNlabelString), created);
    EXPECT_EQ(compoundText(child(dialog, "asAttachedText"), XmNlabelString), created);
    EXPECT_EQ(compoundText(child(dialog, "asSizeText"), XmNlabelString), size);
    const char* const labels[][2] = {{"asTitleLabel", "Title : "},     {"asTypeLabel", "Type : "},
                                     {"asCreatorLabel", "Creator : "}, {"asCreatedLabel", "Created : "},
                                     {"asAttachedLabel", "Attached : "}, {"asSizeLabel", "Size : "}};
    for (const auto& l : labels) EXPECT_EQ(compoundText(child(dialog, l[0]), XmNlabelString), l[1]);
    XmTextFieldSetString(title, "Minutes");
    pressButton(child(dialog, "asOKButtonGgt1"));
  }, 100);
  // OK applies the new title locally and sends exactly one command 164 carrying it in field 10.
  EXPECT_EQ(Sas_AttributesDialog(projects, pos), 0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(gErrorTitles.empty());
  EXPECT_STREQ(Uwl_FindChildByNo(projects, pos)->Attr.Title, "Minutes");
  int renames = 0;
  // Each matching event adds 1, since the bool converts to 0 or 1.
  for (const auto& c : sim_->events("command")) renames += c.size() > 10 && c[1] == "164" && c[10] == "Minutes";
  EXPECT_EQ(renames, 1);

  // Cancel leaves the title as it is.
  runFromTimer([] {
    Widget dialog = Was_GetAttributesDialog();
    if (dialog == nullptr) return;
    XmTextFieldSetString(child(dialog, "asTitleText"), "Not taken");
    pressButton(child(dialog, "asCancelButtonGgt1"));
  }, 100);
  EXPECT_EQ(Sas_AttributesDialog(projects, pos), 0);
  EXPECT_STREQ(Uwl_FindChildByNo(projects, pos)->Attr.Title, "Minutes");
}

// The chooser returns an Xt-allocated copy of the typed path on OK and nullptr on Cancel; XtFree
// accepts either.
TEST_F(ItemDialogsX, FileChooserGivesBackThePathOrNothing) {
  const std::string path = files_ + "/chosen.txt";
  struct Case {
    bool ok;
    const char* expect;
  };
  // The path does not need to exist; the chooser only gives back the text.
  const Case cases[] = {{true, path.c_str()}, {false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ok);
    // The capture is by reference, which works because runFromTimer fires while
    // Wdg_ShowExportDialog below is still running and c and path are still in scope.
    runFromTimer([&] {
      Widget dialog = Wdg_GetExportDialog();
      if (dialog == nullptr) return;
      EXPECT_EQ(dialogTitle(dialog), "Copy From Item To File");
      EXPECT_EQ(compoundText(dialog, XmNselectionLabelString), "Selected Destination File");
      EXPECT_EQ(compoundText(dialog, XmNokLabelString), "Copy To File");
      EXPECT_EQ(compoundText(dialog, XmNcancelLabelString), "Cancel");
      EXPECT_EQ(compoundText(dialog, XmNfilterLabelString), "Filter");
      EXPECT_EQ(compoundText(dialog, XmNapplyLabelString), "Filter");
      EXPECT_EQ(compoundText(dialog, XmNhelpLabelString), "Help");
      XmString chosen = XmStringCreateLtoR(path.c_str(), XmFONTLIST_DEFAULT_TAG);
      XtVaSetValues(dialog, XmNtextString, chosen, nullptr);
      XmStringFree(chosen);
      pressButton(XmFileSelectionBoxGetChild(dialog, c.ok ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON));
    }, 100);
    char* result = Wdg_ShowExportDialog("Copy From Item To File", "Selected Destination File", "Copy To File", 5215);
    if (c.expect == nullptr) {
      EXPECT_EQ(result, nullptr);
    } else {
      ASSERT_NE(result, nullptr);
      EXPECT_STREQ(result, c.expect);
    }
    XtFree(result);
  }
}

TEST_F(ItemDialogsX, CopyToFileRunsTheRealChooser) {
  WindowRecord* projects = openProjects();
  ASSERT_NE(projects, nullptr);
  // Copy To File normally goes through a replaceable chooser hook; the real one is put in here and
  // the previous hook is restored afterwards.
  SdgFileChooserHook previous = Sdg_SetFileChooserHook(Wdg_ShowExportDialog);
  const std::string path = files_ + "/notes.txt";
  runFromTimer([&] {
    Widget dialog = Wdg_GetExportDialog();
    if (dialog == nullptr) return;
    XmString chosen = XmStringCreateLtoR(path.c_str(), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(dialog, XmNtextString, chosen, nullptr);
    XmStringFree(chosen);
    pressButton(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
  }, 100);
  EXPECT_EQ(Scr_ExportDialog(projects, positionOf(projects, "Meeting notes")), 0);
  Sdg_SetFileChooserHook(previous);
  std::ifstream in(path);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must hold the sample item's exact text, which is how the copy is shown to have gone
  // all the way through.
  EXPECT_EQ(content, "Notes of the project meeting\n- plan the demo\n- check the server emulator\n");
}

// Escape as the keyboard delivers it to a message box holding the focus.
void pressEscape(Widget box) {
  // Focus is moved into the box first, so the synthetic key press sent to the box's window is
  // handled as if typed there.
  XmProcessTraversal(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), XmTRAVERSE_CURRENT);
  Display* display = XtDisplay(box);
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.window = XtWindow(box);
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  // The keycode comes from the display's own mapping, because keycodes vary between servers.
  event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
  event.xkey.same_screen = True;
  XtDispatchEvent(&event);
}

TEST_F(ItemDialogsX, OverwriteQuestionKeepsTheFileUnlessYesIsPressed) {
  WindowRecord* projects = openProjects();
  ASSERT_NE(projects, nullptr);
  SdgFileChooserHook previous = Sdg_SetFileChooserHook(Wdg_ShowExportDialog);
  const std::string content = "Notes of the project meeting\n- plan the demo\n- check the server emulator\n";
  struct Case {
    const char* name;
    int button;  // 0: Escape; else the button number pressed
    bool overwritten;
  };
  // "No" first and "Yes" second: Escape is the last button's key in other
  // questions, here it must keep the file.
  const Case cases[] = {{"escape", 0, false}, {"no", 1, false}, {"yes", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = files_ + "/" + c.name + ".txt";
    std::ofstream(path) << "keep me\n";
    std::vector<std::string> labels;
    std::string question;
    runFromTimer([&] {
      Widget chooser = Wdg_GetExportDialog();
      if (chooser == nullptr) return;
      XmString chosen = XmStringCreateLtoR(const_cast<char*>(path.c_str()), XmFONTLIST_DEFAULT_TAG);
      XtVaSetValues(chooser, XmNtextString, chosen, nullptr);
      XmStringFree(chosen);
      // This inner timer is set before OK is pressed, so it fires inside the question's own loop,
      // which OK opens.
      runFromTimer([&] {
        Widget box = W_GetStandardBox();
        if (box == nullptr) return;
        question = compoundText(box, XmNmessageString);
        // Only the managed buttons are recorded; here the help button is not managed, so just two
        // labels are expected.
        for (unsigned char b : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
          Widget w = XmMessageBoxGetChild(box, b);
          if (XtIsManaged(w)) labels.push_back(compoundText(w, XmNlabelString));
        }
        if (c.button == 0) {
          pressEscape(box);
        } else {
          // The OK button carries "No" and the Cancel button carries "Yes", so button 1 presses OK
          // and button 2 presses Cancel.
          pressButton(XmMessageBoxGetChild(box, c.button == 1 ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON));
        }
      }, 100);
      pressButton(XmFileSelectionBoxGetChild(chooser, XmDIALOG_OK_BUTTON));
    }, 100);
    // Commands are counted beforehand so that any fetch made by this case shows up as growth.
    const auto before = sim_->events("command").size();
    EXPECT_EQ(Scr_ExportDialog(projects, positionOf(projects, "Meeting notes")), 0);
    EXPECT_EQ(question, "File " + path + " already exists.\nOverwrite it ?");
    EXPECT_EQ(labels, (std::vector<std::string>{"No", "Yes"}));
    std::ifstream in(path);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, c.overwritten ? content : "keep me\n");
    // Nothing was fetched from the server unless the file was overwritten.
    EXPECT_EQ(sim_->events("command").size() > before, c.overwritten);
  }
  Sdg_SetFileChooserHook(previous);
  EXPECT_TRUE(gErrorTitles.empty());
}

}  // namespace

namespace {

// Iconifying the control panel hides the program's windows: the Create New
// dialog and the file chooser of Copy From File go with them, come back
// with them and answer.
TEST_F(ItemDialogsX, CreateDialogAndFileChooserAreHiddenAndBroughtBackWithThePanel) {
  WindowRecord* projects = openProjects();
  ASSERT_NE(projects, nullptr);
  struct Case {
    const char* what;
    // Each case names how to find its dialog, which button closes it, and the routine that runs
    // its loop; the lambdas capture nothing, so they convert to these function pointers.
    Widget (*dialog)();
    Widget (*done)(Widget dialog);
    int (*run)(WindowRecord* container);
  };
  const Case cases[] = {
      {"Create New", Wcr_GetCreateDialog, [](Widget d) { return child(d, "coCancelButtonGgt1"); },
       Scr_CreateNewDialog},
      {"Copy From File", Wcr_GetImportDialog,
       [](Widget d) { return XmFileSelectionBoxGetChild(d, XmDIALOG_CANCEL_BUTTON); }, Scr_ImportDialog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool answered = false;
    runFromTimer([&] {
      Widget dialog = c.dialog();
      ASSERT_NE(dialog, nullptr);
      // The dialog's shell is handed over as the window that must go with the panel and come back
      // with it.
      testsupport::expectHiddenAndBackWithThePanel({XtParent(dialog)});
      answered = true;
      // The dialog is closed only after the hide-and-return check, so its loop ends and c.run can
      // return.
      pressButton(c.done(dialog));
    }, 100);
    EXPECT_EQ(c.run(projects), 0);
    EXPECT_TRUE(answered);
  }
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

}  // namespace
