// XDG_STATE_HOME pointed at a folder of the test's own while it runs, so the rollback record that
// opening and saving vaults keeps is the test's alone, and put back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedStateHome {
public:
    explicit ScopedStateHome(const std::string& folder)
    {
        if (const char* v = std::getenv("XDG_STATE_HOME"))
            m_saved = v;
        Use(folder);
    }
    ~ScopedStateHome()
    {
        if (m_saved)
            ::setenv("XDG_STATE_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    ScopedStateHome(const ScopedStateHome&) = delete;
    ScopedStateHome& operator=(const ScopedStateHome&) = delete;

    void Use(const std::string& folder) const { ::setenv("XDG_STATE_HOME", folder.c_str(), 1); }

private:
    std::optional<std::string> m_saved;
};
