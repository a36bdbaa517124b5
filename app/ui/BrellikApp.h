// The application object: settings, the shell association, the document, the main window and
// the command line.
#pragma once

#include <framework/Types.h>

#include <QStringList>

#include <memory>

class CBrellikDoc;
class CMainFrame;
class CRecentFileList;
class CWindowMarker;
class IUserInterface;
class QtUserInterface;

class CBrellikApp {
public:
    struct Options {
        // Off when the caller (a test) has installed a seam of its own.
        bool installUserInterface = true;
        bool registerShellFileTypes = true;
        // Off to leave the window hidden (tests, screenshots that place it themselves).
        bool showMainWindow = true;
    };

    CBrellikApp();
    explicit CBrellikApp(const Options& options);
    ~CBrellikApp();
    CBrellikApp(const CBrellikApp&) = delete;
    CBrellikApp& operator=(const CBrellikApp&) = delete;

    // Start-up; arguments as QCoreApplication::arguments gives them (program first, then
    // nothing or one vault path). FALSE ends the program.
    BOOL InitInstance(const QStringList& arguments);

    CBrellikDoc* GetDocument() const { return m_pDoc.get(); }
    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CRecentFileList* GetRecentFileList() const { return m_pRecent.get(); }

private:
    Options m_options;
    std::unique_ptr<CRecentFileList> m_pRecent;
    std::unique_ptr<QtUserInterface> m_pUserInterface;
    IUserInterface* m_pPreviousUserInterface = nullptr;
    std::unique_ptr<CBrellikDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CWindowMarker> m_pWindowMarker;
};
