// Record look-up by stored path, and the end-to-end check of a vault file.
#include "VaultInspection.h"

#include "FolderPaths.h"
#include "VaultFormat.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UINT kPiece = 1u << 20;

ULONGLONG LoadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool AllZero(const BYTE* p, std::size_t n)
{
    return std::all_of(p, p + n, [](BYTE b) { return b == 0; });
}

CString Normalise(const CString& path)
{
    std::string s = path.str();
    std::replace(s.begin(), s.end(), '/', '\\');
    const std::size_t first = s.find_first_not_of('\\');
    return CString(first == std::string::npos ? std::string() : s.substr(first));
}

// Closes the reader on every way out.
struct ReaderGuard {
    CBrellikDoc& doc;
    ~ReaderGuard() { doc.CloseVaultReader(); }
};

}  // namespace

CString StoredPathOf(const CBrellikDoc& doc, int index)
{
    const CFileData& f = doc.m_files[index];
    if (f.m_nFolder < 0)
        return f.m_strName;
    return doc.GetFolderPath(f.m_nFolder) + "\\" + f.m_strName;
}

std::vector<int> FindFileRecords(const CBrellikDoc& doc, const CString& path)
{
    const CString wanted = Normalise(path);
    const std::string& w = wanted.str();
    std::vector<int> found;
    // The name first: only records whose name ends the path have their folder looked at, and
    // each folder's path is put together once for the records that follow in it.
    CFolderPaths paths(doc);
    int lastFolder = -1;
    std::string folderPath;
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        const CFileData& f = doc.m_files[i];
        std::string name = f.m_strName.str();
        std::replace(name.begin(), name.end(), '/', '\\');
        if (name.size() > w.size() || w.compare(w.size() - name.size(), name.size(), name) != 0)
            continue;
        if (f.m_nFolder < 0) {
            if (Normalise(f.m_strName) == wanted)
                found.push_back(i);
            continue;
        }
        if (f.m_nFolder != lastFolder) {
            folderPath = Normalise(paths.Path(f.m_nFolder)).str();
            lastFolder = f.m_nFolder;
        }
        // A folder path that normalises to nothing leaves the name to stand alone.
        const std::string whole = folderPath.empty() ? Normalise(f.m_strName).str() : folderPath + "\\" + name;
        if (whole == w)
            found.push_back(i);
    }
    return found;
}

VaultCheck CheckVaultFile(CBrellikDoc& doc, const std::function<void(int)>& percent)
{
    if (doc.IsStrong())
        return doc.CheckStrongVaultFile(percent);
    VaultCheck check;
    ReaderGuard guard{doc};
    if (!doc.OpenVaultReader()) {
        check.problem = doc.GetVaultReaderError();
        return check;
    }
    CBrellikFile& reader = *doc.m_pVaultReader;
    const ULONGLONG length = reader.GetLength();

    BYTE region[kVaultHeaderSize];
    reader.Seek(0, CFile::begin);
    reader.Reset();
    if (reader.Read(region, kVaultHeaderSize) != kVaultHeaderSize || !AllZero(region + 8, kVaultHeaderSize - 8)) {
        check.problem = "the header's reserved bytes are not zero";
        return check;
    }
    reader.Seek(static_cast<LONGLONG>(length - kVaultTrailerSize), CFile::begin);
    reader.Reset();
    if (reader.Read(region, kVaultTrailerSize) != kVaultTrailerSize || !AllZero(region + 8, kVaultTrailerSize - 8)) {
        check.problem = "the trailer is damaged";
        return check;
    }
    const ULONGLONG contentBegin = LoadLE64(region);

    ULONGLONG expected = contentBegin + kVaultTrailerSize;
    for (const CFileData& f : doc.m_files)
        expected += reader.GetPadedFileLength(f.m_nSize);
    if (expected != length) {
        check.problem = AfxFormat("the file is %llu bytes long, but its catalogue and trailer make it %llu bytes",
                                  static_cast<unsigned long long>(length), static_cast<unsigned long long>(expected));
        return check;
    }

    const ULONGLONG total = length - kVaultTrailerSize - contentBegin;
    std::unique_ptr<BYTE[]> buffer(new BYTE[kPiece]);
    ULONGLONG offset = contentBegin;
    ULONGLONG done = 0;
    percent(0);
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        const CFileData& f = doc.m_files[i];
        const ULONGLONG padded = reader.GetPadedFileLength(f.m_nSize);
        reader.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        reader.Reset();
        reader.EnableEncoder(true);
        for (ULONGLONG read = 0; read < padded;) {
            const UINT want = static_cast<UINT>(std::min<ULONGLONG>(kPiece, padded - read));
            if (reader.Read(buffer.get(), want) != want) {
                check.problem = AfxFormat("the content of %s ends early", StoredPathOf(doc, i).GetString());
                return check;
            }
            // The writer fills each block's tail with zeros: anything else there is damage.
            const ULONGLONG keep = f.m_nSize > read ? std::min<ULONGLONG>(want, f.m_nSize - read) : 0;
            if (!AllZero(buffer.get() + keep, want - keep)) {
                check.problem = AfxFormat("the content of %s is damaged", StoredPathOf(doc, i).GetString());
                return check;
            }
            read += want;
            done += want;
            percent(total == 0 ? 100
                               : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
        }
        offset += padded;
    }
    check.sound = true;
    return check;
}
