// Listing the catalogue.
#include "CatalogueOutput.h"

#include <FolderPaths.h>
#include <PrintableName.h>

#include <framework/Cancel.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The folder column of one folder: the stored path with '/' between folders, as the host writes
// paths, made printable. Kept for the folder last asked for, as records come folder by folder.
class CShownFolders {
public:
    explicit CShownFolders(const CBrellikDoc& doc) : m_paths(doc) {}

    const std::string& Shown(int folder)
    {
        if (folder < 0)
            return m_root;
        if (folder != m_nLast) {
            std::string path = m_paths.Path(folder).str();
            std::replace(path.begin(), path.end(), '\\', '/');
            m_last = PrintableName(CString(std::move(path))).str();
            m_nLast = folder;
        }
        return m_last;
    }

private:
    CFolderPaths m_paths;
    const std::string m_root = "/";
    std::string m_last;
    int m_nLast = -1;
};

using Json = nlohmann::json;

// "key": value, the value already JSON text. Names go through JsonString, which escapes what
// must not reach a terminal raw; the rest is written by the JSON library.
std::string Member(const char* key, const std::string& value) { return Json(key).dump() + ": " + value; }

// A stored path with '/' between its parts, as the text listing and the host write paths.
std::string SlashPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool Stopped(std::FILE* out) { return std::ferror(out) != 0 || AfxIsCancelRequested(); }

void Put(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

void WriteCatalogueText(const CBrellikDoc& doc, std::FILE* out)
{
    const int count = doc.m_files.GetSize();
    CShownFolders folders(doc);
    // The widths first: each folder's shown length is worked out once, whatever its records.
    std::vector<std::size_t> folderWidth(static_cast<std::size_t>(doc.m_folders.GetSize()), std::string::npos);
    const std::size_t wIndex = std::to_string(std::max(count - 1, 0)).size();
    std::size_t wSize = 0, wFolder = 1;
    for (int i = 0; i < count; ++i) {
        const CFileData& f = doc.m_files[i];
        wSize = std::max(wSize, std::to_string(f.m_nSize).size());
        if (f.m_nFolder >= 0) {
            std::size_t& width = folderWidth[static_cast<std::size_t>(f.m_nFolder)];
            if (width == std::string::npos)
                width = folders.Shown(f.m_nFolder).size();
            wFolder = std::max(wFolder, width);
        }
        if (AfxIsCancelRequested())
            return;
    }
    std::string line;
    for (int i = 0; i < count && !Stopped(out); ++i) {
        const CFileData& f = doc.m_files[i];
        const std::string index = std::to_string(i);
        const std::string size = std::to_string(f.m_nSize);
        const std::string& folder = folders.Shown(f.m_nFolder);
        line.assign(wIndex - index.size(), ' ');
        line += index + "  ";
        line.append(wSize - size.size(), ' ');
        line += size + "  ";
        line += folder;
        line.append(wFolder - folder.size() + 2, ' ');
        line += PrintableName(f.m_strName).str();
        line += '\n';
        Put(out, line);
    }
}

void WriteCatalogueJson(const CBrellikDoc& doc, unsigned version, std::FILE* out)
{
    Put(out, "{" + Member("version", Json(version).dump()) + ", " +
                 Member("format", Json(doc.IsStrong() ? "strong" : "classic").dump()) + ", \"folders\": [");
    CFolderPaths paths(doc);
    for (int i = 0; i < doc.m_folders.GetSize() && !Stopped(out); ++i) {
        const CFolderData& d = doc.m_folders[i];
        const std::string stored = paths.Path(i).str();
        Put(out, (i == 0 ? "\n  {" : ",\n  {") + Member("index", Json(i).dump()) + ", " +
                     Member("name", JsonString(d.m_strName.str())) + ", " +
                     Member("path", JsonString(SlashPath(stored))) + ", " + Member("stored_path", JsonString(stored)) +
                     ", " + Member("parent", Json(d.m_nParent).dump()) + "}");
    }
    Put(out, doc.m_folders.GetSize() == 0 ? "], \"files\": [" : "\n], \"files\": [");
    for (int i = 0; i < doc.m_files.GetSize() && !Stopped(out); ++i) {
        const CFileData& f = doc.m_files[i];
        const std::string path =
            f.m_nFolder < 0 ? f.m_strName.str() : SlashPath(paths.Path(f.m_nFolder).str() + "\\" + f.m_strName.str());
        Put(out, (i == 0 ? "\n  {" : ",\n  {") + Member("index", Json(i).dump()) + ", " +
                     Member("name", JsonString(f.m_strName.str())) + ", " + Member("size", Json(f.m_nSize).dump()) +
                     ", " + Member("folder", Json(f.m_nFolder).dump()) + ", " + Member("path", JsonString(path)) + "}");
    }
    Put(out, doc.m_files.GetSize() == 0 ? "]}\n" : "\n]}\n");
}
