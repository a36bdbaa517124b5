// The vault list: one row per file record, header-click sorting, drops and the five commands.
#pragma once

#include "VaultTableModel.h"

#include <framework/Document.h>

#include <QTableView>

#include <functional>
#include <vector>

class CBackgroundWork;
class CBrellikDoc;
class QMenu;
class QMimeData;

class CBrellikView : public QTableView, public CDocumentObserver {
    Q_OBJECT
public:
    explicit CBrellikView(CBrellikDoc* doc, QWidget* parent = nullptr);
    ~CBrellikView() override;

    CBrellikDoc* GetDocument() const { return m_pDoc; }
    CVaultTableModel* GetModel() const { return m_pModel; }
    // Where the commands run their long part; without one they run in place.
    // A cancelled command of the work puts the catalogue back, and the selection with it.
    void SetBackgroundWork(CBackgroundWork* work);

    // The first fill; from then on the view follows every change the document announces,
    // refilling on the UI thread whichever thread announced it.
    void OnInitialUpdate();
    void OnUpdate(CDocument* sender, long hint) override;

    void OnFileExtract();
    void OnFileDelete();
    void OnFileExtractAll();
    void OnFileAddFile();
    void OnFileAddFolder();
    // Opens the current row's file with the desktop's default application (Enter, double-click).
    void OnFileOpenEntry();
    // Whether Extract and Delete (a selection) and Extract All (any row) can run.
    bool OnUpdateFileExtract() const;
    bool OnUpdateFileExtractAll() const;

    void OnHeaderItemClick(int column);
    void SortByColumn(int column, bool ascending);

    // Adds dropped files and folders, each at the vault's root, with one save and one refill.
    void AddDroppedPaths(const QStringList& paths);
    // The file count and total size of the vault, as the status bar shows them.
    QString SummaryText() const;
    // The menu a right click opens: Open, Extract, Delete.
    QMenu* CreateContextMenu(QWidget* parent);
    // What dragging the selected rows out carries: the local files of private copies, or null
    // (reported) when they cannot be made. The caller owns it.
    QMimeData* CreateDragData();
    // The local paths a drop carries, in the order given.
    static QStringList DroppedPaths(const QMimeData* data);

    // The records of the selected rows, from the top row down.
    std::vector<int> SelectedRecords() const;

    bool m_bSortAscending = true;
    int m_nSortColumn = -1;

signals:
    // The selection or the rows changed: the commands' enabling may differ.
    void CommandStateChanged();
    // What a command did, for the status bar.
    void CommandResult(const QString& text);
    // The context menu is about to open (a right click, the Menu key or Shift+F10).
    void ContextMenuShown(QMenu* menu);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // title names the action in the progress window.
    // total: the bytes the command moves, for a progress bar over all of it (0: not known).
    void RunLong(const std::function<void()>& command, const QString& title = QString(), ULONGLONG total = 0);
    void Reselect(std::vector<int> records, int current);
    // Where a context menu opened from the keyboard appears: below the focused row.
    QPoint KeyboardMenuPosition() const;
    // The one add of the menu, the toolbar and drops: on the worker, one save and one refill,
    // then what came in on the status bar.
    enum class AddKind { files, folder };
    void AddToVault(const std::vector<CString>& paths, AddKind kind);

    CBrellikDoc* m_pDoc;
    CVaultTableModel* m_pModel;
    CBackgroundWork* m_pWork = nullptr;
    // The selection when the running command started.
    std::vector<int> m_selectedAtStart;
    int m_nCurrentAtStart = -1;
};
