// The shared fixtures of the windowed program's tests.
#include "UiTestSupport.h"

#include <BrellikView.h>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>

UiTestEnvironment::UiTestEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", DataHome().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
    QDir().mkpath(RuntimeDir());
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
}

void AddRecord(CBrellikDoc& doc, const std::string& name, unsigned long long size, int folder,
               const std::string& sourcePath)
{
    CFileData record;
    record.m_strName = CString(name);
    record.m_nSize = size;
    record.m_nFolder = folder;
    record.m_strSourcePath = CString(sourcePath);
    doc.m_files.Add(record);
}

int AddFolderRecord(CBrellikDoc& doc, const std::string& path)
{
    CFolderData folder;
    folder.m_strPath = CString(path);
    folder.m_strName = CString(path.substr(path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\') + 1));
    return doc.m_folders.Add(folder);
}

std::vector<std::string> ShownNames(const CBrellikView& view)
{
    std::vector<std::string> names;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.push_back(model->index(row, 0).data().toString().toStdString());
    return names;
}

void SelectRecords(CBrellikView& view, const std::vector<int>& records)
{
    view.clearSelection();
    const CVaultTableModel* model = view.GetModel();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int record : records)
            if (model->RecordIndex(row) == record)
                view.selectionModel()->select(model->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
