// What a slip costs in the window: a wrong password is asked for again, the delete question
// defaults to No, and an entry added twice is asked about.
#include "UiTestSupport.h"

#include <BrellikView.h>
#include <PasswordDlg.h>
#include <QtUserInterface.h>
#include <ScriptedUserInterface.h>
#include <TempDir.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace {

// Runs each step on the modal window that is up when its turn comes, one per modal window.
class ModalSteps {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalSteps(std::deque<Step> steps) : m_steps(std::move(steps)) { Next(); }
    bool AllRan() const { return m_steps.empty(); }

private:
    void Next()
    {
        if (m_steps.empty())
            return;
        QTimer::singleShot(0, &m_context, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {  // not up yet
                Next();
                return;
            }
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            // The next one waits for this window to go.
            QPointer<QWidget> current(modal);
            step(modal);
            WaitGone(current);
        });
    }
    void WaitGone(const QPointer<QWidget>& window)
    {
        QTimer::singleShot(0, &m_context, [this, window] {
            if (window != nullptr && window->isVisible() && QApplication::activeModalWidget() == window)
                WaitGone(window);
            else
                Next();
        });
    }

    std::deque<Step> m_steps;
    QObject m_context;  // its timers end with it
};

std::string MakeVault(const TempDir& dir)
{
    ScriptedUserInterface ui;
    std::string vault = dir / "sample.brl";
    WriteWholeFile(dir / "inside.txt", "inside");
    ui.saveNames = {vault};
    ui.passwords = {"secret"};
    CBrellikDoc doc;
    doc.NewDocumentFile();
    doc.AddFile(CString(dir / "inside.txt"), -1);
    return vault;
}

// Types text into the prompt and presses Enter.
ModalSteps::Step Type(const QString& text, QString* problem = nullptr, QString* selected = nullptr)
{
    return [=](QWidget* modal) {
        auto* prompt = qobject_cast<CPasswordDlg*>(modal);
        QVERIFY(prompt != nullptr);
        if (problem != nullptr)
            *problem = prompt->MismatchLabel()->isHidden() ? QString() : prompt->MismatchLabel()->text();
        if (selected != nullptr)
            *selected = prompt->PasswordEdit()->selectedText();
        QTest::keyClicks(prompt->PasswordEdit(), text);
        QTest::keyClick(prompt->PasswordEdit(), Qt::Key_Return);
    };
}

}  // namespace

class TestForgiving : public QObject {
    Q_OBJECT
private slots:
    void wrongPasswordIsAskedForAgainInThePrompt();
    void threeWrongPasswordsEndInTheMessage();
    void deleteQuestionDefaultsToNo();
    void duplicateQuestionOffersReplaceKeepBothSkipAndForAll();
};

void TestForgiving::wrongPasswordIsAskedForAgainInThePrompt()
{
    TempDir dir;
    const std::string vault = MakeVault(dir);
    QtUserInterface qtUi;
    IUserInterface* previous = AfxSetUserInterface(&qtUi);
    QString problem, selected, firstProblem;
    ModalSteps steps(
        {Type(QStringLiteral("wrong"), &firstProblem), Type(QStringLiteral("secret"), &problem, &selected)});
    CBrellikDoc doc;
    const BOOL opened = doc.OpenDocumentFile(vault.c_str());
    AfxSetUserInterface(previous);
    QVERIFY(steps.AllRan());
    QVERIFY(opened);
    QVERIFY(firstProblem.isEmpty());
    QCOMPARE(problem, QStringLiteral("Wrong password for sample.brl"));
    // What was typed is selected, so typing again replaces it.
    QCOMPARE(selected, QStringLiteral("wrong"));
    QCOMPARE(doc.m_files.GetSize(), 1);
}

void TestForgiving::threeWrongPasswordsEndInTheMessage()
{
    TempDir dir;
    const std::string vault = MakeVault(dir);
    QtUserInterface qtUi;
    IUserInterface* previous = AfxSetUserInterface(&qtUi);
    QString message;
    ModalSteps steps({Type(QStringLiteral("one")), Type(QStringLiteral("two")), Type(QStringLiteral("three")),
                      [&message](QWidget* modal) {
                          auto* box = qobject_cast<QMessageBox*>(modal);
                          QVERIFY(box != nullptr);
                          message = box->text();
                          box->button(QMessageBox::Ok)->click();
                      }});
    CBrellikDoc doc;
    const BOOL opened = doc.OpenDocumentFile(vault.c_str());
    AfxSetUserInterface(previous);
    QVERIFY(steps.AllRan());
    QVERIFY(!opened);
    QCOMPARE(message, QStringLiteral("Invalid File Signature"));
}

void TestForgiving::deleteQuestionDefaultsToNo()
{
    // Ctrl+A, Delete, Enter must not empty the vault.
    CBrellikDoc doc;
    AddRecord(doc, "a.txt", 1);
    AddRecord(doc, "b.txt", 2);
    CBrellikView view(&doc);
    view.OnInitialUpdate();
    SelectRecords(view, {0, 1});
    QtUserInterface qtUi;
    IUserInterface* previous = AfxSetUserInterface(&qtUi);
    QString defaultButton;
    ModalSteps steps({[&defaultButton](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        defaultButton = box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
        box->button(QMessageBox::No)->click();
    }});
    view.OnFileDelete();
    AfxSetUserInterface(previous);
    QVERIFY(steps.AllRan());
    QCOMPARE(defaultButton, QStringLiteral("&No"));
    QCOMPARE(doc.m_files[0].m_bDeleted, 0);
    QCOMPARE(doc.m_files[1].m_bDeleted, 0);
}

void TestForgiving::duplicateQuestionOffersReplaceKeepBothSkipAndForAll()
{
    QtUserInterface qtUi;
    struct Case {
        const char* button;  // object name, or "" for Escape
        bool many;
        bool tickForAll;
        DuplicateAnswer answer;
        bool forAll;
    };
    const Case cases[] = {
        {"Replace", false, false, DuplicateAnswer::replace, false},
        {"KeepBoth", true, true, DuplicateAnswer::keepBoth, true},
        {"Skip", true, false, DuplicateAnswer::skip, false},
        {"", true, true, DuplicateAnswer::cancel, false},
    };
    for (const Case& c : cases) {
        QString text;
        bool offeredForAll = false;
        ModalSteps steps({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            text = box->text();
            offeredForAll = box->checkBox() != nullptr;
            if (c.tickForAll && box->checkBox() != nullptr)
                box->checkBox()->setChecked(true);
            if (*c.button == '\0')
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        }});
        const DuplicateChoice choice = qtUi.AskDuplicate("Docs/a.txt", c.many);
        QVERIFY(steps.AllRan());
        QCOMPARE(text, QStringLiteral("Docs/a.txt is already in the vault."));
        QCOMPARE(offeredForAll, c.many);
        QCOMPARE(int(choice.answer), int(c.answer));
        QCOMPARE(choice.forAll, c.forAll);
    }
}

BRELLIK_QTEST_MAIN(TestForgiving)
#include "tst_forgiving.moc"
