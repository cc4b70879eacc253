// The item dialogs' logic (create, copy from file, copy to file) against the
// fake dialogs and the emulator: the type lists, the items made at the
// server, the refusals, the overwrite question and the temporary files.
#include "itemdialogsfixture.h"

#include "screate.h"
#include "exuak.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::Emulator;
using namespace viewstest;
using namespace itemdialogs;

// Locked is a folder marked read-only, and Memo in the In Tray has a distribution-list part and a
// text part.
const char* const kStore =
    "folder\tFiling Cabinet\tProjects\n"
    "text\tFiling Cabinet/Projects\tNotes\n| Hello\n| World\n"
    "folder\tFiling Cabinet/Projects\tSub\n"
    "text\tFiling Cabinet/Projects/Sub\tA\n"
    "folder\tFiling Cabinet\tLocked\nreadonly\t1\n"
    "message\tIn Tray\tMemo\n"
    "part\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tBody\n| Body line\n";

// Item types with names; 1166, 1167, 2000 and 3000 are usable for files.
FileTypeEntry gTypes[] = {{-101, "Folder"},       {1166, "Distribution List"}, {1167, "Text"},
                          {2000, "Spreadsheet"},  {-100, "Message"},           {3000, "Drawing"}};

// The fixture installs the six-entry type table and clears any linked applications before each
// test; tests that need applications set them after SetUp.
class ItemDialogsCreate : public ItemDialogs {
protected:
    void SetUp() override
    {
        ItemDialogs::SetUp();
        tGlobalConfig.FileTypes = gTypes;
        tGlobalConfig.FileTypeCount = sizeof gTypes / sizeof gTypes[0];
        tGlobalConfig.LinkedApps = nullptr;
        tGlobalConfig.LinkedAppCount = 0;
    }
};

// The entry's content as the server holds it.
std::string contentOf(WindowRecord* container, const std::string& title, const std::string& dir)
{
    // contentOf downloads the entry into dir/download, reads it and deletes it; when the title is
    // not found it records a failure and returns "".
    const int pos = ItemDialogs::positionIn(container, title);
    EXPECT_NE(0, pos) << title;
    if (pos == 0) return "";
    const ChildRecord* c = Uwl_FindChildByNo(container, pos);
    const std::string path = dir + "/download";
    // A non-negative result from Imi_DownloadItem counts as success; on failure the low-level text
    // is printed with the error.
    EXPECT_LE(0, Imi_DownloadItem(container->ListRef, c->Attr.ItemRef, c->Attr.Type, path.c_str()))
        << tGlobalError.lowText;
    const std::string content = readFile(path);
    // The download file is removed so that later checks of the directory and of temporary files do
    // not count it.
    std::remove(path.c_str());
    return content;
}

int typeOf(WindowRecord* container, const std::string& title)
{
    // typeOf returns 0 when no child record comes back for the title.
    const ChildRecord* c = Uwl_FindChildByNo(container, ItemDialogs::positionIn(container, title));
    return c != nullptr ? c->Attr.Type : 0;
}

// ---------------------------------------------------------------------------
// Create.

TEST_F(ItemDialogsCreate, CreateMakesAFolderATextAndADistributionListInARow)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // New entries are expected after the ones already there, so their count is taken first.
    const std::size_t entriesBefore = titlesOf(projects).size();
    gUpdates.clear();

    struct Case {
        int choice;
        const char* title;
        int type;
    };
    // The choices are 1-based indexes into the shown list Folder, Text, Distribution List, so 1, 2
    // and 3 make one of each.
    const Case cases[] = {{1, "New folder", OBJ_FOLDER}, {2, "New text", OBJ_TEXT}, {3, "New list", OBJ_DISTLIST}};
    std::vector<std::vector<std::string>> leftAfter;
    // The hook runs while the fake Create dialog is up; each Scr_UserCreate acts as one OK, and
    // listing temporary files right after each OK shows that none is left between creations.
    fakedialogs::gWhileCreateUp = [&] {
        for (const Case& c : cases) {
            Scr_UserCreate(c.choice, c.title);
            leftAfter.push_back(temporaryFiles());
        }
    };
    EXPECT_EQ(0, Scr_CreateNewDialog(projects));
    // The streamed message is evaluated only on failure, when the list is not empty, so reading
    // index 0 there is in range.
    EXPECT_TRUE(boxes().empty()) << boxes()[0].user << " " << boxes()[0].text;
    ASSERT_EQ(1u, fakedialogs::gCreateShown.size());
    EXPECT_EQ((std::vector<std::string>{"Folder", "Text", "Distribution List"}), fakedialogs::gCreateShown[0].names);
    // After the dialog closes, the folder it was opened on is the current window.
    EXPECT_EQ(projects, gptCurrentWin);

    // Each item is in the folder, and its line was added to the window, at
    // once after it was made.
    const std::vector<std::string> titles = titlesOf(projects);
    // The three titles follow the old entries in the order they were made, and each has one update
    // of kind added for this window.
    ASSERT_EQ(entriesBefore + 3, titles.size());
    ASSERT_EQ(3u, gUpdates.size());
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(cases[i].title, titles[entriesBefore + i]);
        EXPECT_EQ(cases[i].type, typeOf(projects, cases[i].title));
        EXPECT_EQ(projects, gUpdates[i].win);
        EXPECT_EQ(UCC_UPDATE_ADDED, gUpdates[i].kind);
        EXPECT_EQ(cases[i].title, gUpdates[i].title);
        EXPECT_TRUE(leftAfter[i].empty()) << leftAfter[i][0];
    }
    // The folder by 150 (type -101), the items by 154 into this folder.
    const auto folders = commands(sim, "150");
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ("-101", folders[0][5]);
    EXPECT_EQ("New folder", folders[0][8]);
    const auto uploads = commands(sim, "154");
    ASSERT_EQ(2u, uploads.size());
    const std::string list = std::to_string(projects->ListRef);
    EXPECT_EQ(list, uploads[0][4]);
    EXPECT_EQ("1167", uploads[0][6]);
    EXPECT_EQ("New text", uploads[0][9]);
    EXPECT_EQ(list, uploads[1][4]);
    EXPECT_EQ("1166", uploads[1][6]);
    EXPECT_EQ("New list", uploads[1][9]);

    // The text is empty; the list is an empty distribution list: a record
    // file (magic 12345678 and version 1) of a header and a count record.
    EXPECT_EQ("", contentOf(projects, "New text", base_));
    // Only the first 8 bytes of the list file are compared; the rest of its records is not
    // checked.
    const std::string dl = contentOf(projects, "New list", base_);
    ASSERT_GE(dl.size(), 8u);
    EXPECT_EQ(std::string("\x00\xbc\x61\x4e\x00\x00\x00\x01", 8), dl.substr(0, 8));
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ItemDialogsCreate, LinkedApplicationsAddTheirTypesAndReplaceTheBuiltInText)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // The text application's template is a real file, while the Drawing application's template
    // path is never written.
    const std::string templ = files_ + "/text.tpl";
    writeFile(templ, "template body\n");
    const std::string missing = files_ + "/gone.tpl";
    // The entries are zero-initialised, so the Spreadsheet application's template path stays
    // empty.
    LinkedAppEntry apps[3] = {};
    apps[0].type = 1167;
    std::snprintf(apps[0].templateFile, sizeof apps[0].templateFile, "%s", templ.c_str());
    apps[1].type = 2000;  // no template
    apps[2].type = 3000;
    std::snprintf(apps[2].templateFile, sizeof apps[2].templateFile, "%s", missing.c_str());
    tGlobalConfig.LinkedApps = apps;
    tGlobalConfig.LinkedAppCount = 3;

    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    struct Step {
        int choice;
        const char* title;
        int user;  // the box's user-level number, 0 none
        int low;   // its low-level number
    };
    // The shown list is Folder, Distribution List, Text, Spreadsheet, Drawing, so choices 2 to 5
    // index it; 6 and 0 fall outside the five entries and get 3354.
    const Step steps[] = {
        {2, "A list", 0, 0},          // Distribution List comes second
        {3, "From template", 0, 0},   // the text application's template
        {4, "Sheet", 3353, 0},        // no template configured
        {5, "Drawing", 3358, 1102},   // template missing
        {6, "Beyond", 3354, 0},
        {0, "Nothing chosen", 3354, 0},
    };
    // The box count is recorded after each step, so each step can be checked for adding no box or
    // exactly one.
    std::vector<std::size_t> boxesAfter;
    fakedialogs::gWhileCreateUp = [&] {
        for (const Step& s : steps) {
            Scr_UserCreate(s.choice, s.title);
            boxesAfter.push_back(boxes().size());
        }
    };
    EXPECT_EQ(0, Scr_CreateNewDialog(projects));
    ASSERT_EQ(1u, fakedialogs::gCreateShown.size());
    EXPECT_EQ((std::vector<std::string>{"Folder", "Distribution List", "Text", "Spreadsheet", "Drawing"}),
              fakedialogs::gCreateShown[0].names);

    // seen counts the boxes matched so far; a step without a box must leave the count as it was
    // and make the item, and a step with a box must add exactly one and make nothing.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].title);
        if (steps[i].user == 0) {
            EXPECT_EQ(seen, boxesAfter[i]);
            EXPECT_NE(0, positionIn(projects, steps[i].title));
            continue;
        }
        ASSERT_EQ(seen + 1, boxesAfter[i]);
        EXPECT_EQ(steps[i].user, boxes()[seen].user);
        EXPECT_EQ(steps[i].low, boxes()[seen].low);
        EXPECT_EQ(0, positionIn(projects, steps[i].title));
        ++seen;
    }
    // The type's name stands in the template messages.
    EXPECT_NE(std::string::npos, boxes()[0].text.find("template for 'Spreadsheet' files"));
    EXPECT_NE(std::string::npos, boxes()[1].text.find("access template for 'Drawing' files"));

    // Only two uploads reached the server: the built-in list as 1166, then the template text as
    // 1167.
    const auto uploads = commands(sim, "154");
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ("1166", uploads[0][6]);
    EXPECT_EQ("1167", uploads[1][6]);
    EXPECT_EQ(OBJ_DISTLIST, typeOf(projects, "A list"));
    EXPECT_EQ("template body\n", contentOf(projects, "From template", base_));
    // The template is uploaded as it is and is neither moved nor changed.
    EXPECT_EQ("template body\n", readFile(templ));  // the template stays
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ItemDialogsCreate, LinkedApplicationsForBothBuiltInItemTypesLeaveTheFolderAlone)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    LinkedAppEntry apps[2] = {};
    apps[0].type = 1166;
    apps[1].type = 1167;
    tGlobalConfig.LinkedApps = apps;
    tGlobalConfig.LinkedAppCount = 2;
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // With both item types taken over by applications, choice 2 is the list application, whose
    // template path is empty.
    fakedialogs::gWhileCreateUp = [] { Scr_UserCreate(2, "Needs a template"); };
    EXPECT_EQ(0, Scr_CreateNewDialog(projects));
    ASSERT_EQ(1u, fakedialogs::gCreateShown.size());
    // Folder stays first, and the built-in Text is not listed on its own beside the application's
    // Text.
    EXPECT_EQ((std::vector<std::string>{"Folder", "Distribution List", "Text"}), fakedialogs::gCreateShown[0].names);
    // Choice 2 is the list application's: it has no template.
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3353, boxes()[0].user);
    // The missing template stops the creation before any upload.
    EXPECT_TRUE(commands(sim, "154").empty());
}

TEST_F(ItemDialogsCreate, ChoicesOutsideTheListsAreRefusedWithoutAServerCall)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // Scr_UserCreate and Scr_UserImport are called here without a dialog, so the current window is
    // set by hand.
    gptCurrentWin = projects;
    const std::string file = files_ + "/in.txt";
    writeFile(file, "x\n");
    struct Case {
        bool create;
        int choice;
        int user;
    };
    // Four usable file types; three built-in create types.
    const Case cases[] = {{true, 0, 3354},  {true, 4, 3354},  {true, -1, 3354},
                          {false, 0, 3355}, {false, 5, 3355}, {false, -2, 3355}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.create ? "create " : "import ") << c.choice);
        boxes().clear();
        // A stale reason is planted so that the low number of 0 below proves the refusal shows
        // none.
        Err_SetLowLevel(1102, "stale");  // no earlier reason may show
        const auto before = sim.events("command").size();
        if (c.create) {
            // Create has three built-in choices, so 0, 4 and -1 fall outside 1 to 3; import has
            // four usable types, so 0, 5 and -2 fall outside 1 to 4.
            Scr_UserCreate(c.choice, "Item");
        } else {
            Scr_UserImport(c.choice, "Item", file.c_str());
        }
        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(c.user, boxes()[0].user);
        EXPECT_EQ(0, boxes()[0].low);
        // A refused choice sends no command at all.
        EXPECT_EQ(before, sim.events("command").size());
    }
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ItemDialogsCreate, FailedCreationsLeaveNoTemporaryFile)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // A read-only folder refuses every new item (server error 2404).
    WindowRecord* locked = openFolder({"Locked"});
    ASSERT_NE(nullptr, locked);
    struct Case {
        int choice;
        int user;
    };
    // A refused folder is reported as 3352 and a refused text or list as 3351.
    const Case cases[] = {{1, 3352}, {2, 3351}, {3, 3351}};
    std::vector<std::vector<std::string>> leftAfter;
    fakedialogs::gWhileCreateUp = [&] {
        for (const Case& c : cases) {
            Scr_UserCreate(c.choice, "Refused");
            leftAfter.push_back(temporaryFiles());
        }
    };
    EXPECT_EQ(0, Scr_CreateNewDialog(locked));
    ASSERT_EQ(3u, boxes().size());
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].choice);
        EXPECT_EQ(cases[i].user, boxes()[i].user);
        // Each box carries the server's reason as its low-level number.
        EXPECT_NE(0, boxes()[i].low);  // the server's reason below
        EXPECT_TRUE(leftAfter[i].empty());
    }
    EXPECT_EQ(0, positionIn(locked, "Refused"));
    // The text and the list each reached the server as a 154 and were refused; the folder is not
    // counted among these.
    EXPECT_EQ(2u, commands(sim, "154").size());
}

// ---------------------------------------------------------------------------
// Copy from file.

TEST_F(ItemDialogsCreate, ImportOffersTheUsableFileTypesAndNamesTheItem)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    const std::string file = files_ + "/report.txt";
    writeFile(file, "line one\nline two\n");
    // The 300-character title is expected back cut to its first 256 characters.
    const std::string longTitle(300, 'q');
    struct Case {
        int choice;
        std::string title;
        std::string expectTitle;
        const char* expectType;
    };
    // The choices index the import list Distribution List, Text, Spreadsheet, Drawing, so 3 is
    // 2000, 2 is 1167 and 4 is 3000; an empty title makes the item take the file's base name.
    const Case cases[] = {
        {3, "", "report.txt", "2000"},                         // the file's own name
        {2, "Named", "Named", "1167"},
        {4, longTitle, longTitle.substr(0, 256), "3000"},      // cut to 256
    };
    // All three imports read the same file while the dialog is up.
    fakedialogs::gWhileImportUp = [&] {
        for (const Case& c : cases) Scr_UserImport(c.choice, c.title.c_str(), file.c_str());
    };
    EXPECT_EQ(0, Scr_ImportDialog(projects));
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(1u, fakedialogs::gImportShown.size());
    EXPECT_EQ((std::vector<std::string>{"Distribution List", "Text", "Spreadsheet", "Drawing"}),
              fakedialogs::gImportShown[0].names);
    // Import shows its own list, and the Create dialog is not opened.
    EXPECT_TRUE(fakedialogs::gCreateShown.empty());

    const auto uploads = commands(sim, "154");
    ASSERT_EQ(std::size(cases), uploads.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].expectType, uploads[i][6]);
        EXPECT_EQ(cases[i].expectTitle, uploads[i][9]);
        EXPECT_EQ(std::to_string(projects->ListRef), uploads[i][4]);
        // Each uploaded item holds the file's bytes as they are.
        EXPECT_EQ("line one\nline two\n", contentOf(projects, cases[i].expectTitle, base_));
    }
    // Each new entry was added to the window.
    int added = 0;
    for (const Update& u : gUpdates) added += u.kind == UCC_UPDATE_ADDED ? 1 : 0;
    EXPECT_EQ(3, added);
    // Importing reads the file and leaves it unchanged.
    EXPECT_EQ("line one\nline two\n", readFile(file));
}

TEST_F(ItemDialogsCreate, ImportOfAnUnreadableFileOrARefusedUploadFails)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* locked = openFolder({"Locked"});
    ASSERT_NE(nullptr, locked);
    const std::string file = files_ + "/here.txt";
    writeFile(file, "x\n");
    struct Case {
        std::string path;
        bool sent;  // the upload reached the server
    };
    // A missing file, a folder (what the chooser holds when no file was
    // picked), a file the read-only folder refuses.
    const Case cases[] = {{files_ + "/missing.txt", false}, {files_, false}, {file, true}};
    fakedialogs::gWhileImportUp = [&] {
        // Choice 2 is Text, and the empty title falls back to the file's name.
        for (const Case& c : cases) Scr_UserImport(2, "", c.path.c_str());
    };
    EXPECT_EQ(0, Scr_ImportDialog(locked));
    ASSERT_EQ(3u, boxes().size());
    EXPECT_EQ(3356, boxes()[0].user);
    // The missing file fails before any upload, with 1102 as the low-level number and the file's
    // name in the text.
    EXPECT_EQ(1102, boxes()[0].low);  // the file does not exist
    EXPECT_NE(std::string::npos, boxes()[0].text.find("missing.txt"));
    EXPECT_EQ(3356, boxes()[1].user);
    EXPECT_NE(0, boxes()[1].low);
    EXPECT_EQ(3356, boxes()[2].user);
    EXPECT_NE(0, boxes()[2].low);     // the server's refusal
    // Only the readable file reached the server as a 154.
    EXPECT_EQ(1u, commands(sim, "154").size());
}

TEST_F(ItemDialogsCreate, ImportListsAllUsableTypesOfALongTable)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // 250 usable types, with unusable ones between them.
    std::vector<FileTypeEntry> table;
    // Each loop pass adds a usable type 5000+i named "Type 001" to "Type 250", and passes 0, 50,
    // 100, 150 and 200 also add a container row after it, for 255 rows in all.
    for (int i = 0; i < 250; ++i) {
        FileTypeEntry e{};
        e.type = 5000 + i;
        std::snprintf(e.name, sizeof e.name, "Type %03d", i + 1);
        table.push_back(e);
        // The container rows get negative types -7, -57, -107, -157 and -207.
        if (i % 50 == 0) table.push_back(FileTypeEntry{-7 - i, "Container"});
    }
    tGlobalConfig.FileTypes = table.data();
    tGlobalConfig.FileTypeCount = static_cast<int>(table.size());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    const std::string file = files_ + "/f.dat";
    writeFile(file, "data");
    // Counting usable rows, choice 201 is i=200, type 5200; counting raw rows, index 200 would be
    // type 5196 because four container rows come before it.
    fakedialogs::gWhileImportUp = [&] { Scr_UserImport(201, "Two hundred and one", file.c_str()); };
    EXPECT_EQ(0, Scr_ImportDialog(projects));
    ASSERT_EQ(1u, fakedialogs::gImportShown.size());
    const auto& shown = fakedialogs::gImportShown[0];
    // The whole table is offered, not just a first part of it: 250 names from "Type 001" to "Type
    // 250".
    ASSERT_EQ(250, shown.count);
    EXPECT_EQ("Type 001", shown.names[0]);
    EXPECT_EQ("Type 250", shown.names[249]);
    // The choice counts usable rows only.
    const auto uploads = commands(sim, "154");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("5200", uploads[0][6]);
}

// ---------------------------------------------------------------------------
// Copy to file.

TEST_F(ItemDialogsCreate, ExportWritesANewFile)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    const std::string out = files_ + "/out.txt";
    // The fake file chooser returns gChosenPath as the user's choice.
    fakedialogs::gChosenPath = out;
    EXPECT_EQ(0, Scr_ExportDialog(projects, positionIn(projects, "Notes")));
    ASSERT_EQ(1u, fakedialogs::gFileRequests.size());
    const auto& request = fakedialogs::gFileRequests[0];
    EXPECT_EQ("Copy From Item To File", request.title);
    EXPECT_EQ("Selected Destination File", request.selectionLabel);
    EXPECT_EQ("Copy To File", request.okLabel);
    // The texts and the help context the file request was opened with are checked here.
    EXPECT_EQ(5215, request.helpContext);
    // A new file is written without the overwrite question, using exactly one 170 download.
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ("Hello\nWorld\n", readFile(out));
    EXPECT_EQ(1u, commands(sim, "170").size());
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ItemDialogsCreate, ExportToAnExistingFileAsksFirst)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    struct Case {
        int answer;  // kEscape: the Escape key
        const char* expect;
        std::size_t downloads;
    };
    // "Yes" is the last button: Escape must not take it.
    const Case cases[] = {{1, "keep me\n", 0}, {2, "Hello\nWorld\n", 1}, {kEscape, "keep me\n", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case writes its own file, named from answer+1.
        const std::string out = files_ + "/existing" + std::to_string(c.answer + 1) + ".txt";
        writeFile(out, "keep me\n");
        gQuestions.clear();
        gAnswer = c.answer;
        fakedialogs::gChosenPath = out;
        // A 170 is sent only after Yes, so the item is fetched only once overwriting is agreed.
        const auto before = commands(sim, "170").size();
        EXPECT_EQ(0, Scr_ExportDialog(projects, positionIn(projects, "Notes")));
        ASSERT_EQ(1u, gQuestions.size());
        // The question names the chosen path and offers two buttons, with the third label empty.
        EXPECT_EQ("File " + out + " already exists.\nOverwrite it ?", gQuestions[0].text);
        EXPECT_EQ("No", gQuestions[0].label1);
        EXPECT_EQ("Yes", gQuestions[0].label2);
        EXPECT_EQ("", gQuestions[0].label3);
        EXPECT_EQ(1, gQuestions[0].escape);  // Escape answers "No"
        EXPECT_EQ(c.expect, readFile(out));
        EXPECT_EQ(before + c.downloads, commands(sim, "170").size());
    }
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(temporaryFiles().empty());
}

// What the Overwrite question asked about is what is written: a file put
// in place of the chosen one while the question is up (here a link to
// another file) is refused, and neither file is written.
TEST_F(ItemDialogsCreate, ExportWritesOnlyTheFileTheQuestionAskedAbout)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // The paths are static because the hook is a lambda without captures, as the hook type needs,
    // and it can still reach statics.
    static std::string out;
    static std::string victim;
    out = files_ + "/existing.txt";
    victim = files_ + "/victim.txt";
    writeFile(out, "keep me\n");
    writeFile(victim, "not yours\n");
    // The hook stands in for the question; the previous hook it returns is put back right after
    // the call.
    const SdgEscapeQuestionHook oldHook =
        Sdg_SetEscapeQuestionHook([](const char*, const char*, const char*, const char*, int) {
            // Swapped while the question is up; then "Yes".
            std::filesystem::remove(out);
            std::filesystem::create_symlink(victim, out);
            // Returning 2 answers Yes, the same value gAnswer uses for overwrite.
            return 2;
        });
    fakedialogs::gChosenPath = out;
    const auto before = commands(sim, "170").size();
    const int result = Scr_ExportDialog(projects, positionIn(projects, "Notes"));
    Sdg_SetEscapeQuestionHook(oldHook);
    // The export fails with 1, and the low-level text starts with the changed-file message; rfind
    // at position 0 checks that prefix.
    EXPECT_EQ(1, result);
    EXPECT_EQ(0, std::string(tGlobalError.lowText).rfind("The file " + out + " changed while the question was open", 0))
        << tGlobalError.lowText;
    // The file the link points to keeps its content, the link stays, and the item was not
    // downloaded.
    EXPECT_EQ("not yours\n", readFile(victim));
    EXPECT_TRUE(std::filesystem::is_symlink(out));
    EXPECT_EQ(before, commands(sim, "170").size()) << "the item was fetched for nothing";
    EXPECT_TRUE(temporaryFiles().empty());
}

// A failed Export removes the file its check made, and nothing else:
// another user who owns a folder on the chosen path renames its subfolder
// away during the download and puts a link to the user's home folder in
// its place. The new content is not put there, and the user's own file of
// that name stays.
TEST_F(ItemDialogsCreate, AFailedExportRemovesOnlyTheFileItMade)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // These values are static so the socket wrappers, which are lambdas without captures, can
    // reach them.
    static std::string shared;
    static std::string home;
    static int swaps;
    static bool madeBeforeTheSwap;
    shared = files_ + "/shared";
    home = files_ + "/home";
    swaps = 0;
    madeBeforeTheSwap = false;
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0777));
    ASSERT_EQ(0, ::mkdir((shared + "/sub").c_str(), 0777));
    // home is made with mode 0700 and holds the file that must survive untouched.
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
    writeFile(home + "/report.txt", "the user's own report\n");
    // The swap comes with the first bytes of the download.
    const UalSocketCalls swapping{
        [](int socket, void* buffer, size_t count, int flags) -> ssize_t {
            // On the first socket read only, the wrapper records whether the export has already
            // made report.txt under shared/sub, then moves sub to away and puts a directory link
            // to home at shared/sub.
            if (swaps++ == 0) {
                madeBeforeTheSwap = std::filesystem::exists(shared + "/sub/report.txt");
                std::filesystem::rename(shared + "/sub", shared + "/away");
                std::filesystem::create_directory_symlink(home, shared + "/sub");
            }
            // Every read, the first included, still passes through to recv, so the download itself
            // goes on.
            return ::recv(socket, buffer, count, flags);
        },
        [](int socket, const void* buffer, size_t count, int flags) -> ssize_t {
            return ::send(socket, buffer, count, flags);
        }};
    fakedialogs::gChosenPath = shared + "/sub/report.txt";
    // The wrappers take over the client's socket reads and writes until they are reset with
    // nullptr right after the call.
    ual_raw_setcalls(&swapping);
    Err_Clear();
    const int result = Scr_ExportDialog(projects, positionIn(projects, "Notes"));
    ual_raw_setcalls(nullptr);
    EXPECT_TRUE(madeBeforeTheSwap) << "the download began before the check made the file";
    EXPECT_EQ(1, result);
    EXPECT_NE(0, tGlobalError.lowNumber);
    // The file in home keeps its content, and the file the export made, now under away, is
    // removed, leaving away empty.
    EXPECT_EQ("the user's own report\n", readFile(home + "/report.txt")) << "the user's own file was touched";
    EXPECT_TRUE(std::filesystem::is_empty(shared + "/away")) << "what the export made there was left";
    EXPECT_TRUE(temporaryFiles().empty());
    Err_Clear();
}

TEST_F(ItemDialogsCreate, ExportRefusesContainersAndUnusableFiles)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // Notes is used for every case below that gets past the type check.
    const int notes = positionIn(projects, "Notes");

    // A folder: refused before the chooser.
    Err_Clear();
    // A folder is refused with 3302 before the file chooser opens.
    EXPECT_EQ(1, Scr_ExportDialog(projects, positionIn(projects, "Sub")));
    EXPECT_EQ(3302, tGlobalError.lowNumber);
    EXPECT_TRUE(fakedialogs::gFileRequests.empty());
    // No entry there.
    Err_Clear();
    // Position 99 has no entry, so the call fails before the chooser.
    EXPECT_EQ(1, Scr_ExportDialog(projects, 99));
    EXPECT_TRUE(fakedialogs::gFileRequests.empty());

    // Cancelled: nothing done.
    EXPECT_EQ(0, Scr_ExportDialog(projects, notes));
    EXPECT_EQ(1u, fakedialogs::gFileRequests.size());

    // A file in a folder that does not exist, a folder: the reason in the
    // low-level slot.
    struct Case {
        std::string path;
        int low;
    };
    // A path under a missing directory gives 1102, and a directory as the target gives 1110.
    const Case cases[] = {{files_ + "/nowhere/out.txt", 1102}, {files_, 1110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Err_Clear();
        fakedialogs::gChosenPath = c.path;
        EXPECT_EQ(1, Scr_ExportDialog(projects, notes));
        EXPECT_EQ(c.low, tGlobalError.lowNumber);
    }
    Err_Clear();
    EXPECT_TRUE(gQuestions.empty());
    // Every case failed before downloading, so no 170 was sent and no question was asked.
    EXPECT_TRUE(commands(sim, "170").empty());
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ItemDialogsCreate, AFailedTransferLeavesNoNewFileAndAnOldFileAsItWas)
{
    Mailbox box(kStore);
    // Every transfer is refused: the download of 170 fails.
    Emulator sim({.faults = {"transfer-refuse=4"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    const int notes = positionIn(projects, "Notes");

    const std::string fresh = files_ + "/fresh.txt";
    fakedialogs::gChosenPath = fresh;
    Err_Clear();
    // The new file does not exist after the failure, so nothing half-written is left.
    EXPECT_EQ(1, Scr_ExportDialog(projects, notes));
    EXPECT_NE(0, tGlobalError.lowNumber);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    const std::string old = files_ + "/old.txt";
    writeFile(old, "precious\n");
    fakedialogs::gChosenPath = old;
    gAnswer = 2;  // overwrite
    Err_Clear();
    EXPECT_EQ(1, Scr_ExportDialog(projects, notes));
    EXPECT_EQ("precious\n", readFile(old));
    // Both exports sent their 170, and the old file kept its content although Yes was given.
    EXPECT_EQ(2u, commands(sim, "170").size());
    EXPECT_TRUE(temporaryFiles().empty());
    Err_Clear();
}

TEST_F(ItemDialogsCreate, OverwritingKeepsTheModeAndWritesThroughALink)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    struct Case {
        const char* name;
        bool viaLink;  // the chosen path is a link to the file
        mode_t mode;
    };
    // The modes differ from the usual defaults, so a replaced file with default permissions would
    // show.
    const Case cases[] = {{"a plain file", false, 0640}, {"a link to a file", true, 0604}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target name carries viaLink as 0 or 1, so the plain case's target-0 stays in the
        // directory during the link case.
        const std::string target = files_ + "/target-" + std::to_string(c.viaLink);
        writeFile(target, "keep me\n");
        // The mode is set with chmod, so the process umask does not change it.
        ASSERT_EQ(0, chmod(target.c_str(), c.mode));
        std::string chosen = target;
        if (c.viaLink) {
            chosen = files_ + "/link";
            ASSERT_EQ(0, symlink(target.c_str(), chosen.c_str()));
        }
        gQuestions.clear();
        gAnswer = 2;  // "Yes"
        fakedialogs::gChosenPath = chosen;
        Err_Clear();
        EXPECT_EQ(0, Scr_ExportDialog(projects, positionIn(projects, "Notes"))) << tGlobalError.lowText;
        ASSERT_EQ(1u, gQuestions.size()) << "the question names the file that is written";
        EXPECT_EQ("File " + chosen + " already exists.\nOverwrite it ?", gQuestions[0].text);
        // Through the link, the content lands in the target file.
        EXPECT_EQ("Hello\nWorld\n", readFile(target));
        struct stat info {};
        // lstat on the target shows its permission bits are the ones set before the export.
        ASSERT_EQ(0, lstat(target.c_str(), &info));
        EXPECT_EQ(c.mode, info.st_mode & 07777);
        ASSERT_EQ(0, lstat(chosen.c_str(), &info));
        // The chosen path is still a link after the write, not a regular file put in its place.
        EXPECT_EQ(c.viaLink, S_ISLNK(info.st_mode)) << "a link stays a link";
        // Nothing is left beside the file.
        std::size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(files_)) {
            (void)e;
            ++entries;
        }
        // In the plain case only target-0 is there; in the link case target-0, target-1 and link
        // make 3.
        EXPECT_EQ(c.viaLink ? 3u : 1u, entries);
    }
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ItemDialogsCreate, ADiskThatFillsKeepsTheOldFileByteForByte)
{
    // A text of about 80 KB; the files this process may write are cut at
    // 16 KB (as a full disk cuts them) once the emulator runs.
    std::string store = kStore;
    store += "text\tFiling Cabinet/Projects\tLarge\n";
    // Each of the 2000 lines is about 40 bytes, which makes roughly 80 KB, far above the cap.
    for (int i = 0; i < 2000; ++i) store += "| line " + std::to_string(i) + std::string(30, 'x') + "\n";
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);

    const std::string old = files_ + "/report.txt";
    std::string precious;
    // The old file is 17890 bytes of a repeating a-to-z pattern, already larger than the
    // 16384-byte cap.
    for (int i = 0; i < 17890; ++i) precious += static_cast<char>('a' + i % 26);
    writeFile(old, precious);
    ASSERT_EQ(0, chmod(old.c_str(), 0644));

    struct rlimit saved {};
    // The current limit is saved so it can be put back right after the export.
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 16384;
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &previous));
    // The cap is set only now, after the mailbox and the old file are written and the folder is
    // open.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    gAnswer = 2;  // overwrite
    fakedialogs::gChosenPath = old;
    Err_Clear();
    const int result = Scr_ExportDialog(projects, positionIn(projects, "Large"));
    // The limits and the signal action are restored before any check, so the test's own output is
    // not cut.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(1, result) << "a copy cut short is a failure";
    EXPECT_NE(0, tGlobalError.lowNumber);
    // The old file keeps all 17890 bytes and its 0644 mode.
    EXPECT_EQ(precious, readFile(old));
    struct stat info {};
    ASSERT_EQ(0, stat(old.c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 07777);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(files_)) {
        (void)e;
        ++entries;
    }
    // Only report.txt remains in the directory, so the cut-off copy did not stay beside it.
    EXPECT_EQ(1u, entries) << "the unfinished copy is removed";
    Err_Clear();
}

// ---------------------------------------------------------------------------
// The message window's commands.

TEST_F(ItemDialogsCreate, MessageWindowCommandsOpenTheItemDialogs)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Memo");
    ASSERT_NE(0, handle);
    driveRead();
    WindowRecord* message = Uwl_FindWinByWHandle(handle);
    ASSERT_NE(nullptr, message);
    // The body part is found by its title among the message's entries.
    const int body = positionIn(message, "Body");
    ASSERT_NE(0, body);

    // Create New and Copy From File take no positions, so a null array with length 0 is passed.
    Sms_UserCommand(handle, SMS_CMD_CREATENEW, nullptr, 0);
    ASSERT_EQ(1u, fakedialogs::gCreateShown.size());
    // Create New makes the message window the current window.
    EXPECT_EQ(message, gptCurrentWin);
    Sms_UserCommand(handle, SMS_CMD_COPYFROMFILE, nullptr, 0);
    EXPECT_EQ(1u, fakedialogs::gImportShown.size());
    Sms_UserCommand(handle, SMS_CMD_ATTRIBUTES, &body, 1);
    ASSERT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ("Body", fakedialogs::gAttributesShown[0].title);
    EXPECT_EQ("Text", fakedialogs::gAttributesShown[0].type);
    const std::string out = files_ + "/body.txt";
    fakedialogs::gChosenPath = out;
    Sms_UserCommand(handle, SMS_CMD_COPYTOFILE, &body, 1);
    EXPECT_EQ("Body line\n", readFile(out));
    EXPECT_TRUE(boxes().empty());
    // After each command the loop counter is back at 0.
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // A failed copy: 1965 with the reason.
    fakedialogs::gChosenPath = files_ + "/nowhere/body.txt";
    Sms_UserCommand(handle, SMS_CMD_COPYTOFILE, &body, 1);
    ASSERT_EQ(1u, boxes().size());
    // The failed copy shows 1965 with 1102 as the reason below it.
    EXPECT_EQ(1965, boxes()[0].user);
    EXPECT_EQ(1102, boxes()[0].low);
    // The distribution-list part is an item too: copied as its list file.
    boxes().clear();
    const int dist = positionIn(message, "Distribution");
    fakedialogs::gChosenPath = files_ + "/dist.dl";
    Sms_UserCommand(handle, SMS_CMD_COPYTOFILE, &dist, 1);
    EXPECT_TRUE(boxes().empty());
    // The list part's file starts with the same first 4 bytes as the empty list made in the create
    // test.
    EXPECT_EQ(std::string("\x00\xbc\x61\x4e", 4), readFile(files_ + "/dist.dl").substr(0, 4));
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // Attributes of a part that is not there: 1961 with the reason below.
    const int beyond = 99;
    // Position 99 has no part, so no further dialog opens and the box shows 1961 over 2201.
    Sms_UserCommand(handle, SMS_CMD_ATTRIBUTES, &beyond, 1);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1961, boxes()[0].user);
    EXPECT_EQ(2201, boxes()[0].low);
    EXPECT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// Create New and Copy From File in a message window make new parts of that
// message, which its window reads and shows at once.
TEST_F(ItemDialogsCreate, NewPartsOfAMessageAreShownInItsWindow)
{
    Mailbox box(std::string(kStore) +
                "message\tFiling Cabinet/Projects\tDraft\n"
                "part\tdl\tRecipients\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
                "part\ttext\tBody\n| Draft body\n");
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    WindowRecord* draft = openEntry(projects, "Draft");
    ASSERT_NE(nullptr, draft);
    driveRead();
    // The fake view records the message window's items as strings, so new parts can be found by
    // text.
    const fakeview::Message* window = fakeview::message(draft->Handle);
    ASSERT_NE(nullptr, window);
    const std::size_t itemsBefore = window->items.size();
    const std::string file = files_ + "/appendix.txt";
    writeFile(file, "appendix line\n");

    // Choice 2 is Text in both dialogs; the import's empty title makes the part's title the file's
    // name.
    fakedialogs::gWhileCreateUp = [] { Scr_UserCreate(2, "Added text"); };
    fakedialogs::gWhileImportUp = [&] { Scr_UserImport(2, "", file.c_str()); };
    Sms_UserCommand(draft->Handle, SMS_CMD_CREATENEW, nullptr, 0);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    Sms_UserCommand(draft->Handle, SMS_CMD_COPYFROMFILE, nullptr, 0);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    // The streamed message is evaluated only on failure, when a box exists.
    EXPECT_TRUE(boxes().empty()) << boxes()[0].user << " " << boxes()[0].text;

    // Both parts are entries of the message, and items of its window.
    const std::vector<std::string> titles = titlesOf(draft);
    ASSERT_GE(titles.size(), 2u);
    // The two new parts are the last two entries, in the order they were made.
    EXPECT_EQ("Added text", titles[titles.size() - 2]);
    EXPECT_EQ("appendix.txt", titles.back());
    // Two items were added to the window, and the imported one shows its content line.
    ASSERT_EQ(itemsBefore + 2, window->items.size());
    EXPECT_NE(std::string::npos, window->items[itemsBefore].find("Added text"));
    EXPECT_NE(std::string::npos, window->items[itemsBefore + 1].find("appendix.txt"));
    EXPECT_NE(std::string::npos, window->items[itemsBefore + 1].find("appendix line"));
    EXPECT_TRUE(temporaryFiles().empty());
}

}  // namespace
