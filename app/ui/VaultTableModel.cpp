// Rows over a copy of the document's tables, so a refill is one copy, one pass and one sort.
#include "VaultTableModel.h"

#include "QtText.h"

#include <BrellikDoc.h>
#include <FolderPaths.h>

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {
const char* const kHeadings[] = {QT_TRANSLATE_NOOP("CVaultTableModel", "File Name"),
                                 QT_TRANSLATE_NOOP("CVaultTableModel", "File Size(Bytes)"),
                                 QT_TRANSLATE_NOOP("CVaultTableModel", "Folder")};

unsigned char LowerByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}
// Orders rows by their keys (keys[k] belongs to rows[k]); rows with equal keys keep their
// order, so a sort is repeatable.
template <class Key, class Compare>
void SortBy(std::vector<int>& rows, const std::vector<Key>& keys, bool ascending, Compare compare)
{
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compare(keys[a], keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<int> sorted(rows.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        sorted[k] = rows[order[k]];
    rows.swap(sorted);
}
}  // namespace

int CompareSizes(unsigned long long a, unsigned long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareTexts(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = LowerByte(a[i]);
        const unsigned char y = LowerByte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

CVaultTableModel::CVaultTableModel(CBrellikDoc* doc, QObject* parent) : QAbstractTableModel(parent), m_pDoc(doc) {}

int CVaultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CVaultTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

bool CVaultTableModel::Valid(int record) const { return record >= 0 && record < m_files.GetSize(); }

QByteArray CVaultTableModel::CellText(int record, int column) const
{
    if (!Valid(record))
        return QByteArray();
    const CFileData& file = m_files[record];
    switch (column) {
    case columnName: return QByteArray(file.m_strName.GetString(), file.m_strName.GetLength());
    case columnSize: return QByteArray::number(static_cast<qlonglong>(file.m_nSize));
    case columnFolder:
        if (file.m_nFolder >= 0 && file.m_nFolder < m_folders.GetSize()) {
            const CString path = CBrellikDoc::FolderPathIn(m_folders, m_nDerivedFolderPaths, file.m_nFolder);
            return QByteArray(path.GetString(), path.GetLength());
        }
        return QByteArray();
    default: return QByteArray();
    }
}

QVariant CVaultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return QVariant();
    const int record = RecordIndex(index.row());
    switch (role) {
    case Qt::DisplayRole: return DisplayText(record, index.column());
    case RecordIndexRole: return record;
    case Qt::TextAlignmentRole:
        // Numbers line up on their last digit.
        return QVariant::fromValue((index.column() == columnSize ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default: return QVariant();
    }
}

QString CVaultTableModel::DisplayText(int record, int column) const
{
    if (column == columnSize && Valid(record))
        return QLocale().toString(static_cast<qulonglong>(m_files[record].m_nSize));
    QString text = Utf8Text(CellText(record, column));
    // Stored folder paths keep the vault's backslashes; this system writes them with '/'.
    if (column == columnFolder)
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

QVariant CVaultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return tr(kHeadings[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == columnSize ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

void CVaultTableModel::Refill(int sortColumn, bool ascending)
{
    beginResetModel();
    m_files = m_pDoc->m_files;
    m_folders = m_pDoc->m_folders;
    m_nDerivedFolderPaths = m_pDoc->GetDerivedFolderPathCount();
    m_rows.resize(static_cast<std::size_t>(m_files.GetSize()));
    std::iota(m_rows.begin(), m_rows.end(), 0);
    if (sortColumn >= 0)
        SortRows(sortColumn, ascending);
    endResetModel();
}

void CVaultTableModel::SortByColumn(int column, bool ascending)
{
    if (column < 0 || column >= kColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> recordsBefore;
    recordsBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& i : before)
        recordsBefore.push_back(RecordIndex(i.row()));
    SortRows(column, ascending);
    // Persistent indexes (the selection among them) follow their records.
    std::vector<int> rowOf(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        rowOf[static_cast<std::size_t>(m_rows[r])] = static_cast<int>(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after.push_back(
            index(rowOf[static_cast<std::size_t>(recordsBefore[static_cast<std::size_t>(k)])], before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CVaultTableModel::SortRows(int column, bool ascending)
{
    // Keys are taken once, not per comparison: a sort of 100,000 rows makes ~1.7 million.
    const std::size_t n = m_rows.size();
    if (column == columnSize) {
        std::vector<unsigned long long> keys(n);
        for (std::size_t r = 0; r < n; ++r)
            keys[r] = Valid(m_rows[r]) ? m_files[m_rows[r]].m_nSize : 0;
        SortBy(m_rows, keys, ascending, [](unsigned long long a, unsigned long long b) { return CompareSizes(a, b); });
    } else if (column == columnFolder) {
        // The folders in use are ordered once by their paths, each put together once; the rows
        // then sort by their folder's rank, so a deep folder's path is never compared per row.
        CFolderPaths paths(m_folders, m_nDerivedFolderPaths);
        const auto folderOf = [&](int record) {
            const int folder = Valid(record) ? m_files[record].m_nFolder : -1;
            return folder >= 0 && folder < m_folders.GetSize() ? folder : -1;
        };
        std::vector<int> used{-1};  // -1: the root, shown empty
        std::vector<bool> seen(static_cast<std::size_t>(m_folders.GetSize()));
        for (int record : m_rows)
            if (const int folder = folderOf(record); folder >= 0 && !seen[static_cast<std::size_t>(folder)]) {
                seen[static_cast<std::size_t>(folder)] = true;
                used.push_back(folder);
            }
        std::vector<QByteArray> pathKeys(used.size());
        for (std::size_t k = 1; k < used.size(); ++k) {
            const CString& path = paths.Path(used[k]);
            pathKeys[k] = QByteArray(path.GetString(), path.GetLength());
        }
        std::vector<std::size_t> order(used.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return CompareTexts(pathKeys[a], pathKeys[b]) < 0; });
        std::vector<int> rank(static_cast<std::size_t>(m_folders.GetSize()) + 1);
        // A folder's rank sits at its index + 1, so the root (-1) has one too.
        // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): an index of at least -1, + 1 cannot overflow
        const auto slot = [](int folder) { return static_cast<std::size_t>(folder + 1); };
        for (std::size_t k = 0; k < order.size(); ++k) {
            const bool same = k > 0 && CompareTexts(pathKeys[order[k - 1]], pathKeys[order[k]]) == 0;
            rank[slot(used[order[k]])] = same ? rank[slot(used[order[k - 1]])] : static_cast<int>(k);
        }
        std::vector<int> keys(n);
        for (std::size_t r = 0; r < n; ++r)
            keys[r] = rank[slot(folderOf(m_rows[r]))];
        SortBy(m_rows, keys, ascending, [](int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); });
    } else {
        std::vector<QByteArray> keys(n);
        for (std::size_t r = 0; r < n; ++r)
            keys[r] = CellText(m_rows[r], column);
        SortBy(m_rows, keys, ascending, [](const QByteArray& a, const QByteArray& b) { return CompareTexts(a, b); });
    }
}
