// The main window: menus, toolbar, status bar and recent files around the vault list.
#pragma once

#include <framework/Document.h>

#include <QMainWindow>

#include <functional>
#include <map>

class CBackgroundWork;
class CBrellikDoc;
class CBrellikView;
class CFolderMount;
class CRecentFileList;
class QAction;
class QLabel;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, public CDocumentObserver {
    Q_OBJECT
public:
    CMainFrame(CBrellikDoc* doc, CRecentFileList* recent, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CBrellikView* GetView() const { return m_pView; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    // The menu item or toolbar action of a command, or null when the frame offers none.
    QAction* GetAction(unsigned id) const;
    QMenu* GetMenu(const QString& title) const;
    QLabel* GetIndicator(unsigned id) const;
    // The vault's file count and total size, on the right of the status bar.
    QLabel* GetSummary() const { return m_pSummary; }
    // The vault's format, beside the summary.
    QLabel* GetFormatLabel() const { return m_pFormat; }
    // Runs the long part of the window's commands.
    CBackgroundWork* GetBackgroundWork() const { return m_pWork; }
    // Runs one document command on the worker, the window taking no input meanwhile.
    void RunLong(const std::function<void()>& command);

    void OnUpdate(CDocument* sender, long hint) override;
    // Brings each command's enabling up to date with the view.
    void UpdateCommandUI();

    void OnFileNew();
    // Writes the vault when it has unsaved changes; an unchanged one is left as it is.
    void OnFileSave();
    void OnFileOpen();
    void OnFileMruFile(int index);
    void OnAppAbout();
    void OnFileChangePassword();
    // Mounts the open vault as a folder and opens it in the file manager, or unmounts it.
    void OnFileMount();
    CFolderMount* GetFolderMount() const { return m_pMount; }
    // Opens each dropped file as a vault, in order.
    void OpenDroppedFiles(const QStringList& paths);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnCreate();
    // The first size and place: the remembered ones, else one that fits the screen.
    void PlaceInitially();
    QAction* MakeAction(unsigned id, const char* text, const char* shortcut = nullptr);
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void ConnectCommands();
    // Removes a command's item from whichever menu holds it.
    void DeleteMenu(unsigned id);
    void UpdateRecentFileMenu();
    void UpdateTitle();
    void UpdateStatusSummary();
    void UpdateStatusFormat();
    void ShowCommandResult(const QString& text);
    // The mount goes with the vault it shows.
    void UpdateMount();

    CBrellikDoc* m_pDoc;
    CRecentFileList* m_pRecent;
    CBackgroundWork* m_pWork;
    CBrellikView* m_pView;
    CFolderMount* m_pMount;
    // fusermount3 was found at start: the window offers Mount as Folder.
    bool m_bMountOffered;
    // Closing was asked for while work ran, and the person chose to cancel the work.
    bool m_bCloseWhenIdle = false;
    QToolBar* m_pToolBar = nullptr;
    std::map<unsigned, QAction*> m_actions;
    QLabel* m_pSummary = nullptr;
    QLabel* m_pFormat = nullptr;
    std::vector<QMenu*> m_menus;
    QMenu* m_pFileMenu = nullptr;
    std::vector<QAction*> m_recentActions;
    // The vault the status bar's text is about.
    QString m_strShownVault;
    // The last command's result, which a hover tip covers only while it shows.
    QString m_strResult;
    void ClearCommandResult();
};
