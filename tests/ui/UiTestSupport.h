// What the windowed program's tests share: a private settings and data home, and fixtures.
#pragma once

#include <BrellikDoc.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a directory of the test's own, so
// the shell association, the settings and private copies never touch the person's, and selects
// the offscreen platform.
class UiTestEnvironment {
public:
    UiTestEnvironment();
    QString DataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return m_dir.path() + QStringLiteral("/config"); }
    // Where private copies of opened files go.
    QString RuntimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }

private:
    QTemporaryDir m_dir;
};

// A file record put straight into the table, with no vault file behind it.
void AddRecord(CBrellikDoc& doc, const std::string& name, unsigned long long size, int folder = -1,
               const std::string& sourcePath = std::string());
int AddFolderRecord(CBrellikDoc& doc, const std::string& path);

// The names a view shows, from the top row down.
class CBrellikView;
std::vector<std::string> ShownNames(const CBrellikView& view);
// Selects the rows showing the given record indexes.
void SelectRecords(CBrellikView& view, const std::vector<int>& records);

#define BRELLIK_QTEST_MAIN(TestClass)                                                                                  \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        UiTestEnvironment environment;                                                                                 \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
