// The list view's refill, sorting, drops and vault commands; every dialog goes through the seam.
#include "BrellikView.h"

#include "BackgroundWork.h"
#include "CommandGuard.h"
#include "QtText.h"
#include "SizeText.h"
#include "UiText.h"
#include "WorkerThread.h"

#include <BrellikDoc.h>
#include <BrellikStrings.h>
#include <SafePath.h>
#include <framework/Cancel.h>
#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

#include <QContextMenuEvent>
#include <QDrag>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

CBrellikView::CBrellikView(CBrellikDoc* doc, QWidget* parent)
    : QTableView(parent), m_pDoc(doc), m_pModel(new CVaultTableModel(doc, this))
{
    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);  // the view sorts by its own rules on a header click
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < CVaultTableModel::kColumnCount; ++c)
        setColumnWidth(c, 300);
    // Rows dragged out leave as files; what is dropped in is always copied.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { RunCommand([this] { OnFileOpenEntry(); }); });

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunCommand([this, column] { OnHeaderItemClick(column); }); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CBrellikView::CommandStateChanged);
    m_pDoc->AddObserver(this);
}

CBrellikView::~CBrellikView() { m_pDoc->RemoveObserver(this); }

void CBrellikView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void CBrellikView::OnUpdate(CDocument* sender, long hint)
{
    if (!OnUiThread()) {
        // The worker waits meanwhile, so the tables hold still while they are copied.
        CallOnUiThread([this, sender, hint] { OnUpdate(sender, hint); });
        return;
    }
    m_pModel->Refill(m_nSortColumn, m_bSortAscending);
    if (m_nSortColumn >= 0)
        horizontalHeader()->setSortIndicator(m_nSortColumn,
                                             m_bSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Sized to the contents and the heading, whichever is wider (the header samples the rows).
    resizeColumnsToContents();
    emit CommandStateChanged();
}

void CBrellikView::OnHeaderItemClick(int column)
{
    if (column != m_nSortColumn)
        m_bSortAscending = true;
    else
        m_bSortAscending = !m_bSortAscending;
    SortByColumn(column, m_bSortAscending);
    m_nSortColumn = column;
}

void CBrellikView::SortByColumn(int column, bool ascending)
{
    if (column < 0)
        return;
    m_pModel->SortByColumn(column, ascending);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<int> CBrellikView::SelectedRecords() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int> records;
    records.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& i : rows)
        records.push_back(m_pModel->RecordIndex(i.row()));
    return records;
}

void CBrellikView::SetBackgroundWork(CBackgroundWork* work)
{
    m_pWork = work;
    connect(work, &CBackgroundWork::Started, this, [this] {
        m_selectedAtStart = SelectedRecords();
        m_nCurrentAtStart = currentIndex().isValid() ? m_pModel->RecordIndex(currentIndex().row()) : -1;
    });
    connect(work, &CBackgroundWork::Cancelled, this, [this] { Reselect(m_selectedAtStart, m_nCurrentAtStart); });
}

void CBrellikView::Reselect(std::vector<int> records, int current)
{
    std::sort(records.begin(), records.end());
    QItemSelection selection;
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        const int record = m_pModel->RecordIndex(row);
        if (std::binary_search(records.begin(), records.end(), record))
            selection.select(m_pModel->index(row, 0), m_pModel->index(row, CVaultTableModel::kColumnCount - 1));
        if (record == current)
            selectionModel()->setCurrentIndex(m_pModel->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool CBrellikView::OnUpdateFileExtract() const { return selectionModel()->hasSelection(); }

bool CBrellikView::OnUpdateFileExtractAll() const { return m_pModel->rowCount() > 0; }

namespace {
QString Files(int n) { return n == 1 ? Brellik::tr("1 file") : Brellik::tr("%1 files").arg(n); }

std::vector<int> AllRecords(const CBrellikDoc& doc)
{
    std::vector<int> all(static_cast<std::size_t>(doc.m_files.GetSize()));
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    return all;
}

ULONGLONG RecordBytes(const CBrellikDoc& doc, const std::vector<int>& records)
{
    ULONGLONG bytes = 0;
    for (int record : records)
        if (!doc.m_files[record].m_bDeleted)
            bytes += doc.m_files[record].m_nSize;
    return bytes;
}

// What an add reads: the files chosen and those below the folders chosen, links not followed.
ULONGLONG SourceBytes(const std::vector<CString>& paths)
{
    ULONGLONG bytes = 0;
    for (const CString& path : paths) {
        const QFileInfo info(PathText(path));
        if (info.isFile() && !info.isSymLink()) {
            bytes += static_cast<ULONGLONG>(info.size());
            continue;
        }
        if (!info.isDir() || info.isSymLink())
            continue;
        QDirIterator it(info.filePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += static_cast<ULONGLONG>(it.nextFileInfo().size());
    }
    return bytes;
}
}  // namespace

void CBrellikView::RunLong(const std::function<void()>& command, const QString& title, ULONGLONG total)
{
    if (m_pWork != nullptr && !title.isEmpty())
        m_pWork->SetNextTitle(title);
    if (m_pWork != nullptr)
        m_pWork->SetNextTotal(total);
    RunDocumentCommand(m_pWork, *m_pDoc, command);
}

void CBrellikView::OnFileExtract()
{
    // The rows are read here; the names are asked for and the files written on the worker.
    const std::vector<int> records = SelectedRecords();
    if (records.empty())
        return;
    const QString title = records.size() == 1
                              ? tr("Extracting %1").arg(Utf8Text(m_pDoc->m_files[records.front()].m_strName))
                              : tr("Extracting %1").arg(Files(static_cast<int>(records.size())));
    RunLong(
        [this, &records] {
            if (records.size() == 1) {
                const int record = records.front();
                CString path;
                if (!AfxGetUserInterface().AskSaveFileName(FileDialogOptions{IDS_EXTRACT_FILE_TITLE, "", ""},
                                                           SafeProposedName(m_pDoc->m_files[record].m_strName), path))
                    return;
                if (m_pDoc->ExtractFile(record, path))
                    emit CommandResult(tr("Extracted %1").arg(PathText(path)));
                else
                    AfxReportOutcome(m_pDoc->GetLastOutcome());
                return;
            }
            // Several rows: one folder for all of them, each file under its stored name.
            CString folder;
            if (!AfxGetUserInterface().BrowseForFolder(IDS_EXTRACT_TO, "", folder))
                return;
            const int written = m_pDoc->ExtractFiles(records, folder);
            emit CommandResult(tr("Extracted %1 to %2").arg(Files(written), PathText(folder)));
        },
        title, RecordBytes(*m_pDoc, records));
}

void CBrellikView::OnFileDelete()
{
    std::vector<int> records = SelectedRecords();
    if (records.empty() || m_pDoc->RefuseChange())
        return;
    const int count = static_cast<int>(records.size());
    const CString question = Utf8Bytes(tr("%1 will be deleted from the vault.").arg(Files(count)) + QLatin1Char('\n') +
                                       UiText(IDS_DELETE_QUESTION));
    // No is the default: Ctrl+A, Delete, Enter must not empty the vault.
    if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    RunLong(
        [this, &records, count] {
            // All of them with one save; the tables shift only once it is done.
            (void)m_pDoc->DeleteEntries(records);  // it reports its own failure
            m_pDoc->UpdateAllViews(nullptr);
            if (!m_pDoc->IsModified())
                emit CommandResult(tr("Deleted %1").arg(Files(count)));
        },
        tr("Deleting %1").arg(Files(count)));
}

void CBrellikView::OnFileExtractAll()
{
    CString folder;
    if (AfxGetUserInterface().BrowseForFolder(IDS_EXTRACT_TO_FOLDER, "", folder))
        RunLong(
            [this, &folder] {
                if (m_pDoc->ExtractAll(folder, TRUE))  // it tells what it left out, and why it failed
                    emit CommandResult(tr("Extracted all files to %1").arg(PathText(folder)));
            },
            tr("Extracting all files"), RecordBytes(*m_pDoc, AllRecords(*m_pDoc)));
}

void CBrellikView::OnFileAddFile()
{
    if (m_pDoc->RefuseChange())
        return;
    std::vector<CString> paths;
    if (!AfxGetUserInterface().AskOpenFileNames(FileDialogOptions{IDS_ADD_FILES, "", ""}, paths))
        return;
    AddToVault(paths, AddKind::files);
}

void CBrellikView::OnFileAddFolder()
{
    if (m_pDoc->RefuseChange())
        return;
    CString folder;
    if (!AfxGetUserInterface().BrowseForFolder(IDS_ADD_FOLDER, "", folder))
        return;
    AddToVault({folder}, AddKind::folder);
}

void CBrellikView::AddToVault(const std::vector<CString>& paths, AddKind kind)
{
    RunLong(
        [this, &paths, kind] {
            if (m_pWork != nullptr)
                m_pWork->SetCommandTotal(SourceBytes(paths));  // on the worker: a tree takes a while
            const int before = m_pDoc->m_files.GetSize();
            if (kind == AddKind::folder)
                (void)m_pDoc->AddFolder(paths.front(), -1);
            else
                (void)m_pDoc->AddFiles(paths);  // a folder among them becomes a top-level tree
            m_pDoc->UpdateAllViews(nullptr);
            if (m_pDoc->IsModified())
                return;  // the save did not happen: nothing came in
            const QString added = Files(m_pDoc->m_files.GetSize() - before);
            emit CommandResult(kind == AddKind::folder ? tr("Added %1 from %2").arg(added, PathText(paths.front()))
                                                       : tr("Added %1").arg(added));
        },
        kind == AddKind::folder ? tr("Adding %1").arg(PathText(AfxHostBaseName(paths.front())))
                                : tr("Adding %1").arg(Files(static_cast<int>(paths.size()))));
}

void CBrellikView::OnFileOpenEntry()
{
    // The row with the focus when it is selected, else the top selected row.
    const QModelIndex current = currentIndex();
    int record = -1;
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        record = m_pModel->RecordIndex(current.row());
    else if (const std::vector<int> selected = SelectedRecords(); !selected.empty())
        record = selected.front();
    if (record < 0)
        return;
    RunLong([this, record] {  // the copy it opens is an extraction
        if (m_pDoc->OpenEntry(record))
            emit CommandResult(tr("Opened %1").arg(Utf8Text(m_pDoc->m_files[record].m_strName)));
    });
}

QString CBrellikView::SummaryText() const
{
    int count = 0;
    ULONGLONG total = 0;
    // From the list's copy: the document may be busy on the worker.
    for (const CFileData& file : m_pModel->Files()) {
        if (file.m_bDeleted)
            continue;
        ++count;
        total += file.m_nSize;
    }
    return QStringLiteral("%1, %2").arg(Files(count), SizeText(total));
}

QMenu* CBrellikView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool selection = OnUpdateFileExtract();
    const auto add = [this, menu, selection](const QString& text, void (CBrellikView::*handler)()) {
        QAction* action =
            menu->addAction(text, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        action->setEnabled(selection);
        return action;
    };
    menu->setDefaultAction(add(tr("&Open"), &CBrellikView::OnFileOpenEntry));
    add(tr("Ext&ract..."), &CBrellikView::OnFileExtract);
    menu->addSeparator();
    add(tr("&Delete"), &CBrellikView::OnFileDelete);
    return menu;
}

QStringList CBrellikView::DroppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile());
    return paths;
}

void CBrellikView::AddDroppedPaths(const QStringList& paths)
{
    // A folder becomes a top-level folder tree; the whole drop is one save.
    std::vector<CString> items;
    for (const QString& path : paths)
        items.push_back(HostPath(path));
    AddToVault(items, AddKind::files);
}

namespace {
// A drop from elsewhere is always taken as a copy: a source that honours Move would delete the
// person's originals.
bool TakeAsCopy(QDropEvent* event, const QWidget* self)
{
    if (event->source() == self || CBrellikView::DroppedPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}
}  // namespace

void CBrellikView::dragEnterEvent(QDragEnterEvent* event) { (void)TakeAsCopy(event, this); }

void CBrellikView::dragMoveEvent(QDragMoveEvent* event) { (void)TakeAsCopy(event, this); }

void CBrellikView::dropEvent(QDropEvent* event)
{
    if (!TakeAsCopy(event, this))
        return;
    const QStringList paths = DroppedPaths(event->mimeData());
    // The add (and any dialog it shows) runs after the drop has been answered, so the source
    // is not held waiting.
    QTimer::singleShot(0, this, [this, paths] { RunCommand([this, &paths] { AddDroppedPaths(paths); }); });
}

void CBrellikView::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 and the Menu key open the context menu at the row with the focus; taken here, the
    // key press is not turned into a second menu.
    if ((event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) ||
        (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier)) {
        const QPoint at = KeyboardMenuPosition();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at), Qt::NoModifier);
        contextMenuEvent(&menu);
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Delete: RunCommand([this] { OnFileDelete(); }); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: RunCommand([this] { OnFileOpenEntry(); }); return;
        default: break;
        }
    }
    QTableView::keyPressEvent(event);
}

QPoint CBrellikView::KeyboardMenuPosition() const
{
    const QRect row = visualRect(currentIndex());
    const QPoint local = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
    return viewport()->mapTo(this, local);
}

void CBrellikView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    // From the keyboard the menu opens at the focused row, not wherever the pointer rests.
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(KeyboardMenuPosition()) : event->globalPos();
    emit ContextMenuShown(menu.get());
    (void)menu->exec(at);
}

QMimeData* CBrellikView::CreateDragData()
{
    // Rows dragged to a file manager arrive there as files: private copies made for the drag,
    // written on the worker like any extraction.
    const std::vector<int> records = SelectedRecords();
    QList<QUrl> urls;
    bool failed = false;
    RunLong([this, &records, &urls, &failed] {
        for (int record : records) {
            const CString path = m_pDoc->MakePrivateCopy(record, false);  // the file manager copies it on
            if (path.IsEmpty()) {
                AfxReportOutcome(m_pDoc->GetLastOutcome());
                failed = true;
                return;
            }
            urls.push_back(QUrl::fromLocalFile(PathText(path)));
        }
    });
    if (failed || urls.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

void CBrellikView::startDrag(Qt::DropActions)
{
    QMimeData* mime = nullptr;
    RunCommand([this, &mime] { mime = CreateDragData(); });
    if (mime == nullptr)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    (void)drag->exec(Qt::CopyAction, Qt::CopyAction);
}
