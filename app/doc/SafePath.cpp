// Checks and conversions for names that come out of a vault.
#include "SafePath.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool IsSafeComponent(std::string_view c)
{
    return !c.empty() && c != "." && c != ".." && c.find('/') == std::string_view::npos &&
           c.find('\\') == std::string_view::npos && c.find('\0') == std::string_view::npos;
}

std::vector<std::string_view> Components(const CString& vaultPath)
{
    std::vector<std::string_view> parts;
    std::string_view rest = vaultPath.str();
    while (!rest.empty()) {
        const auto cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return parts;
}

}  // namespace

bool IsSafeEntryName(const CString& name) { return IsSafeComponent(name.str()); }

bool IsSafeFolderPath(const CString& vaultPath)
{
    const std::string& p = vaultPath.str();
    if (p.empty())
        return true;
    if (p[0] == '\\' || p[0] == '/')
        return false;
    for (std::string_view c : Components(vaultPath))
        if (!IsSafeComponent(c))
            return false;
    return true;
}

CString FitHostName(const CString& name)
{
    const std::string& s = name.str();
    if (s.size() <= static_cast<std::size_t>(kLongestHostName))
        return name;
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : s)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", hash);
    // An extension is a short last part after a dot; a dot far from the end is part of the name.
    const std::size_t dot = s.rfind('.');
    const std::string extension = dot != std::string::npos && dot > 0 && s.size() - dot <= 32 ? s.substr(dot) : "";
    std::size_t cut = static_cast<std::size_t>(kLongestHostName) - extension.size() - std::strlen(mark);
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;  // never inside a UTF-8 sequence
    return CString(s.substr(0, cut) + mark + extension);
}

std::vector<std::string> FolderComponents(const CString& vaultPath)
{
    std::vector<std::string> parts;
    for (std::string_view c : Components(vaultPath))
        parts.push_back(FitHostName(CString(c)).str());
    return parts;
}

CString FolderPathToHost(const CString& vaultPath, bool* shortened)
{
    std::string host;
    for (std::string_view c : Components(vaultPath)) {
        if (!host.empty())
            host += '/';
        const CString fitted = FitHostName(CString(c));
        if (shortened != nullptr && fitted.GetLength() != static_cast<int>(c.size()))
            *shortened = true;
        host += fitted.str();
    }
    return CString(std::move(host));
}

CString SafeProposedName(const CString& name)
{
    std::string s = name.str();
    for (char& c : s)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    if (s.empty() || s == "." || s == "..")
        s = "extracted file";
    return FitHostName(CString(std::move(s)));
}

CString JoinHostPath(const CString& a, const CString& b)
{
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    if (a.str().back() == '/')
        return a + b;
    return a + "/" + b;
}
