// The shared setup of the vault operation tests.
#include "OperationsFixture.h"

#include <cerrno>

namespace fs = std::filesystem;

std::string Numbered(const std::string& prefix, std::size_t n)
{
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

std::set<std::string> TreeOf(const fs::path& root)
{
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory() && !e.is_symlink())
            rel += '/';
        out.insert(rel);
    }
    return out;
}

bool HasPartialFiles(const fs::path& root)
{
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find(CMirrorFile::kMirrorMarker) != std::string::npos)
            return true;
    return false;
}

int DiskFull::Fail(FileOperation op, int, std::size_t, void*) { return op == FileOperation::write ? ENOSPC : 0; }

std::string OperationsTest::Source(const std::string& relative, const std::string& content)
{
    const fs::path p = dir.path() / "src" / relative;
    fs::create_directories(p.parent_path());
    WriteWholeFile(p.string(), content);
    return p.string();
}

void OperationsTest::StartVault(CBrellikDoc& doc, const std::string& path)
{
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetPathName(path.c_str(), false);
    ui.passwords = {kPassword};
}

void OperationsTest::OpenVault(CBrellikDoc& doc, const std::string& path, bool forChange)
{
    // Most open beside the document that made the vault, which still holds the writer's lock.
    doc.SetOpenForChange(forChange);
    ui.passwords = {kPassword};
    ASSERT_TRUE(doc.OpenDocumentFile(path.c_str()));
    ASSERT_TRUE(ui.passwords.empty());
}
