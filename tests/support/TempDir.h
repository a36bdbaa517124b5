// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::string ReadWholeFile(const std::string& path);
// Deterministic bytes that differ from seed to seed: test content that no pattern hides.
std::string Pattern(std::size_t size, unsigned seed = 1);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Rewrites the file in place with bytes (of its own length, as a careful forger would) and puts
// its access and modification times back, as `touch -r` does. The clock is first let pass the
// file's change time, so the rewrite's change time differs even where it is coarse.
void RewriteKeepingTimes(const std::string& path, const std::string& bytes);
