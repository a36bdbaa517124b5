// The terminal's side of outcomes: each kind gives its exit status, and each line names the
// subject, or the file an item of a report is about.
#include <TerminalUserInterface.h>

#include <framework/MirrorFile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the terminal printed on stderr while report ran, and the status it was left with.
struct Printed {
    std::string err;
    int status;
};

template <typename Report> Printed Capture(Report report)
{
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(sink), STDERR_FILENO);
    int status;
    {
        CTerminalUserInterface ui;
        ui.SetSubject(CString("cmd-subject"));
        report(ui);
        status = ui.Status();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(sink);
    return {text, status};
}

TEST(TerminalOutcome, KindGivesTheStatusAndSubjectTheName)
{
    const struct {
        OutcomeKind kind;
        OutcomeSubject subject;
        const char* name;
        int status;
        std::string err;
    } cases[] = {
        {OutcomeKind::damaged, OutcomeSubject::vault, "v.brl", 3, "brellik-cli: v.brl: said\n"},
        {OutcomeKind::notOpened, OutcomeSubject::vault, "v.brl", 3, "brellik-cli: v.brl: said\n"},
        // a destination path that holds the word "damaged" is no damaged vault
        {OutcomeKind::outputFailed, OutcomeSubject::destination, "out/damaged/x", 1,
         "brellik-cli: out/damaged/x: said\n"},
        {OutcomeKind::refused, OutcomeSubject::destination, "a is damaged", 1, "brellik-cli: a is damaged: said\n"},
        {OutcomeKind::failed, OutcomeSubject::entry, "src/a", 1, "brellik-cli: src/a: said\n"},
        // a cancel's status is the signal's; what was done is told, not counted as a failure
        {OutcomeKind::cancelled, OutcomeSubject::destination, "out", 0, "brellik-cli: out: said\n"},
        {OutcomeKind::done, OutcomeSubject::destination, "", 0, "brellik-cli: cmd-subject: said\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const Printed p = Capture([&](CTerminalUserInterface& ui) {
            ui.ReportOutcome(AfxOutcome(c.kind, c.subject, CString(c.name), "The window's sentence.", "said"));
        });
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.err, c.err);
    }
}

TEST(TerminalOutcome, ReportItemsNameTheirOwnFileOrStandUnderTheHeading)
{
    COutcome report;
    report.kind = OutcomeKind::outputFailed;
    report.subject = OutcomeSubject::destination;
    report.subjectName = "out";
    // Names with ": " in them, and a heading with no "left out" in it.
    report.sections.push_back({"These were not written:", {{"a: b", "", "", OutcomeKind::refused}}});
    report.sections.push_back(
        {"These failed:",
         {{"x: y: full", "x: y", "full", OutcomeKind::outputFailed}, {"z: bad", "z", "bad", OutcomeKind::damaged}}});
    const Printed p = Capture([&](CTerminalUserInterface& ui) { ui.ReportOutcome(report); });
    EXPECT_EQ(p.err, "brellik-cli: out: These were not written: a: b\n"
                     "brellik-cli: x: y: full\n"
                     "brellik-cli: z: bad\n");
    EXPECT_EQ(p.status, 3);
}

// An exception names its file once: first, with the reason after it, whatever the name holds.
TEST(TerminalOutcome, ExceptionsNameTheirFileBeforeTheReason)
{
    const struct {
        std::function<void(CTerminalUserInterface&)> report;
        std::string err;
        int status;
    } cases[] = {
        {[](auto& ui) { ui.ReportException(CFileException(CFileException::endOfFile, 0, "v.brl")); },
         "brellik-cli: v.brl: An attempt was made to access beyond the end of\n", 3},
        {[](auto& ui) { ui.ReportException(CFileException(CFileException::fileNotFound, 0, "a: b.")); },
         "brellik-cli: a: b.: File not found\n", 1},
        {[](auto& ui) { ui.ReportException(CArchiveException(CArchiveException::badSchema, "x.brl")); },
         "brellik-cli: x.brl: The file's contents are damaged\n", 3},
        {[](auto& ui) { ui.ReportException(CArchiveException(CArchiveException::endOfFile)); },
         "brellik-cli: cmd-subject: Unexpected end of data (the file is damaged or truncated).\n", 3},
        {[](auto& ui) { ui.ReportException(CCommitException(CCommitException::changedMeanwhile, 0, "v.brl")); },
         "brellik-cli: v.brl: v.brl was changed by another program since it was opened, so it was not saved. Save "
         "under another name to keep these changes.\n",
         1},
        // a message of two lines is two error lines, both naming the subject
        {[](auto& ui) {
             ui.ReportOutcome(AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, "v.brl", "Not saved.\nwhy"));
         },
         "brellik-cli: v.brl: Not saved.\nbrellik-cli: v.brl: why\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const Printed p = Capture(c.report);
        EXPECT_EQ(p.err, c.err);
        EXPECT_EQ(p.status, c.status);
    }
}

}  // namespace
