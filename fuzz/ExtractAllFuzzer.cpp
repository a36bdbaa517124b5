// Fuzzes open-then-extract-all of a whole vault: every run extracts into a fresh folder that is
// the only entry of its parent, and afterwards the parent must hold nothing else. Before each
// run the folder already holds links (to a folder and a file outside, and dangling) and a FIFO
// under the names the seeds use: none may be written through, opened or followed.
#include "FuzzKit.h"

#include <BrellikDoc.h>
#include <ScriptedUserInterface.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Places {
    std::string vaultDir;
    std::string vault;
    std::string parent;
    std::string target;
    std::string outside;  // what the planted links lead to
};

void CheckOnly(const std::string& dir, const std::string& allowed);

// Names the seed vaults use, for files and for folders.
const char* const kPlanted[] = {"a.txt", "b.bin", "c.txt", "one.txt", "two.txt", "ok.txt",
                                "Docs",  "Sub",   "Other", "C:",      "x",       "y"};
constexpr const char* kVictim = "victim";
constexpr const char* kVictimText = "outside the target";

// Fills the fresh target: each name in turn a link to the outside folder, to the victim file,
// a dangling link and a FIFO.
void Plant(const Places& p)
{
    std::error_code ec;
    std::size_t k = 0;
    for (const char* name : kPlanted) {
        const fs::path at = fs::path(p.target) / name;
        switch (k++ % 4) {
        case 0: fs::create_directory_symlink(p.outside, at, ec); break;
        case 1: fs::create_symlink(fs::path(p.outside) / kVictim, at, ec); break;
        case 2: fs::create_symlink(fs::path(p.outside) / "nothing", at, ec); break;
        default: (void)::mkfifo(at.c_str(), 0600); break;
        }
    }
}

void CheckOutside(const Places& p)
{
    CheckOnly(p.outside, kVictim);
    std::ifstream in(fs::path(p.outside) / kVictim, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text != kVictimText)
        FuzzFail("a file outside the target was written through a link");
}

const Places& ThePlaces()
{
    static const Places places = [] {
        Places p;
        p.vaultDir = MakeProcessScratch("vault");
        p.vault = p.vaultDir + "/v.brl";
        p.parent = MakeProcessScratch("extract");
        p.target = p.parent + "/target";
        p.outside = MakeProcessScratch("outside");
        WriteFileOrDie(p.outside + "/" + kVictim, kVictimText);
        return p;
    }();
    return places;
}

// The only names a directory may hold after a run.
void CheckOnly(const std::string& dir, const std::string& allowed)
{
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != allowed)
            FuzzFail("something was written outside the target folder:", e.path().string());
}

void CheckTarget(const std::string& target)
{
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        const fs::file_status s = fs::symlink_status(e.path());
        // Links and FIFOs are only ever the planted ones: extraction replaces a file link by a
        // file, and leaves a folder link and a FIFO as they are.
        const bool planted = e.path().parent_path() == fs::path(target);
        if (!fs::is_regular_file(s) && !fs::is_directory(s) && !(planted && (fs::is_symlink(s) || fs::is_fifo(s))))
            FuzzFail("extraction made something that is neither file nor folder:", e.path().string());
        if (e.path().filename().string().find(CMirrorFile::kMirrorMarker) != std::string::npos)
            FuzzFail("a temporary file was left behind:", e.path().string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Places& p = ThePlaces();
    WriteFileOrDie(p.vault, VaultFileFromInput(data, size));
    std::error_code ec;
    fs::remove_all(p.target, ec);
    if (!fs::create_directory(p.target))
        FuzzFail("cannot make the target folder", p.target);
    Plant(p);
    {
        ScriptedUserInterface ui;
        ui.passwords = {kFuzzPassword};
        CBrellikDoc doc;
        if (doc.OnOpenDocument(p.vault.c_str())) {
            doc.SetPathName(p.vault.c_str(), false);
            doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
            try {
                (void)doc.ExtractAll(CString(p.target), FALSE);
            } catch (const CException&) {
                // A read or write error ends the extraction; what it left is checked below.
            }
        }
    }
    CheckOnly(p.parent, "target");
    CheckOnly(p.vaultDir, "v.brl");
    CheckTarget(p.target);
    CheckOutside(p);
    fs::remove_all(p.target, ec);
    return 0;
}
