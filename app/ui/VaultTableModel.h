// The list's model: the document's tables as of the last refill, in the current sort order.
// It reads the document only while refilling, which happens on the UI thread while no command
// changes the document; painting meanwhile reads its own copy.
#pragma once

#include <VaultRecords.h>

#include <QAbstractTableModel>

#include <vector>

class CBrellikDoc;

class CVaultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { columnName = 0, columnSize = 1, columnFolder = 2 };
    static constexpr int kColumnCount = 3;
    // The record index a row shows, for item views and tests.
    static constexpr int RecordIndexRole = Qt::UserRole + 1;

    explicit CVaultTableModel(CBrellikDoc* doc, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rebuilds the rows from the document's tables, one per record in table order, then sorts
    // them by the given column (none when negative).
    void Refill(int sortColumn, bool ascending);
    // Reorders the current rows; the records they show stay the same.
    void SortByColumn(int column, bool ascending);

    int RecordIndex(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The file table as of the last refill.
    const CFileTable& Files() const { return m_files; }

    // The texts of one record's cells, as the list shows them (8-bit, the document's bytes).
    QByteArray CellText(int record, int column) const;
    // What a cell shows: sizes with the locale's digit grouping, folders with '/'.
    QString DisplayText(int record, int column) const;

private:
    bool Valid(int record) const;
    void SortRows(int column, bool ascending);

    CBrellikDoc* m_pDoc;
    CFileTable m_files;
    CFolderTable m_folders;
    int m_nDerivedFolderPaths = 0;
    std::vector<int> m_rows;  // record index of each row
};

// The three-way comparisons of the sort: sizes as unsigned 64-bit numbers, texts lower-cased and
// compared byte by byte as unsigned values.
int CompareSizes(unsigned long long a, unsigned long long b);
int CompareTexts(const QByteArray& a, const QByteArray& b);
