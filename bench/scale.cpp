// Times the vault core as catalogues and files grow: save, open, list, add one, delete one and
// Extract All at 25,000, 50,000 and 100,000 entries, and store and extract of growing files, with
// ten small adds one at a time against one action.
// Prints the figures and each one's ratio to the smallest size; linear growth doubles it.
#include "BatchUserInterface.h"
#include "BenchTiming.h"

#include <BrellikDoc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "scale";

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Row {
    double size;
    std::vector<double> seconds;
};

void PrintTable(const char* title, const char* unit, const std::vector<std::string>& columns,
                const std::vector<Row>& rows)
{
    std::printf("\n%s\n%12s", title, unit);
    for (const std::string& c : columns)
        std::printf(" %14s", c.c_str());
    std::printf("\n");
    for (const Row& r : rows) {
        std::printf("%12.0f", r.size);
        for (double s : r.seconds)
            std::printf(" %11.1f ms", s * 1000.0);
        std::printf("\n");
    }
    const Row& base = rows.front();
    for (const Row& r : rows) {
        std::printf("%9.1fx sz", r.size / base.size);
        for (std::size_t i = 0; i < r.seconds.size(); ++i)
            std::printf(" %13.2fx", base.seconds[i] > 0 ? r.seconds[i] / base.seconds[i] : 0.0);
        std::printf("\n");
    }
}

Row Entries(const fs::path& work, int count)
{
    const fs::path dir = work / ("entries-" + std::to_string(count));
    fs::create_directories(dir / "src");
    const std::string source = (dir / "src" / "tiny").string();
    WriteFile(source, "tiny\n");
    WriteFile((dir / "src" / "extra").string(), "one more\n");
    const std::string vault = (dir / "v.brl").string();
    Row row{double(count), {}};

    row.seconds.push_back(Seconds([&] {
        CBrellikDoc doc;
        doc.OnNewDocument();
        doc.SetPathName(vault.c_str(), false);
        for (int k = 0; k < 100; ++k) {
            CFolderData folder;
            folder.m_strName = "d" + std::to_string(k);
            folder.m_strPath = folder.m_strName;
            doc.m_folders.Add(folder);
        }
        for (int n = 0; n < count; ++n) {
            CFileData record;
            record.m_strName = "f" + std::to_string(n);
            record.m_nSize = 5;
            record.m_strSourcePath = source;
            record.m_nFolder = n % 100;
            doc.m_files.Add(record);
        }
        Require(doc.DoSave(vault.c_str()) != FALSE, "save");
    }));

    CBrellikDoc doc;
    row.seconds.push_back(Seconds([&] { Require(doc.OnOpenDocument(vault.c_str()) != FALSE, "open"); }));
    doc.SetPathName(vault.c_str(), false);
    ULONGLONG total = 0;
    row.seconds.push_back(Seconds([&] {
        // What a listing does: every record with its folder's path.
        for (const CFileData& f : doc.m_files) {
            const CString& folder = f.m_nFolder >= 0 ? doc.m_folders[f.m_nFolder].m_strPath : CString();
            total += f.m_nSize + static_cast<ULONGLONG>(folder.GetLength() + f.m_strName.GetLength());
        }
    }));
    Require(total > 0, "list");
    row.seconds.push_back(Seconds([&] {
        Require(doc.AddFile(CString((dir / "src" / "extra").string()), -1) != FALSE && !doc.IsModified(), "add");
    }));
    row.seconds.push_back(
        Seconds([&] { Require(doc.DeleteEntry(count / 2) != FALSE && !doc.IsModified(), "delete"); }));
    const fs::path out = dir / "out";
    fs::create_directories(out);
    doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    row.seconds.push_back(
        Seconds([&] { Require(doc.ExtractAll(CString(out.string()), FALSE) != FALSE, "extract all"); }));
    fs::remove_all(dir);
    return row;
}

Row Bytes(const fs::path& work, ULONGLONG mib)
{
    const fs::path dir = work / ("bytes-" + std::to_string(mib));
    fs::create_directories(dir);
    const std::string source = (dir / "data.bin").string();
    {
        std::string piece(1u << 20, '\0');
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<char>(i * 131 + (i >> 9));
        std::ofstream out(source, std::ios::binary);
        for (ULONGLONG i = 0; i < mib; ++i)
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    const std::string vault = (dir / "v.brl").string();
    Row row{double(mib), {}};
    CBrellikDoc doc;
    doc.OnNewDocument();
    doc.SetPathName(vault.c_str(), false);
    row.seconds.push_back(
        Seconds([&] { Require(doc.AddFile(CString(source), -1) != FALSE && !doc.IsModified(), "add"); }));
    // A second add copies the stored block onward.
    WriteFile((dir / "small").string(), "small");
    row.seconds.push_back(
        Seconds([&] { Require(doc.AddFile(CString((dir / "small").string()), -1) != FALSE, "add small"); }));
    row.seconds.push_back(
        Seconds([&] { Require(doc.ExtractFile(0, CString((dir / "out.bin").string())) != FALSE, "extract"); }));
    // Ten small files: each its own save (as separate commands) against one action (a drop, a
    // multi-file Add File), which saves once.
    std::vector<CString> ten;
    for (int i = 0; i < 10; ++i) {
        const std::string small = (dir / ("small-" + std::to_string(i))).string();
        WriteFile(small, "small file " + std::to_string(i));
        ten.emplace_back(small);
    }
    row.seconds.push_back(Seconds([&] {
        for (const CString& path : ten)
            Require(doc.AddFile(path, -1) != FALSE && !doc.IsModified(), "ten adds");
    }));
    row.seconds.push_back(Seconds([&] { Require(doc.AddFiles(ten) != FALSE && !doc.IsModified(), "one action"); }));
    fs::remove_all(dir);
    return row;
}

}  // namespace

int main(int argc, char** argv)
{
    BatchUserInterface ui(kPassword);
    AfxSetUserInterface(&ui);
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "brellik-bench-scale";
    fs::create_directories(work);

    std::vector<Row> entries;
    for (int count : {25000, 50000, 100000})
        entries.push_back(Entries(work, count));
    PrintTable("Catalogue size (tiny files; times per operation)", "entries",
               {"save", "open", "list", "add one", "delete one", "extract all"}, entries);

    std::vector<Row> bytes;
    for (ULONGLONG mib : {256ull, 512ull, 1024ull})
        bytes.push_back(Bytes(work, mib));
    PrintTable("File size (one file)", "MiB", {"store new", "copy stored", "extract", "10 adds", "10 as one"}, bytes);
    for (const Row& r : bytes)
        std::printf("%6.0f MiB: store %.0f MiB/s, copy %.0f MiB/s, extract %.0f MiB/s; ten adds one at a time take "
                    "%.1fx as long as one action\n",
                    r.size, r.size / r.seconds[0], r.size / r.seconds[1], r.size / r.seconds[2],
                    r.seconds[3] / r.seconds[4]);
    fs::remove_all(work);
    return 0;
}
