// A small driver that runs vault operations through the document with no person at hand, so
// the benchmark script can time them beside peer tools.
#include "BatchUserInterface.h"

#include <BrellikDoc.h>
#include <framework/FileSystem.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool OpenOrStart(CBrellikDoc& doc, const char* vault)
{
    if (AfxGetFileStatus(vault).exists)
        return doc.OpenDocumentFile(vault);
    doc.OnNewDocument();
    doc.SetPathName(vault, false);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s add|add-strong|extract|extract-all VAULT ARG PASSWORD-FILE [DEST]\n", argv[0]);
        return 2;
    }
    std::string password;
    std::getline(std::ifstream(argv[4]), password);
    BatchUserInterface ui(password);
    AfxSetUserInterface(&ui);
    CBrellikDoc doc;
    const std::string op = argv[1];
    if (!OpenOrStart(doc, argv[2]))
        return 1;
    bool ok = false;
    if (op == "add" || op == "add-strong") {
        // A new vault takes the format asked for; an existing one keeps its own.
        doc.SetNewVaultStrong(op == "add-strong");
        ok = doc.AddFile(argv[3], -1) && !doc.IsModified();
    } else if (op == "extract" && argc > 5)
        ok = doc.ExtractFile(std::atoi(argv[3]), argv[5]);
    else if (op == "extract-all") {
        doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
        ok = doc.ExtractAll(argv[3], FALSE);
    }
    return ok ? 0 : 1;
}
