// Catches what leaves a command and tells the person through the seam.
#include "CommandGuard.h"

#include <framework/Exceptions.h>
#include <framework/UserInterface.h>

#include <QtGlobal>

#include <exception>
#include <new>

namespace {
// Reporting must not throw either: with no seam installed there is no one to tell.
void Report(const CException& e) noexcept
{
    try {
        AfxGetUserInterface().ReportException(e);
    } catch (...) {
    }
}
}  // namespace

void RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const CUserException&) {
        // The person has been told already, or cancelled.
    } catch (const CException& e) {
        Report(e);
    } catch (const std::bad_alloc&) {
        Report(CMemoryException());
    } catch (const std::exception& e) {
        try {
            AfxMessageBox(CString(e.what()), MB_OK | MB_ICONERROR);
        } catch (...) {
        }
    } catch (...) {
        try {
            AfxMessageBox(QT_TRANSLATE_NOOP("Brellik", "The command ended with an unexpected error."),
                          MB_OK | MB_ICONERROR);
        } catch (...) {
        }
    }
}
