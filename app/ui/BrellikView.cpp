// The list view's refill, sorting, drops and vault commands; every dialog goes through the seam.
#include "BrellikView.h"

#include "BackgroundWork.h"
#include "CommandGuard.h"
#include "WorkerThread.h"

#include <BrellikDoc.h>
#include <BrellikStrings.h>
#include <SafePath.h>
#include <framework/Cancel.h>
#include <framework/UserInterface.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <functional>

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

bool CBrellikView::OnUpdateFileExtract() const { return selectionModel()->hasSelection(); }

bool CBrellikView::OnUpdateFileExtractAll() const { return m_pModel->rowCount() > 0; }

void CBrellikView::RunLong(const std::function<void()>& command) { RunDocumentCommand(m_pWork, *m_pDoc, command); }

void CBrellikView::OnFileExtract()
{
    // The rows are read here; the names are asked for and the files written on the worker.
    const std::vector<int> records = SelectedRecords();
    RunLong([this, &records] {
        for (int record : records) {
            CString path;
            if (!AfxGetUserInterface().AskSaveFileName(SafeProposedName(m_pDoc->m_files[record].m_strName), path))
                continue;  // this row is left out; the others still go
            if (!m_pDoc->ExtractFile(record, path) && !m_pDoc->GetLastError().IsEmpty())
                AfxMessageBox(m_pDoc->GetLastError(), MB_OK | MB_ICONERROR);
        }
    });
}

void CBrellikView::OnFileDelete()
{
    if (AfxMessageBox(IDS_DELETE_QUESTION, MB_YESNO) != IDYES)
        return;
    std::vector<int> records = SelectedRecords();
    // From the highest index down: a completed delete shifts only the records after it.
    std::sort(records.begin(), records.end(), std::greater<int>());
    RunLong([this, &records] {
        for (int record : records) {
            AfxCheckCancel();                   // a cancelled save ends the command
            (void)m_pDoc->DeleteEntry(record);  // each one reports its own failure
        }
        m_pDoc->UpdateAllViews(nullptr);
    });
}

void CBrellikView::OnFileExtractAll()
{
    CString folder;
    if (AfxGetUserInterface().BrowseForFolder(IDS_EXTRACT_TO_FOLDER, "", folder))
        RunLong([this, &folder] { (void)m_pDoc->ExtractAll(folder, TRUE); });  // it tells what it left out
}

void CBrellikView::OnFileAddFile()
{
    CString path;
    if (!AfxGetUserInterface().AskOpenFileName(path))
        return;
    RunLong([this, &path] {
        (void)m_pDoc->AddFile(path, -1);
        m_pDoc->UpdateAllViews(nullptr);
    });
}

void CBrellikView::OnFileAddFolder()
{
    CString folder;
    if (!AfxGetUserInterface().BrowseForFolder(IDS_ADD_FOLDER, "", folder))
        return;
    RunLong([this, &folder] {
        (void)m_pDoc->AddFolder(folder, -1);
        m_pDoc->UpdateAllViews(nullptr);
    });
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
    std::vector<CString> items;
    for (const QString& path : paths)
        items.push_back(CString(path.toLocal8Bit().toStdString()));
    // A folder becomes a top-level folder tree; each item is saved on its own.
    RunLong([this, &items] {
        for (const CString& item : items) {
            AfxCheckCancel();  // a cancelled save ends the drop
            (void)m_pDoc->AddFile(item, -1);
        }
        m_pDoc->UpdateAllViews(nullptr);
    });
}

void CBrellikView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CBrellikView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CBrellikView::dropEvent(QDropEvent* event)
{
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    RunCommand([this, &paths] { AddDroppedPaths(paths); });
}
