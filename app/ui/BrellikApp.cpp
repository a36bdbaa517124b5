// Start-up in the framework's order: settings, document and window, association, command line.
#include "BrellikApp.h"

#include "AppSettings.h"
#include "CodePageMenu.h"
#include "CommandGuard.h"
#include "MainFrm.h"
#include "MountFolders.h"
#include "QtUserInterface.h"
#include "QtText.h"
#include "RecentFileList.h"
#include "ShellRegistration.h"
#include "WindowCascade.h"

#include <BrellikDoc.h>
#include <PrivateCopies.h>

#include <QCoreApplication>

CBrellikApp::CBrellikApp() : CBrellikApp(Options()) {}

CBrellikApp::CBrellikApp(const Options& options) : m_options(options) {}

CBrellikApp::~CBrellikApp()
{
    // The window goes before the document it shows; the seam goes last.
    m_pMainFrame.reset();
    m_pDoc.reset();
    if (m_pUserInterface)
        AfxSetUserInterface(m_pPreviousUserInterface);
}

BOOL CBrellikApp::InitInstance(const QStringList& arguments)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
    (void)MigrateOldSettings();

    m_pRecent = std::make_unique<CRecentFileList>(4);
    m_pRecent->ReadList();
    if (m_options.installUserInterface) {
        m_pUserInterface = std::make_unique<QtUserInterface>(m_pRecent.get());
        m_pPreviousUserInterface = AfxSetUserInterface(m_pUserInterface.get());
    }

    m_pDoc = std::make_unique<CBrellikDoc>();
    m_pDoc->SetCodePage(StoredCodePage());
    m_pDoc->SetReadOnlyWhenInUse(true);  // a second window may still look at a vault in use
    m_pMainFrame = std::make_unique<CMainFrame>(m_pDoc.get(), m_pRecent.get());
    if (m_pUserInterface)
        m_pUserInterface->SetMainWindow(m_pMainFrame.get());
    // A second window steps aside from the first, so each one's boxes are seen to be its own.
    m_pWindowMarker = std::make_unique<CWindowMarker>();
    m_pWindowMarker->Cascade(*m_pMainFrame);

    // Copies of vault files opened by a run that crashed.
    CPrivateCopies::RemoveStale();
    // Mounts of vaults by a run that crashed, and their folders.
    if (const QString fusermount = MountFolders::FindFusermount(); !fusermount.isEmpty())
        MountFolders::RemoveStale(fusermount);

    // The association is a convenience: nothing here may stop the program.
    if (m_options.registerShellFileTypes) {
        try {
            (void)RegisterShellFileTypes(QCoreApplication::applicationFilePath());
        } catch (...) {
        }
    }

    // The window comes first, so the password prompt of a vault on the command line sits on it.
    if (m_options.showMainWindow) {
        m_pMainFrame->show();
        m_pMainFrame->raise();
        m_pMainFrame->activateWindow();
    }
    BOOL ok = FALSE;
    RunCommand([this, &arguments, &ok] {
        m_pMainFrame->RunLong([this, &arguments, &ok] {
            // The vault is known by its absolute path from here on: the title, the recent list
            // and every later save name the same file whatever the working folder.
            if (arguments.size() > 1)
                ok = m_pDoc->OpenDocumentFile(HostPath(CRecentFileList::CanonicalPath(arguments[1])));
            // The window is already up: a vault that did not open (a wrong password, a cancelled
            // prompt, damage) leaves it with a new vault, as any other failed open leaves what
            // was there before, rather than closing it under the person.
            if (!ok)
                ok = m_pDoc->NewDocumentFile();
        });
    });
    return ok;
}
