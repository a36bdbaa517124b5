// Fuzzes open-then-extract-all of a whole vault: every run extracts into a fresh folder that is
// the only entry of its parent, and afterwards the parent must hold nothing else.
#include "FuzzKit.h"

#include <BrellikDoc.h>
#include <ScriptedUserInterface.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Places {
    std::string vaultDir;
    std::string vault;
    std::string parent;
    std::string target;
};

const Places& ThePlaces()
{
    static const Places places = [] {
        Places p;
        p.vaultDir = MakeProcessScratch("vault");
        p.vault = p.vaultDir + "/v.brl";
        p.parent = MakeProcessScratch("extract");
        p.target = p.parent + "/target";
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
        if (!fs::is_regular_file(s) && !fs::is_directory(s))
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
    fs::remove_all(p.target, ec);
    return 0;
}
