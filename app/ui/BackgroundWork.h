// Runs a window's long commands on a worker thread. The main window keeps painting but takes no
// input, and the progress the work reports shows in one "Please Wait" window with Cancel; a
// dialog with a bar and a Cancel of its own keeps its input and is handed the reports instead.
#pragma once

#include <framework/String.h>
#include <framework/UserInterface.h>

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class CBrellikDoc;
class CProgressDlg;
class QWidget;

class CBackgroundWork : public QObject {
    Q_OBJECT
public:
    // Reports are shown this often while work runs.
    static constexpr int kRefreshMs = 50;

    enum class Display {
        progressWindow,  // the window takes no input; "Please Wait" shows the reports
        ownControls,     // the window takes input and shows the reports (ProgressChanged)
    };
    explicit CBackgroundWork(QWidget* window, Display display = Display::progressWindow);
    ~CBackgroundWork() override;

    // Runs work on the worker and returns when it has ended, rethrowing what it threw. Starts
    // with no cancel pending. Called from the work itself, it runs the work in place; called
    // on the UI thread while work of any window runs, it says so and ends the command with the
    // silent user exception.
    void Run(const std::function<void()>& work);
    bool IsRunning() const { return m_bRunning; }

    // The running command of the process, if any: its progress reports come here.
    static CBackgroundWork* Running();
    // A report channel for the running command; any thread may use it.
    std::unique_ptr<IProgressWindow> CreateProgress(const CString& text);

    // The title of the next command's progress window, naming its action ("Adding 3 files");
    // each command starts with "Please Wait" unless it says what it does.
    void SetNextTitle(const QString& title) { m_strNextTitle = title; }
    // The bytes the next command moves (the files it adds or extracts), so that its progress
    // window's bar runs once over the whole command; 0 shows each file's share instead.
    void SetNextTotal(ULONGLONG bytes) { m_nNextTotal = bytes; }
    // The same from within the running command, on any thread, for a total that takes a while
    // to find (the files below a folder).
    void SetCommandTotal(ULONGLONG bytes);

    // The window of the running command, once a report has shown it.
    CProgressDlg* GetProgressWindow() const { return m_pProgress; }

    struct State;

signals:
    void Started();
    void Finished();
    // The person cancelled the command that just ended.
    void Cancelled();
    // The progress window came on screen.
    void ProgressShown();
    // A new share done, for a window that shows its own progress.
    void ProgressChanged(int percent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    bool InWindow(QObject* object) const;

    QWidget* m_pWindow;
    Display m_display;
    bool m_bRunning = false;
    CProgressDlg* m_pProgress = nullptr;
    QTimer m_refresh;
    std::shared_ptr<State> m_state;
    unsigned m_nShownSerial = 0;
    int m_nShownPercent = -1;
    QString m_strNextTitle;
    ULONGLONG m_nNextTotal = 0;
};

// Runs one document command: on the window's worker when there is one, otherwise in place. A
// cancel puts the catalogue back as the command found it (CCancellableCommand), and the work
// says Cancelled.
void RunDocumentCommand(CBackgroundWork* work, CBrellikDoc& doc, const std::function<void()>& command);
