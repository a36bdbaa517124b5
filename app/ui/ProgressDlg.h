// The "Please Wait" window of long operations: the file, the percentage, bytes done of bytes
// total, the speed and the time left, and Cancel. Escape and the close box cancel too.
#pragma once

#include <framework/String.h>
#include <framework/UserInterface.h>

#include <QDialog>
#include <QElapsedTimer>

#include <deque>
#include <utility>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CProgressDlg : public QDialog, public IProgressWindow {
    Q_OBJECT
public:
    // With showNow the window is on screen when the constructor returns, for work that runs on
    // this thread; otherwise its owner shows it.
    explicit CProgressDlg(const CString& message, QWidget* parent = nullptr, bool showNow = true);
    ~CProgressDlg() override;

    // The file the work is on; a new file starts the speed afresh.
    void SetMessage(const QString& message);
    // A percentage, 0 to 100, for work that cannot count bytes.
    void ShowProgress(int percent) override;
    void ShowBytes(ULONGLONG done, ULONGLONG total) override;
    // A command over many files: the bar, the amounts, speed and time left are the whole
    // command's, never going back; the line beneath the bar is the current file's.
    void ShowCommandBytes(ULONGLONG done, ULONGLONG total);
    void ShowFileBytes(ULONGLONG done, ULONGLONG total);
    void ShowFilePercent(int percent);
    // After Cancel: the window says the work is stopping until its owner removes it.
    void ShowCancelling();

    QProgressBar* ProgressBar() const { return m_pProgress; }
    QLineEdit* MessageEdit() const { return m_pMessage; }
    QLabel* DetailLabel() const { return m_pDetail; }
    QLabel* FileLabel() const { return m_pFile; }
    QPushButton* CancelButton() const { return m_pCancel; }

    static QString FormatDuration(double seconds);

signals:
    // Cancel, Escape or the close box; the work is asked to stop (framework/Cancel.h).
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Cancel();
    void ShowAmounts(ULONGLONG done, ULONGLONG total);
    // Bytes per second over the last few seconds of the current file (of the whole command when
    // it shows one), 0 until known.
    double Speed(ULONGLONG done);
    // Work on this thread does not return to the event loop: each step paints at once.
    void RepaintIfStandalone();

    QLineEdit* m_pMessage;
    QProgressBar* m_pProgress;
    QLabel* m_pDetail;
    QLabel* m_pFile;
    QPushButton* m_pCancel;
    bool m_bStandalone = true;
    bool m_bWholeCommand = false;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, ULONGLONG>> m_samples;  // (ms, bytes done)
};

// Paints whatever waits to be painted without taking any input, for work that runs on the UI
// thread and must not be re-entered by a click.
void RepaintNow();
