// Times the list's refill and sorts over a catalogue of 100,000 records on Qt's offscreen
// platform: the figures behind "a refill of 100,000 entries takes well under a second".
#include <BrellikDoc.h>
#include <BrellikView.h>
#include <VaultTableModel.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;

    CBrellikDoc doc;
    CFolderData folder;
    folder.m_strName = "Documents";
    folder.m_strPath = "Documents";
    doc.m_folders.Add(folder);
    for (int i = 0; i < records; ++i) {
        CFileData f;
        f.m_strName = AfxFormat("File %07d.TXT", (i * 7919) % records);
        f.m_nSize = static_cast<ULONGLONG>((i * 104729ull) % 5368709120ull);
        f.m_nFolder = i % 3 == 0 ? 0 : -1;
        doc.m_files.Add(f);
    }
    CBrellikView view(&doc);
    view.resize(800, 600);
    view.show();
    CVaultTableModel* model = view.GetModel();

    std::printf("%-34s %10s\n", "operation", "ms");
    std::printf("%-34s %10.1f\n", "refill, unsorted", Milliseconds([&] { model->Refill(-1, true); }));
    std::printf("%-34s %10.1f\n", "sort by name", Milliseconds([&] { view.SortByColumn(0, true); }));
    std::printf("%-34s %10.1f\n", "sort by size", Milliseconds([&] { view.SortByColumn(1, true); }));
    std::printf("%-34s %10.1f\n", "sort by folder", Milliseconds([&] { view.SortByColumn(2, true); }));
    std::printf("%-34s %10.1f\n", "refill keeping the sort by name", Milliseconds([&] { model->Refill(0, true); }));
    std::printf("%-34s %10.1f\n", "refill and paint", Milliseconds([&] {
                    view.OnUpdate(&doc, 0);
                    view.repaint();
                }));
    std::printf("(%d records)\n", records);
    return 0;
}
