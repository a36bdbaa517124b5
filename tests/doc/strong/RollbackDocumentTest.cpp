// The document and the rollback record: an open of an older state asks, Cancel opens nothing, an
// accepted state is recorded as current, saves and opens record their counters, and each user's
// record is their own.
#include "OperationsFixture.h"
#include "StrongTestKit.h"

#include <RollbackRecord.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class RollbackDocumentTest : public OperationsTest {
protected:
    // The state folder of one user, as XDG_STATE_HOME names it.
    void UseStateOf(const std::string& user) { stateHome.Use(Scratch(user + "-state")); }
    CRollbackRecord Record() const { return CRollbackRecord(CRollbackRecord::DefaultFolder()); }

    // A strong vault of one file; its generation as saved.
    CVaultGeneration MakeStrongVault(const std::string& path)
    {
        CBrellikDoc doc;
        doc.SetStrongKdf(kTestKdf);
        EXPECT_TRUE(doc.OnNewDocument());
        doc.SetPathName(path.c_str(), false);
        doc.SetNewVaultStrong(true);
        ui.passwords = {"pw"};
        EXPECT_TRUE(doc.AddFiles({CString(Source("a.txt", "alpha"))}));
        const std::optional<CVaultGeneration> generation = doc.VaultGeneration();
        EXPECT_TRUE(generation.has_value());
        return generation.value_or(CVaultGeneration{});
    }

    bool Open(CBrellikDoc& doc, const std::string& path, std::deque<int> answers = {})
    {
        doc.SetStrongKdf(kTestKdf);
        ui.passwords = {"pw"};
        ui.messageAnswers = std::move(answers);
        ui.events.clear();
        return doc.OpenDocumentFile(path.c_str()) != FALSE;
    }

    int OlderStateQuestions() const
    {
        int n = 0;
        for (const std::string& text : ui.Texts("message"))
            n += text.find("is older than a state of it") != std::string::npos;
        return n;
    }
};

TEST_F(RollbackDocumentTest, AnOlderStateIsAskedAboutCancelOpensNothingAndOpenAnywayRecordsIt)
{
    const std::string vault = Scratch("v.brl");
    const CVaultGeneration saved = MakeStrongVault(vault);
    EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter);
    // A later state of this vault was seen here before.
    ASSERT_TRUE(Record().Raise(saved.identity, saved.nSaveCounter + 5));
    {
        CBrellikDoc doc;
        EXPECT_FALSE(Open(doc, vault, {IDNO}));
        EXPECT_EQ(OlderStateQuestions(), 1);
        EXPECT_EQ(doc.m_files.GetSize(), 0);
        EXPECT_FALSE(doc.VaultGeneration().has_value());
        EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter + 5);
    }
    {
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, {IDYES}));
        EXPECT_EQ(OlderStateQuestions(), 1);
        EXPECT_FALSE(doc.IsOlderThanSeen());
        EXPECT_EQ(doc.m_files.GetSize(), 1);
        EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter);
    }
    // Accepted, it is the current state: the next open asks nothing.
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, vault));
    EXPECT_EQ(OlderStateQuestions(), 0);
    EXPECT_FALSE(doc.IsOlderThanSeen());
}

TEST_F(RollbackDocumentTest, AcceptingWithoutAskingAndOpeningOnceWithoutAccepting)
{
    const std::string vault = Scratch("v.brl");
    const CVaultGeneration saved = MakeStrongVault(vault);
    ASSERT_TRUE(Record().Raise(saved.identity, saved.nSaveCounter + 2));
    {
        CBrellikDoc doc;
        doc.SetAcceptOlderState(true);
        ASSERT_TRUE(Open(doc, vault));
        EXPECT_EQ(OlderStateQuestions(), 0);
        EXPECT_FALSE(doc.IsOlderThanSeen());
        EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter);
    }
    // A front end may open it once and keep it counted as older: the record stays.
    struct OnceOnly : ScriptedUserInterface {
        OlderStateAnswer AskOpenOlderState(const CString&, const CString&) override { return OlderStateAnswer::open; }
    };
    ASSERT_TRUE(Record().Raise(saved.identity, saved.nSaveCounter + 2));
    OnceOnly once;
    once.passwords = {"pw"};
    CBrellikDoc doc;
    doc.SetStrongKdf(kTestKdf);
    ASSERT_TRUE(doc.OpenDocumentFile(vault.c_str()));
    EXPECT_TRUE(doc.IsOlderThanSeen());
    EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter + 2);
}

TEST_F(RollbackDocumentTest, SavesRecordTheirCountersAndTheirSequenceNeverWarns)
{
    const std::string vault = Scratch("v.brl");
    MakeStrongVault(vault);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault));
        EXPECT_EQ(OlderStateQuestions(), 0);
        ASSERT_TRUE(doc.AddFiles({CString(Source(Numbered("more", static_cast<std::size_t>(i)), "more"))}));
        const std::optional<CVaultGeneration> generation = doc.VaultGeneration();
        ASSERT_TRUE(generation.has_value());
        EXPECT_EQ(Record().Highest(generation->identity), generation->nSaveCounter);
        EXPECT_FALSE(doc.IsOlderThanSeen());
    }
}

TEST_F(RollbackDocumentTest, AnEarlierCopyPutBackInTheVaultsPlaceIsNoticed)
{
    const std::string vault = Scratch("v.brl");
    MakeStrongVault(vault);
    const std::string earlier = ReadWholeFile(vault);
    {
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault));
        ASSERT_TRUE(doc.AddFiles({CString(Source("later.txt", "added later"))}));
    }
    WriteWholeFile(vault, earlier);
    CBrellikDoc doc;
    EXPECT_FALSE(Open(doc, vault, {IDNO}));
    EXPECT_EQ(OlderStateQuestions(), 1);
}

TEST_F(RollbackDocumentTest, EachUsersRecordIsTheirOwn)
{
    UseStateOf("alice");
    const std::string vault = Scratch("v.brl");
    const CVaultGeneration saved = MakeStrongVault(vault);
    ASSERT_TRUE(Record().Raise(saved.identity, saved.nSaveCounter + 3));
    UseStateOf("bob");
    EXPECT_EQ(Record().Highest(saved.identity), std::nullopt);
    {
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault));
        EXPECT_EQ(OlderStateQuestions(), 0);
        EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter);
    }
    UseStateOf("alice");
    CBrellikDoc doc;
    EXPECT_FALSE(Open(doc, vault, {IDNO}));
    EXPECT_EQ(OlderStateQuestions(), 1);
    EXPECT_EQ(Record().Highest(saved.identity), saved.nSaveCounter + 3);
}

}  // namespace
