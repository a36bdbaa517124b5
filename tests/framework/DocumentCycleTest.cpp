// The document cycle's questions and the order in which it calls the document.
#include "ScriptedUserInterface.h"
#include "TempDir.h"

#include <framework/Document.h>

#include <gtest/gtest.h>

namespace {

// A document whose content is one string.
class TextDocument : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            if (failStore)
                AfxThrowFileException(CFileException::diskFull, 28, "test");
            ar << text;
        } else {
            ar >> text;
        }
    }
    void DeleteContents() override { text.Empty(); }
    struct Text : CContents {
        CString text;
    };
    std::unique_ptr<CContents> DetachContents() override
    {
        auto kept = std::make_unique<Text>();
        kept->text = text;
        DeleteContents();
        return kept;
    }
    void AttachContents(std::unique_ptr<CContents> contents) override
    {
        if (auto* kept = dynamic_cast<Text*>(contents.get()))
            text = kept->text;
    }
    CString text;
    bool failStore = false;
};

TEST(DocumentCycle, SaveModifiedAnswers)
{
    ScriptedUserInterface ui;
    TempDir dir;
    TextDocument doc;
    EXPECT_TRUE(doc.SaveModified());  // unmodified: no question
    EXPECT_EQ(ui.Count("message"), 0);

    doc.SetModifiedFlag();
    ui.messageAnswers = {IDCANCEL, IDNO};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(ui.Texts("message").front(), "Save changes to Untitled?");

    // Yes on an untitled document asks for a name; cancelling that cancels the question.
    ui.messageAnswers = {IDYES};
    ui.saveNames = {""};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(ui.Texts("save").back(), "Untitled.brl");
    EXPECT_TRUE(doc.IsModified());
}

TEST(DocumentCycle, SaveThenOpenRoundTrip)
{
    ScriptedUserInterface ui;
    TempDir dir;
    TextDocument doc;
    doc.text = "hello";
    ui.saveNames = {dir / "a.brl"};
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(doc.GetPathName(), (dir / "a.brl").c_str());
    EXPECT_EQ(doc.GetTitle(), "a.brl");
    EXPECT_EQ(ui.Texts("recent"), std::vector<std::string>{dir / "a.brl"});

    TextDocument other;
    ASSERT_TRUE(other.OpenDocumentFile((dir / "a.brl").c_str()));
    EXPECT_EQ(other.text, "hello");
    EXPECT_FALSE(other.IsModified());
}

TEST(DocumentCycle, FailedSaveReportsAndKeepsFile)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "a.brl", "previous");
    TextDocument doc;
    doc.failStore = true;
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument((dir / "a.brl").c_str()));
    EXPECT_EQ(ReadWholeFile(dir / "a.brl"), "previous");
    EXPECT_EQ(ui.Count("error"), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST(DocumentCycle, FailedOpenKeepsTheOpenDocument)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "bad.brl", std::string("\x09", 1));  // a string longer than the file
    TextDocument doc;
    doc.text = "before";
    doc.SetPathName((dir / "good.brl").c_str(), false);
    doc.SetModifiedFlag();
    ui.messageAnswers = {IDNO};  // do not save the changes
    EXPECT_FALSE(doc.OpenDocumentFile((dir / "bad.brl").c_str()));
    EXPECT_EQ(doc.text, "before");
    EXPECT_EQ(doc.GetPathName().str(), dir / "good.brl");
    EXPECT_EQ(doc.GetTitle(), "good.brl");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ui.Count("error"), 1);

    // A file that is not there is said at once, before the question about unsaved changes.
    ui.events.clear();
    EXPECT_FALSE(doc.OpenDocumentFile((dir / "missing.brl").c_str()));
    EXPECT_EQ(ui.Count("message"), 0);
    ASSERT_EQ(ui.Count("error"), 1);
    EXPECT_NE(ui.Texts("error")[0].find("File not found"), std::string::npos);
    EXPECT_EQ(doc.text, "before");
}

}  // namespace
