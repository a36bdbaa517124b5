// The window in other languages and for other eyes: the German translation against the template,
// the window under a German locale, error colours on light and dark palettes, accessible names
// and the hash verdict in words.
#include "UiTestSupport.h"

#include <BrellikView.h>
#include <ChangePasswordDlg.h>
#include <ExtractReport.h>
#include <HashTest.h>
#include <MainFrm.h>
#include <PaletteColors.h>
#include <PasswordDlg.h>
#include <QtUserInterface.h>
#include <ProgressDlg.h>
#include <Resource.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>
#include <Translations.h>
#include <UiText.h>
#include <VaultTableModel.h>

#include <framework/Exceptions.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
struct Message {
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or none
};
using Catalogue = QMap<QPair<QString, QString>, Message>;  // (context, source) -> message

Catalogue ReadTs(const QString& path, QString& error)
{
    Catalogue messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            message = Message();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            messages.insert({context, source}, message);
        }
    }
    if (xml.hasError())
        error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// Qt's numbered markers, and the document's printf conversions in their order (each takes its
// argument in turn, so a translation keeps them as they are).
QStringList Placeholders(const QString& text)
{
    static const QRegularExpression numbered(QStringLiteral("%\\d"));
    static const QRegularExpression conversion(QStringLiteral("%%|%(?:hh|h|ll|l|j|z|t|L)?[diouxXeEfFgGaAcsp]"));
    QSet<QString> markers;
    for (auto it = numbered.globalMatch(text); it.hasNext();)
        markers.insert(it.next().captured());
    QStringList found(markers.cbegin(), markers.cend());
    found.sort();
    for (auto it = conversion.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Keeps each text the document hands the window as it was handed, its pattern and arguments with it.
class KeepingUserInterface : public ScriptedUserInterface {
public:
    int MessageBox(const CString& text, UINT style) override
    {
        shown.push_back(text);
        return ScriptedUserInterface::MessageBox(text, style);
    }
    bool AskPasswordAgain(const CString& vaultName, const CString& problem, CString& password) override
    {
        shown.push_back(problem);
        return ScriptedUserInterface::AskPasswordAgain(vaultName, problem, password);
    }
    std::vector<CString> shown;
};

// Answers prompts from its script and shows every message and report in the window's boxes,
// keeping the text each box showed.
class BoxShowingUserInterface : public ScriptedUserInterface {
public:
    BoxShowingUserInterface()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        m_timer.start();
    }
    int MessageBox(const CString& text, UINT style) override { return m_qt.MessageBox(text, style); }
    void ReportOutcome(const COutcome& outcome) override { m_qt.ReportOutcome(outcome); }
    QStringList boxes;

private:
    QtUserInterface m_qt;
    QTimer m_timer;
};

std::string MakeVault(const TempDir& dir, bool strong)
{
    ScriptedUserInterface ui;
    std::string vault = dir / "sample.brl";
    WriteWholeFile(dir / "inside.txt", "inside");
    ui.saveNames = {vault};
    ui.passwords = {"secret"};
    ui.strongFormat = strong;
    CBrellikDoc doc;
    doc.NewDocumentFile();
    doc.AddFile(CString(dir / "inside.txt"), -1);
    return vault;
}

// The letter after a single "&", or none.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

void RemoveTranslations()
{
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// The Fusion style's own light palette; the style made for it is freed again.
QPalette FusionPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QPalette DarkPalette()
{
    QPalette dark = FusionPalette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    return dark;
}

// Every control a person can reach, which a screen reader must be able to name.
QStringList Unnamed(QWidget* root)
{
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr ||
                             qobject_cast<QProgressBar*>(w) != nullptr ||
                             qobject_cast<QAbstractItemView*>(w) != nullptr;
        if (control && !w->isHidden() && w->accessibleName().isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return unnamed;
}
}  // namespace

class TestI18n : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void germanTranslationCoversTheTemplate();
    void windowSpeaksGermanUnderAGermanLocale();
    void errorTextReadsOnLightAndDarkPalettes_data();
    void errorTextReadsOnLightAndDarkPalettes();
    void errorTextFollowsAPaletteChange();
    void everyControlHasAnAccessibleName();
    void hashVerdictIsInWords();
    void documentMessagesShowInGerman();
    void fileErrorsShowInGerman();
    void reportHeadingsShowInGerman();
    void composedMessagesShowInGerman();
};

void TestI18n::cleanup()
{
    RemoveTranslations();
    QApplication::setPalette(QPalette());
}

void TestI18n::germanTranslationCoversTheTemplate()
{
    QString error;
    const Catalogue wanted = ReadTs(QStringLiteral(BRELLIK_TRANSLATION_TEMPLATE), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!wanted.isEmpty());
    const Catalogue german = ReadTs(QStringLiteral(BRELLIK_GERMAN_TRANSLATION), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QStringList problems;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString where = it.key().first + QStringLiteral(": ") + it.key().second;
        const auto found = german.constFind(it.key());
        if (found == german.cend()) {
            problems << QStringLiteral("missing ") + where;
            continue;
        }
        if (!found->type.isEmpty() || found->translation.isEmpty())
            problems << QStringLiteral("unfinished ") + where;
        else if (Placeholders(found->translation) != Placeholders(it.key().second))
            problems << QStringLiteral("other placeholders in ") + where;
        else if (Mnemonic(found->translation).isNull() != Mnemonic(it.key().second).isNull())
            problems << QStringLiteral("mnemonic lost or added in ") + where;
    }
    // A text the window no longer shows is a stale entry: lupdate would mark it vanished.
    for (auto it = german.cbegin(); it != german.cend(); ++it)
        if (!wanted.contains(it.key()))
            problems << QStringLiteral("stale ") + it.key().first + QStringLiteral(": ") + it.key().second;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestI18n::windowSpeaksGermanUnderAGermanLocale()
{
    // The test runs with LANGUAGE and LC_ALL set to German, as a German desktop starts it.
    QCOMPARE(QLocale::system().language(), QLocale::German);
    QVERIFY(InstallTranslations(*qApp));

    ScriptedUserInterface ui;
    CBrellikDoc doc;
    AddRecord(doc, "brief.txt", 1536);
    CMainFrame frame(&doc, nullptr);
    QCOMPARE(frame.windowTitle(), QStringLiteral("Unbenannt - Brellik"));
    QVERIFY(frame.GetMenu(QStringLiteral("&Datei")) != nullptr);
    QVERIFY(frame.GetMenu(QStringLiteral("&Ansicht")) != nullptr);
    QCOMPARE(frame.GetAction(ID_FILE_ADD_FILE)->text(), QStringLiteral("Da&tei hinzufügen..."));
    QCOMPARE(frame.GetAction(ID_FILE_EXTRACT)->statusTip(), QStringLiteral("Die ausgewählten Dateien extrahieren"));
    QCOMPARE(frame.GetView()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateiname"));
    // Sizes with the locale's decimal sign.
    QCOMPARE(frame.GetView()->SummaryText(), QStringLiteral("1 Datei, 1,5 KiB"));

    // A person reaches every command by a letter of its own in each menu.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        QSet<QChar> letters;
        for (QAction* action : menu->actions()) {
            const QChar letter = Mnemonic(action->text());
            if (action->isSeparator() || !action->isVisible() || letter.isNull())
                continue;
            QVERIFY2(!letters.contains(letter), qPrintable(menu->title() + QStringLiteral(": ") + action->text()));
            letters.insert(letter);
        }
    }

    CPasswordDlg password(true, nullptr, QStringLiteral("akten.brl"));
    QCOMPARE(password.windowTitle(), QStringLiteral("Passwort"));
    password.OkButton()->click();  // empty: refused, in German
    QCOMPARE(password.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly) != nullptr, true);
    bool refusal = false;
    for (QLabel* label : password.findChildren<QLabel*>())
        refusal = refusal || label->text() == QStringLiteral("Ein leeres Passwort schützt nichts.");
    QVERIFY(refusal);

    // Qt's own buttons follow where the system carries its translations.
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"))) {
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }
}

void TestI18n::errorTextReadsOnLightAndDarkPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << FusionPalette();
    QTest::newRow("dark") << DarkPalette();
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    QTest::newRow("black") << black;
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    QTest::newRow("white") << white;
}

void TestI18n::errorTextReadsOnLightAndDarkPalettes()
{
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    CPasswordDlg dlg(true, nullptr, QString());
    dlg.OkButton()->click();  // an empty password: the refusal shows in the error colour
    QLabel* refusal = nullptr;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("An empty password protects nothing."))
            refusal = label;
    QVERIFY(refusal != nullptr);
    QVERIFY(refusal->styleSheet().isEmpty());
    const QColor shown = refusal->palette().color(QPalette::WindowText);
    QVERIFY2(ContrastRatio(shown, dlg.palette().color(QPalette::Window)) >= 4.5, qPrintable(shown.name()));
    QVERIFY(shown.red() > shown.green() && shown.red() > shown.blue());  // still red
}

void TestI18n::errorTextFollowsAPaletteChange()
{
    CChangePasswordDlg dlg(true, nullptr);
    dlg.OkButton()->click();
    QLabel* refusal = nullptr;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("An empty password protects nothing."))
            refusal = label;
    QVERIFY(refusal != nullptr);
    QApplication::setPalette(DarkPalette());  // the theme turns dark while the dialog is open
    QTRY_VERIFY(ContrastRatio(refusal->palette().color(QPalette::WindowText), QColor(0x2b, 0x2b, 0x2b)) >= 4.5);
}

void TestI18n::everyControlHasAnAccessibleName()
{
    ScriptedUserInterface ui;
    CBrellikDoc doc;
    CMainFrame frame(&doc, nullptr);
    frame.show();
    QVERIFY2(Unnamed(&frame).isEmpty(), qPrintable(Unnamed(&frame).join(QLatin1String(", "))));
    QCOMPARE(frame.GetView()->accessibleName(), QStringLiteral("Files in the vault"));

    CPasswordDlg password(true, nullptr, QStringLiteral("v.brl"));
    password.OfferStrongFormat();
    CChangePasswordDlg change(false, nullptr);
    CHashTest hash;
    CProgressDlg progress(CString("Adding"), nullptr, false);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&password, &change, &hash, &progress})
        QVERIFY2(Unnamed(dialog).isEmpty(), qPrintable(Unnamed(dialog).join(QLatin1String(", "))));
    // Named as a person sees them, without the mnemonic and the colon.
    QCOMPARE(hash.HashEdit()->accessibleName(), QStringLiteral("Digest"));
    QCOMPARE(hash.BrowseButton()->accessibleName(), QStringLiteral("Choose a file"));
    QCOMPARE(hash.CopyButton()->accessibleName(), QStringLiteral("Copy"));
}

void TestI18n::hashVerdictIsInWords()
{
    CHashTest dlg;
    const QString digest = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    dlg.HashEdit()->setText(digest);
    const QColor normal = dlg.CompareResult()->palette().color(QPalette::WindowText);

    dlg.CompareEdit()->setText(digest.toUpper());
    QCOMPARE(dlg.CompareResult()->text(), QStringLiteral("\u2714 The digests match."));
    QCOMPARE(dlg.CompareResult()->accessibleDescription(), QStringLiteral("The digests match."));
    QCOMPARE(dlg.CompareResult()->palette().color(QPalette::WindowText), normal);

    dlg.CompareEdit()->setText(QString(40, QLatin1Char('0')));
    QCOMPARE(dlg.CompareResult()->text(), QStringLiteral("\u2716 The digests differ."));
    QCOMPARE(dlg.CompareResult()->accessibleDescription(), QStringLiteral("The digests differ."));
    QCOMPARE(dlg.CompareResult()->palette().color(QPalette::WindowText), ErrorTextColor(dlg.palette()));

    // A match again drops the error colour; no comparison says nothing.
    dlg.CompareEdit()->setText(digest);
    QCOMPARE(dlg.CompareResult()->palette().color(QPalette::WindowText), normal);
    dlg.CompareEdit()->clear();
    QVERIFY(dlg.CompareResult()->text().isEmpty());
    QVERIFY(dlg.CompareResult()->accessibleDescription().isEmpty());
}

void TestI18n::documentMessagesShowInGerman()
{
    QVERIFY(InstallTranslations(*qApp));
    TempDir dir;
    const CString vault(MakeVault(dir, true));

    // A wrong password: the prompt asks again, naming the vault.
    {
        KeepingUserInterface ui;
        ui.passwords = {"wrong", "secret"};
        ui.passwordTries = 2;
        CBrellikDoc doc;
        QVERIFY(doc.OpenDocumentFile(vault));
        QCOMPARE(ui.shown.size(), std::size_t(1));
        QCOMPARE(UiText(ui.shown[0]), QStringLiteral("Falsches Passwort für sample.brl"));
    }
    // A refusal: an extraction onto a folder writes nothing there.
    {
        KeepingUserInterface ui;
        ui.passwords = {"secret"};
        CBrellikDoc doc;
        QVERIFY(doc.OpenDocumentFile(vault));
        std::filesystem::create_directory(dir / "in the way");
        QVERIFY(!doc.ExtractFile(0, CString(dir / "in the way")));
        QCOMPARE(UiText(doc.GetLastOutcome().Text()),
                 QString::fromStdString(dir / "in the way") +
                     QStringLiteral(" ist ein Ordner; dort wurde nichts geschrieben."));
    }
    // Damage: both header slots changed behind the vault's back.
    {
        std::fstream file(vault.GetString(), std::ios::in | std::ios::out | std::ios::binary);
        for (const std::streamoff slot : {4096, 8192}) {
            file.seekp(slot + 8);
            file.write("damaged!", 8);
        }
    }
    {
        KeepingUserInterface ui;
        ui.passwords = {"secret"};
        CBrellikDoc doc;
        QVERIFY(!doc.OpenDocumentFile(vault));
        QCOMPARE(ui.shown.size(), std::size_t(1));
        QCOMPARE(UiText(ui.shown[0]),
                 QStringLiteral("Der Tresor ") + QString::fromStdString(vault.str()) +
                     QStringLiteral(" ist beschädigt: Sein Kopf oder sein Katalog lässt sich nicht bestätigen."));
    }
}

void TestI18n::fileErrorsShowInGerman()
{
    QVERIFY(InstallTranslations(*qApp));
    // The cause is a text of its own, put before the file's name.
    QCOMPARE(UiText(CFileException(CFileException::accessDenied, 0, "/v/a.brl").GetErrorMessage()),
             QStringLiteral("Zugriff verweigert: /v/a.brl."));
    QCOMPARE(UiText(CFileException(CFileException::badPath).GetErrorMessage()),
             QStringLiteral("Ungültiger Pfad: eine unbenannte Datei."));
}

void TestI18n::reportHeadingsShowInGerman()
{
    QVERIFY(InstallTranslations(*qApp));
    COutcome report;
    report.kind = OutcomeKind::failed;
    report.style = MB_ICONERROR;
    const auto item = [](const char* line) {
        COutcomeItem made;
        made.line = line;
        return made;
    };
    report.sections.push_back({CString("These files could not be extracted:"), {item("a.txt: gone")}});
    report.sections.push_back({CString("These folders were left out:"), {item("b"), item("c")}});
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        shown = box->text();
        box->accept();
    });
    QtUserInterface ui;
    ui.ReportOutcome(report);
    QCOMPARE(shown, QStringLiteral("Diese Dateien konnten nicht extrahiert werden:\na.txt: gone\n\n"
                                   "Diese Ordner wurden ausgelassen:\nb\nc"));
}

void TestI18n::composedMessagesShowInGerman()
{
    QVERIFY(InstallTranslations(*qApp));
    TempDir dir;
    const std::string vault = MakeVault(dir, true);
    const QString folder = QString::fromStdString(dir.path().string());
    WriteWholeFile(dir / "plain.txt", "plain");
    std::filesystem::create_directory(dir / "taken");

    struct Case {
        const char* name;
        std::function<void(BoxShowingUserInterface&)> act;
        QString german;
    };
    const std::vector<Case> cases = {
        {"an add's skip reason in its report line",
         [&](BoxShowingUserInterface&) {
             CBrellikDoc doc;
             doc.NewDocumentFile();
             doc.AddFile(CString(dir / "gone.txt"), -1);
         },
         QStringLiteral("Diese Einträge wurden dem Tresor nicht hinzugefügt:\n") + folder +
             QStringLiteral("/gone.txt: er existiert nicht mehr")},
        {"a formatted cause in a report line, the name escaped",
         [&](BoxShowingUserInterface&) {
             CExtractReport report;
             const CString hostPath(dir / "a\x1b.txt");
             report.Failed(hostPath, CFileException(CFileException::accessDenied, 0, hostPath), CString());
             report.Tell(CString(dir.path().string()));
         },
         QStringLiteral("Diese Dateien konnten nicht extrahiert werden:\n") + folder +
             QStringLiteral("/a\\x1B.txt: Zugriff verweigert: ") + folder + QStringLiteral("/a\\x1B.txt.")},
        {"a folder extracted under a shorter name",
         [&](BoxShowingUserInterface&) {
             CExtractReport report;
             report.Renamed(AfxFormat(Brellik::Text("folder %s"), "long"), CString("short"));
             report.Tell(CString(dir.path().string()));
         },
         QStringLiteral("Diese Namen sind für das Dateisystem zu lang und wurden unter kürzeren Namen "
                        "extrahiert:\nOrdner long als short")},
        {"a reason formatted inside the read-only refusal",
         [&](BoxShowingUserInterface& ui) {
             ui.passwords = {"secret", "secret"};
             CBrellikDoc first;
             QVERIFY(first.OpenDocumentFile(vault.c_str()));
             CBrellikDoc second;
             second.SetReadOnlyWhenInUse(true);
             QVERIFY(second.OpenDocumentFile(vault.c_str()));
             QVERIFY(!second.AddFile(CString(dir / "plain.txt"), -1));
         },
         QStringLiteral("Der Tresor ") + QString::fromStdString(vault) +
             QStringLiteral(" ist schreibgeschützt geöffnet: er wird von Prozess %1 (tst_i18n) verwendet. Nichts "
                            "wurde geändert.")
                 .arg(::getpid())},
        {"a single-file command's output that is a folder",
         [&](BoxShowingUserInterface& ui) {
             ui.openNames = {dir / "plain.txt"};
             CBrellikDoc doc;
             doc.m_strToolOutput = CString(dir / "taken");
             doc.OnToolsEncryptFile();
         },
         folder + QStringLiteral("/taken ist ein Ordner; dort wurde nichts geschrieben.")},
        // Names that read like marked texts are data: they stay as they are.
        {"a file named like a marked text, inside a line",
         [&](BoxShowingUserInterface&) {
             CExtractReport report;
             report.Renamed(CString("status"), CString("short"));
             report.Tell(CString(dir.path().string()));
         },
         QStringLiteral("Diese Namen sind für das Dateisystem zu lang und wurden unter kürzeren Namen "
                        "extrahiert:\nstatus als short")},
        {"an entry named like a marked text, as a whole line",
         [&](BoxShowingUserInterface&) {
             CExtractReport report;
             report.LeftOut(CString("another program"));
             report.Tell(CString(dir.path().string()));
         },
         QStringLiteral("Diese Einträge wurden ausgelassen, weil ihre Namen hier nicht sicher geschrieben werden "
                        "können:\nanother program")},
    };
    for (const Case& c : cases) {
        BoxShowingUserInterface ui;
        c.act(ui);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(ui.boxes.size() == 1,
                 qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + ui.boxes.join(QStringLiteral(" | "))));
        QVERIFY2(ui.boxes[0] == c.german, qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + ui.boxes[0]));
    }
}

BRELLIK_QTEST_MAIN(TestI18n)
#include "tst_i18n.moc"
