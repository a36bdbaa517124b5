// The 8-bit string: bytes, no character conversion. Text inside the program is UTF-8.
#pragma once

#include "framework/Export.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a formatted text came from: its pattern and each argument as it was written into it, so
// that a window can show the pattern in the person's language with the same arguments.
struct CTextSource {
    std::string pattern;            // printf-style, as the program wrote it
    std::vector<std::string> args;  // each conversion's text, in order
    // For each argument, where it came from when it was itself a formatted text still alive at
    // the time (a reason inside a message), else null: so the window translates it as a pattern.
    std::vector<std::shared_ptr<const CTextSource>> nested;
    std::string text;  // the finished text, to tell whether it was changed since
};

// Marks a text of the program for translation, leaving it as it is: the translation tools collect
// every Brellik::Text("...") under the context "Brellik", and the window looks it up there.
namespace Brellik {
constexpr const char* Text(const char* source) { return source; }
}  // namespace Brellik

class FRAMEWORK_API CString {
public:
    CString() = default;
    CString(const char* psz) : m_str(psz ? psz : "") {}
    CString(const char* p, std::size_t n) : m_str(p, n) {}
    CString(std::string s) : m_str(std::move(s)) {}
    CString(std::string_view s) : m_str(s) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const char* GetString() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }
    char operator[](int i) const { return m_str[static_cast<std::size_t>(i)]; }

    // Position of the first occurrence at or after start, or -1.
    int Find(std::string_view sub, int start = 0) const;
    int Find(char ch, int start = 0) const;
    int ReverseFind(char ch) const;
    CString Left(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    // Replaces every occurrence in one left-to-right pass; returns the count replaced.
    int Replace(std::string_view from, std::string_view to);
    CString& MakeLower();

    // Overwrites the bytes before releasing them: for texts that held a secret.
    void SecureEmpty();

    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(const char* s)
    {
        m_str += s;
        return *this;
    }
    CString& operator+=(char c)
    {
        m_str += c;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + b); }
    friend CString operator+(const char* a, const CString& b) { return CString(a + b.m_str); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == b; }

    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }

    // The pattern and arguments this text was formatted from, while it is still that text.
    const CTextSource* Source() const { return m_source && m_source->text == m_str ? m_source.get() : nullptr; }
    // Also makes the source known to AfxFormat, which finds it when this text is an argument.
    void SetSource(std::shared_ptr<const CTextSource> source);

private:
    std::string m_str;
    std::shared_ptr<const CTextSource> m_source;
};

// printf-style formatting into a CString, which keeps the pattern and its arguments (Source()).
// A %s argument that is the text of another formatted CString still alive keeps that one's
// source as well (CTextSource::nested), however it was passed.
FRAMEWORK_API CString AfxFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// One of the program's marked fixed texts (Brellik::Text, no conversions in it) with a source, so
// that a window translates it where it is an argument of a formatted text. A plain argument is
// data (a name, a path) and is shown as it is.
FRAMEWORK_API CString AfxProgramText(const char* marked);
