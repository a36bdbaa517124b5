// Listing the catalogue.
#include "CatalogueOutput.h"

#include <PrintableName.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t Utf8Sequence(const std::string& s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (i + n > s.size())
        return 0;
    if (at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return n;
}

// Stored folder paths keep the vault's backslashes; the terminal shows them with '/', as the
// host writes paths. The JSON form keeps the stored separators.
std::string ShownFolder(const CBrellikDoc& doc, int folder)
{
    if (folder < 0)
        return "/";
    std::string path = doc.GetFolderPath(folder).str();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

std::string JsonString(const std::string& bytes)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = Utf8Sequence(bytes, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(bytes, i, n);
            i += n;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    return out + "\"";
}

std::string CatalogueText(const CBrellikDoc& doc)
{
    struct Row {
        std::string index, size, folder, name;
    };
    std::vector<Row> rows;
    std::size_t wIndex = 0, wSize = 0, wFolder = 0;
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        const CFileData& f = doc.m_files[i];
        Row r{std::to_string(i), std::to_string(f.m_nSize), PrintableText(ShownFolder(doc, f.m_nFolder)),
              PrintableText(f.m_strName.str())};
        wIndex = std::max(wIndex, r.index.size());
        wSize = std::max(wSize, r.size.size());
        wFolder = std::max(wFolder, r.folder.size());
        rows.push_back(std::move(r));
    }
    std::string out;
    for (const Row& r : rows) {
        out += std::string(wIndex - r.index.size(), ' ') + r.index + "  ";
        out += std::string(wSize - r.size.size(), ' ') + r.size + "  ";
        out += r.folder + std::string(wFolder - r.folder.size(), ' ') + "  ";
        out += r.name + "\n";
    }
    return out;
}

std::string CatalogueJson(const CBrellikDoc& doc, unsigned version)
{
    std::string out = "{\"version\": " + std::to_string(version) + ", \"format\": \"" +
                      (doc.IsStrong() ? "strong" : "classic") + "\", \"folders\": [";
    for (int i = 0; i < doc.m_folders.GetSize(); ++i) {
        const CFolderData& d = doc.m_folders[i];
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"index\": " + std::to_string(i) + ", \"name\": " + JsonString(d.m_strName.str()) +
               ", \"path\": " + JsonString(doc.GetFolderPath(i).str()) +
               ", \"parent\": " + std::to_string(d.m_nParent) + "}";
    }
    out += doc.m_folders.GetSize() == 0 ? "], \"files\": [" : "\n], \"files\": [";
    for (int i = 0; i < doc.m_files.GetSize(); ++i) {
        const CFileData& f = doc.m_files[i];
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"index\": " + std::to_string(i) + ", \"name\": " + JsonString(f.m_strName.str()) +
               ", \"size\": " + std::to_string(f.m_nSize) + ", \"folder\": " + std::to_string(f.m_nFolder) + "}";
    }
    out += doc.m_files.GetSize() == 0 ? "]}\n" : "\n]}\n";
    return out;
}
