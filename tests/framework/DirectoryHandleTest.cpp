// The walk below a folder handle: links below it are refused wherever they stand, with the
// kernel's one-call resolution and with the component walk alike.
#include "TempDir.h"

#include <framework/DirectoryHandle.h>
#include <framework/OutputFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

TEST(DirectoryHandle, LinksBelowTheHandleAreNeverFollowed)
{
    TempDir dir;
    fs::create_directories(dir.path() / "base/a/b");
    fs::create_directories(dir.path() / "outside/x");
    WriteWholeFile(dir / "base/a/file", "f");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "base/a/link");
    fs::create_directory_symlink(dir.path() / "base/a", dir.path() / "chosen-link");

    CDirectoryHandle base;
    ASSERT_EQ(base.OpenChosen((dir / "base").c_str()), CDirectoryHandle::Result::opened);
    using R = CDirectoryHandle::Result;
    struct Case {
        std::vector<std::string> components;
        R open;    // without creating
        R create;  // creating what is missing
    };
    const Case cases[] = {
        {{"a", "b"}, R::opened, R::opened},
        {{"a", "link"}, R::symbolicLink, R::symbolicLink},
        {{"a", "link", "x"}, R::symbolicLink, R::symbolicLink},
        {{"a", "file"}, R::notFolder, R::notFolder},
        {{"a", "new", "deeper"}, R::missing, R::opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components.back());
        CDirectoryHandle h;
        EXPECT_EQ(h.OpenBeneath(base, c.components, false), c.open);
        EXPECT_EQ(h.IsOpen(), c.open == R::opened);
        EXPECT_EQ(h.OpenBeneath(base, c.components, true), c.create);
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "base/a/new/deeper"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "outside"), fs::directory_iterator()), 1);

    CDirectoryHandle a, child;
    ASSERT_EQ(a.OpenChild(base, "a"), R::opened);
    EXPECT_EQ(child.MakeChild(a, "link"), R::symbolicLink);
    EXPECT_EQ(child.OpenChild(a, "absent"), R::missing);
    // The folder the person chose may itself be a link.
    EXPECT_EQ(child.OpenChosen((dir / "chosen-link").c_str()), R::opened);
    EXPECT_EQ(AfxProbeOutput(a, "link"), OutputTarget::symbolicLink);
    EXPECT_EQ(AfxProbeOutput(a, "file"), OutputTarget::regular);
    EXPECT_EQ(AfxProbeOutput(a, "b"), OutputTarget::folder);
    EXPECT_EQ(AfxProbeOutput(a, "absent"), OutputTarget::none);
    ASSERT_EQ(::mkfifo((dir / "base/a/fifo").c_str(), 0600), 0);
    EXPECT_EQ(AfxProbeOutput(a, "fifo"), OutputTarget::special);
}
