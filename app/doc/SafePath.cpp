// Checks and conversions for names that come out of a vault.
#include "SafePath.h"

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

std::vector<std::string> FolderComponents(const CString& vaultPath)
{
    std::vector<std::string> parts;
    for (std::string_view c : Components(vaultPath))
        parts.emplace_back(c);
    return parts;
}

CString FolderPathToHost(const CString& vaultPath)
{
    std::string host;
    for (std::string_view c : Components(vaultPath)) {
        if (!host.empty())
            host += '/';
        host += c;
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
    return CString(std::move(s));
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
