// Strong catalogues whose record tables hand the archive's 4096-byte buffer over inside each kind
// of fixed-width field: every one must open again, whether saved as a new strong vault or made
// by converting a classic vault with a password change.
#include "OperationsFixture.h"
#include "StrongTestKit.h"

#include <MemoryFile.h>
#include <VaultInspection.h>
#include <framework/Archive.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// name of length width: prefix, then n zero-padded.
std::string Name(const std::string& prefix, std::size_t n, std::size_t width)
{
    std::string digits = std::to_string(n);
    return prefix + std::string(width - prefix.size() - digits.size(), '0') + digits;
}

struct Layout {
    const char* field;  // the field whose value meets too few free bytes
    // Makes the sources below root and returns what to add, in order.
    std::function<std::vector<std::string>(const fs::path& root)> make;
    // The bytes of the tables before the first hand-over; 0 when the case does not say.
    UINT firstHandOver;
};

std::string Touch(const fs::path& path, const std::string& content = "x")
{
    fs::create_directories(path.parent_path());
    WriteWholeFile(path.string(), content);
    return path.string();
}

// Records of the tables (no header): file count u16, then per file a name prefix (u8, or 0xFF
// and a u16 for 255 characters or more), the name, size u64, folder u32; folder count u16, then
// per folder a name prefix and name, parent u32, a path prefix and path.
const Layout kLayouts[] = {
    {"file size",  // 163 records of 25 bytes after the count: record 163's size starts at 4090
     [](const fs::path& root) {
         std::vector<std::string> paths;
         for (std::size_t i = 0; i < 200; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "IMG_%04zu.JPG", i);
             paths.push_back(Touch(root / name));
         }
         return paths;
     },
     4090},
    {"folder index",  // records of 21 bytes: record 194's folder index starts at 4093
     [](const fs::path& root) {
         std::vector<std::string> paths;
         for (std::size_t i = 0; i < 195; ++i)
             paths.push_back(Touch(root / Name("A", i, 8)));
         return paths;
     },
     4093},
    {"long name's length",  // 132 records of 31 bytes, then 0xFF at 4094 and the u16 at 4095
     [](const fs::path& root) {
         std::vector<std::string> paths;
         for (std::size_t i = 0; i < 132; ++i)
             paths.push_back(Touch(root / Name("B", i, 18)));
         paths.push_back(Touch(root / Name("L", 0, 255)));
         return paths;
     },
     4095},
    {"folder count",  // 131 records of 31 bytes and one of 32: the folder count starts at 4095
     [](const fs::path& root) {
         std::vector<std::string> paths;
         for (std::size_t i = 0; i < 131; ++i)
             paths.push_back(Touch(root / Name("C", i, 18)));
         paths.push_back(Touch(root / Name("D", 0, 19)));
         return paths;
     },
     4095},
    {"folder parent",  // folder "d" (8 bytes) from 4, then 36-byte folders: the 114th's parent at 4095
     [](const fs::path& root) {
         for (std::size_t i = 0; i < 114; ++i)
             fs::create_directories(root / "d" / Name("E", i, 14));
         return std::vector<std::string>{(root / "d").string()};
     },
     4095},
    {"400-file folder",
     [](const fs::path& root) {
         for (std::size_t i = 0; i < 400; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "IMG_%04zu.JPG", i);
             Touch(root / "photos" / name, name);
         }
         return std::vector<std::string>{(root / "photos").string()};
     },
     0},
};

class StrongCatalogueLayoutTest : public OperationsTest {
protected:
    // What the document told the person, for the failure messages.
    std::string Said() const
    {
        std::string out;
        for (const auto& e : ui.events)
            if (e.kind == "message" || e.kind == "error")
                out += e.text + "\n";
        return out;
    }

    // What a listing shows of the open vault: each file's path and size, each folder's path.
    static std::vector<std::string> Listing(const CBrellikDoc& doc)
    {
        std::vector<std::string> out;
        for (const CFileData& f : doc.m_files)
            out.push_back(f.m_strName.str() + " " + std::to_string(f.m_nSize) + " in " + std::to_string(f.m_nFolder));
        for (const CFolderData& d : doc.m_folders)
            out.push_back(d.m_strPath.str() + " under " + std::to_string(d.m_nParent));
        return out;
    }

    // The bytes the tables of doc hand over first, through a file that adds no fill.
    static UINT FirstHandOver(CBrellikDoc& doc)
    {
        MemoryFile file;
        CArchive ar(&file, CArchive::store);
        SerializeFileTable(doc.m_files, ar);
        SerializeFolderTable(doc.m_folders, ar);
        ar.Close();
        return file.writeCounts.empty() ? 0 : file.writeCounts.front();
    }

    void ExpectOpensWith(const std::string& vault, const std::string& password, const std::vector<std::string>& listing)
    {
        CBrellikDoc doc;
        doc.SetStrongKdf(kTestKdf);
        ui.passwords = {password};
        ASSERT_TRUE(doc.OpenDocumentFile(vault.c_str())) << Said();
        EXPECT_TRUE(doc.IsStrong());
        EXPECT_EQ(Listing(doc), listing);
        EXPECT_TRUE(CheckVaultFile(doc, [](int) {}).sound);
    }
};

TEST_F(StrongCatalogueLayoutTest, HandOverInEachFieldKindOpensAgain)
{
    int n = 0;
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.field);
        const fs::path root = dir.path() / ("src" + std::to_string(n));
        const std::vector<std::string> sources = layout.make(root);
        std::vector<CString> paths(sources.begin(), sources.end());

        // A new strong vault.
        const std::string strong = Scratch("strong" + std::to_string(n) + ".brl");
        std::vector<std::string> listing;
        {
            CBrellikDoc doc;
            doc.SetStrongKdf(kTestKdf);
            StartVault(doc, strong);
            doc.SetNewVaultStrong(true);
            ASSERT_TRUE(doc.AddFiles(paths)) << Said();
            ASSERT_FALSE(doc.IsModified()) << Said();
            if (layout.firstHandOver != 0) {
                ASSERT_EQ(FirstHandOver(doc), layout.firstHandOver) << "the case does not lay out as it says";
            }
            listing = Listing(doc);
        }
        ExpectOpensWith(strong, kPassword, listing);

        // A classic vault of the same files, made strong by a password change.
        const std::string converted = Scratch("classic" + std::to_string(n) + ".brl");
        {
            CBrellikDoc doc;
            StartVault(doc, converted);
            ASSERT_TRUE(doc.AddFiles(paths)) << Said();
            EXPECT_EQ(Listing(doc), listing);
        }
        {
            CBrellikDoc doc;
            doc.SetStrongKdf(kTestKdf);
            OpenVault(doc, converted, true);
            ASSERT_TRUE(doc.ChangePassword("new", true)) << Said();
        }
        ExpectOpensWith(converted, "new", listing);
        ++n;
    }
}

}  // namespace
