// Shared set-up of the item dialogs' logic tests (create, copy from and to
// a file, attributes): the view-logic fixture with the fake dialogs, folder
// windows that record their updates, a scripted question box, a private
// $TMPDIR (so that the test sees every temporary file made) and a folder
// for the user's files.
#pragma once

#include "viewsfixture.h"

#include "fakedialogs.h"
#include "sdialogs.h"
#include "uparse.h"
#include "wcreate.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace itemdialogs {

// One update a folder-kind window was given.
struct Update {
    WindowRecord* win;
    int position;
    WindowUpdateKind kind;
    std::string title;  // the entry's title ("" without an entry)
};

inline std::vector<Update> gUpdates;

// The scripted question box: what it was asked and the answer it gives.
// The answer kEscape stands for the Escape key: the box then gives the
// Escape answer its asker chose (escape; 0 when the asker chose none, and
// then the last button shown answers, as the real box does).
struct Question {
    std::string text, label1, label2, label3;
    int escape = 0;
};
inline std::vector<Question> gQuestions;
inline int gAnswer = 1;
constexpr int kEscape = -1;

inline int lastButton(const char* l2, const char* l3)
{
    return l3 != nullptr && l3[0] != '\0' ? 3 : l2 != nullptr && l2[0] != '\0' ? 2 : 1;
}

inline int scriptedQuestion(const char* q, const char* l1, const char* l2, const char* l3)
{
    gQuestions.push_back({q, l1, l2, l3});
    return gAnswer == kEscape ? lastButton(l2, l3) : gAnswer;
}

inline int scriptedEscapeQuestion(const char* q, const char* l1, const char* l2, const char* l3, int escape)
{
    gQuestions.push_back({q, l1, l2, l3, escape});
    return gAnswer == kEscape ? escape : gAnswer;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string displayName(const char* orName)
{
    char out[UPA_DISPLAYSIZE];
    Upa_FormatName(orName, out);
    return out;
}

class ItemDialogs : public viewstest::ViewLogic {
public:
    // The position of the entry with that title, 0 when none.
    static int positionIn(const WindowRecord* win, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }

protected:
    void SetUp() override
    {
        ViewLogic::SetUp();
        fakedialogs::reset();
        gUpdates.clear();
        gQuestions.clear();
        gAnswer = 1;
        UccWindowModule folder{};
        folder.Show = [](WindowRecord* win, int, WindowRecord*) {
            static int next = 500;
            // A folder window lists its entries when it is shown.
            if (Imi_ListChildren(win, nullptr) != 0) return 1;
            win->Handle = next++;
            win->State = UWL_STATE_SHOWN;
            return 0;
        };
        folder.Hide = [](WindowRecord* win) { win->State = UWL_STATE_HALFOPEN; };
        folder.Update = [](WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind) {
            gUpdates.push_back({win, position, kind, child != nullptr && child->Attr.Title ? child->Attr.Title : ""});
            return 0;
        };
        Ucc_RegisterWindowModule(OBJ_FILINGCABINET, folder);
        Ucc_RegisterWindowModule(OBJ_FOLDER, folder);
        oldChooser_ = Sdg_SetFileChooserHook(Wdg_ShowExportDialog);
        oldQuestion_ = Sdg_SetQuestionHook(scriptedQuestion);
        oldEscapeQuestion_ = Sdg_SetEscapeQuestionHook(scriptedEscapeQuestion);

        char pattern[] = "/tmp/amberlin-items-XXXXXX";
        base_ = mkdtemp(pattern);
        tmp_ = base_ + "/tmp";
        files_ = base_ + "/files";
        std::filesystem::create_directory(tmp_);
        std::filesystem::create_directory(files_);
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (hadTmpdir_) oldTmpdir_ = old;
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override
    {
        Sdg_SetFileChooserHook(oldChooser_);
        Sdg_SetQuestionHook(oldQuestion_);
        Sdg_SetEscapeQuestionHook(oldEscapeQuestion_);
        if (hadTmpdir_) {
            setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(base_);
        fakedialogs::reset();
        ViewLogic::TearDown();
    }

    // The client's temporary files in the private $TMPDIR: "aml" and six
    // characters (the emulator, started with the same $TMPDIR, keeps files
    // of its own there).
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(tmp_)) {
            const std::string name = e.path().filename().string();
            if (name.size() == 9 && name.rfind("aml", 0) == 0) out.push_back(e.path().string());
        }
        return out;
    }

    // Logs on and builds the root.
    void logon()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
    }

    static std::vector<std::string> titlesOf(const WindowRecord* win)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        return out;
    }

    // Opens the entry with that title of the container in its (recording)
    // window; its record.
    static WindowRecord* openEntry(WindowRecord* container, const std::string& title)
    {
        const int pos = positionIn(container, title);
        EXPECT_NE(0, pos) << title;
        return pos != 0 ? openEntry(container, pos) : nullptr;
    }
    static WindowRecord* openEntry(WindowRecord* container, int pos)
    {
        const std::uint32_t ref = Uwl_FindChildByNo(container, pos)->Attr.ItemRef;
        EXPECT_EQ(0, Ucc_OpenChild(container, pos, UCC_MODE_EDIT)) << tGlobalError.lowText;
        return Uwl_FindOpenWindow(container, ref);
    }

    // Logs on and opens Filing Cabinet, then the folder path below it.
    WindowRecord* openFolder(const std::vector<std::string>& path)
    {
        logon();
        if (HasFatalFailure()) return nullptr;
        // The root's fourth entry is the Filing Cabinet.
        WindowRecord* win = openEntry(gptFolderWin, 4);
        for (const std::string& step : path) {
            if (win == nullptr) return nullptr;
            win = openEntry(win, step);
        }
        return win;
    }

    SdgFileChooserHook oldChooser_ = nullptr;
    SdgQuestionHook oldQuestion_ = nullptr;
    SdgEscapeQuestionHook oldEscapeQuestion_ = nullptr;
    std::string base_, tmp_, files_;
    bool hadTmpdir_ = false;
    std::string oldTmpdir_;
};

}  // namespace itemdialogs
