// A vault shared with other programs: one writer at a time, reads from the file that was opened,
// no save over a file someone else changed, and what belongs to the file kept.
#include "VaultTestKit.h"

#include <framework/HostFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPw = "pw";

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool AnyMessageHas(const ScriptedUserInterface& ui, const std::string& part)
{
    for (const auto& e : ui.events)
        if ((e.kind == "message" || e.kind == "error") && e.text.find(part) != std::string::npos)
            return true;
    return false;
}

class VaultSharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteWholeFile(dir / "a", "alpha");
        WriteWholeFile(dir / "b", "bravo");
        CBrellikDoc maker;
        StartVault(maker, ui, Vault(), kPw);
        ASSERT_TRUE(maker.AddFile((dir / "a").c_str(), -1));
        m_before = ReadWholeFile(Vault());
    }
    std::string Vault() const { return dir / "v.brl"; }
    bool Open(CBrellikDoc& doc, bool forChange = true)
    {
        doc.SetOpenForChange(forChange);
        ui.passwords = {kPw};
        return doc.OpenDocumentFile(Vault().c_str()) != FALSE;
    }
    std::string Extracted(CBrellikDoc& doc, int index)
    {
        const std::string out = dir / "out";
        fs::remove(out);
        EXPECT_TRUE(doc.ExtractFile(index, out.c_str())) << doc.GetLastError().str();
        return ReadWholeFile(out);
    }

    ScriptedUserInterface ui;
    TempDir dir;
    std::string m_before;
};

TEST_F(VaultSharing, SecondWriterIsRefusedAtOnceNamingTheHolder)
{
    CBrellikDoc writer;
    ASSERT_TRUE(Open(writer));
    ui.events.clear();
    CBrellikDoc second;
    EXPECT_FALSE(Open(second));
    EXPECT_EQ(ui.Count("password"), 0) << "refused before any question";
    EXPECT_TRUE(AnyMessageHas(ui, "is in use by process " + std::to_string(::getpid())));

    // Readers need no lock; once the writer lets go, the next writer may come.
    CBrellikDoc reader;
    ASSERT_TRUE(Open(reader, false));
    EXPECT_EQ(Extracted(reader, 0), "alpha");
    ASSERT_TRUE(writer.NewDocumentFile());
    ASSERT_TRUE(Open(second));
    ASSERT_TRUE(second.AddFile((dir / "b").c_str(), -1));
    EXPECT_FALSE(second.IsModified());
}

// Another program changes the vault while a save is being written: the commit is refused, the
// other program's file stays, the catalogue keeps the unsaved change, and Save As still works
// where the opened file is intact.
TEST_F(VaultSharing, ForeignChangeDuringASaveIsRefusedAndTheirFileKept)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool saveAsWorks;
    };
    const std::vector<Case> cases = {
        {"atomic replacement",
         [](const std::string& v) {
             WriteWholeFile(v + ".tmp", "a sync client's copy");
             fs::rename(v + ".tmp", v);
         },
         true},
        {"rewrite in place", [](const std::string& v) { WriteWholeFile(v, "an editor's bytes, of another length"); },
         false},
        // Only the change time tells this one: size and modification time are as they were.
        {"same-size rewrite, times put back",
         [](const std::string& v) {
             std::string forged = ReadWholeFile(v);
             forged[forged.size() / 2] = static_cast<char>(forged[forged.size() / 2] ^ 0x5A);
             RewriteKeepingTimes(v, forged);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(Vault(), m_before);
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc));
        // The change happens at the save's first write, long after the save's own first look.
        struct Trigger {
            const Case* c;
            std::string vault;
            bool done = false;
        } trigger{&c, Vault()};
        AfxSetFileFaultHook(
            [](FileOperation op, int, std::size_t, void* context) {
                auto* t = static_cast<Trigger*>(context);
                if (op == FileOperation::write && !t->done) {
                    t->done = true;
                    t->c->change(t->vault);
                }
                return 0;
            },
            &trigger);
        ui.events.clear();
        const BOOL added = doc.AddFile((dir / "b").c_str(), -1);
        AfxSetFileFaultHook(nullptr, nullptr);
        ASSERT_TRUE(trigger.done);
        EXPECT_TRUE(added);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(AnyMessageHas(ui, "was changed by another program since it was opened"));
        const std::string theirs = ReadWholeFile(Vault());
        EXPECT_NE(theirs, m_before);
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a", "b", "v.brl"})) << "nothing left behind";
        ASSERT_EQ(doc.m_files.GetSize(), 2);

        // A second try is refused at once, without writing anything.
        EXPECT_FALSE(doc.DoFileSave());
        EXPECT_EQ(ReadWholeFile(Vault()), theirs);

        const std::string elsewhere = dir / "kept.brl";
        fs::remove(elsewhere);
        EXPECT_EQ(doc.DoSave(elsewhere.c_str()) != FALSE, c.saveAsWorks);
        if (c.saveAsWorks) {
            CBrellikDoc check;
            check.SetOpenForChange(false);
            ui.passwords = {kPw};
            ASSERT_TRUE(check.OpenDocumentFile(elsewhere.c_str()));
            ASSERT_EQ(check.m_files.GetSize(), 2);
            EXPECT_EQ(Extracted(check, 0), "alpha");
            EXPECT_EQ(Extracted(check, 1), "bravo");
        }
        EXPECT_EQ(ReadWholeFile(Vault()), theirs);
        fs::remove(elsewhere);
        fs::remove(dir / "out");
    }
}

TEST_F(VaultSharing, OwnVaultNamedAnotherWayIsNoForeignFile)
{
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc));
    fs::create_symlink(Vault(), dir / "link.brl");
    ui.events.clear();
    for (const std::string& name : {(dir.path() / "." / "v.brl").string(), (dir / "link.brl")}) {
        EXPECT_TRUE(doc.DoSave(name.c_str())) << name;
        EXPECT_EQ(ui.Count("message") + ui.Count("error"), 0) << name;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.brl"));
    ASSERT_TRUE(doc.AddFile((dir / "b").c_str(), -1));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(VaultSharing, FirstSaveNeverReplacesAVaultThatAppearedMeanwhile)
{
    const std::string fresh = dir / "new.brl";
    CBrellikDoc doc;
    StartVault(doc, ui, fresh, kPw);
    doc.SetPathName(fresh.c_str(), false);  // named, as the command line names a new vault
    WriteWholeFile(fresh, "someone else's new vault");
    ui.events.clear();
    EXPECT_TRUE(doc.AddFile((dir / "a").c_str(), -1));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(AnyMessageHas(ui, "was created by another program"));
    EXPECT_EQ(ReadWholeFile(fresh), "someone else's new vault");
}

TEST_F(VaultSharing, VaultThatMayNotBeWrittenOpensReadOnly)
{
    // Another user's vault, not writable by its own permissions (root ignores those otherwise).
    ASSERT_EQ(::chmod(Vault().c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Vault().c_str(), 1234, 1234), 0);
    }
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc));
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_FALSE(doc.GetReadOnlyReason().IsEmpty());
    EXPECT_EQ(Extracted(doc, 0), "alpha");

    ui.events.clear();
    EXPECT_FALSE(doc.AddFile((dir / "b").c_str(), -1));
    EXPECT_FALSE(doc.DeleteEntry(0));
    // The batch forms of one action refuse once, as a whole.
    EXPECT_FALSE(doc.AddFiles({CString((dir / "b").c_str()), CString((dir / "b").c_str())}));
    EXPECT_FALSE(doc.DeleteEntries({0, 0}));
    EXPECT_EQ(ui.Count("message"), 4);
    EXPECT_TRUE(AnyMessageHas(ui, "is open read-only"));
    EXPECT_EQ(doc.m_files.GetSize(), 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(ReadWholeFile(Vault()), m_before);

    // Saved under another name, the vault is the person's own and can change again.
    const std::string own = dir / "own.brl";
    ASSERT_TRUE(doc.DoSave(own.c_str()));
    EXPECT_FALSE(doc.IsReadOnly());
    ASSERT_TRUE(doc.AddFile((dir / "b").c_str(), -1));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ReadWholeFile(Vault()), m_before);
}

TEST_F(VaultSharing, HardLinkedVaultIsNeverSplit)
{
    fs::create_hard_link(Vault(), dir / "other-name.brl");
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc));
    ui.events.clear();
    EXPECT_TRUE(doc.AddFile((dir / "b").c_str(), -1));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(AnyMessageHas(ui, "hard links"));
    EXPECT_EQ(ReadWholeFile(Vault()), m_before);
    EXPECT_EQ(ReadWholeFile(dir / "other-name.brl"), m_before);
    EXPECT_EQ(fs::hard_link_count(Vault()), 2u);
}

TEST_F(VaultSharing, RootSavingAUsersVaultKeepsOwnerGroupModeAndAttributes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ASSERT_EQ(::chown(Vault().c_str(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(Vault().c_str(), 0660), 0);
    ASSERT_EQ(::setxattr(Vault().c_str(), "user.tag", "blue", 4, 0), 0);
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc));
    ASSERT_TRUE(doc.AddFile((dir / "b").c_str(), -1));
    ASSERT_FALSE(doc.IsModified());
    EXPECT_NE(ReadWholeFile(Vault()), m_before);
    struct stat st {};
    ASSERT_EQ(::stat(Vault().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    char value[8] = {};
    EXPECT_EQ(::getxattr(Vault().c_str(), "user.tag", value, sizeof value), 4);
    EXPECT_STREQ(value, "blue");
}

}  // namespace
