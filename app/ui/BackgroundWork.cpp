// The worker, the input block and the progress window of a window's long commands.
#include "BackgroundWork.h"

#include "ProgressDlg.h"
#include "QtText.h"
#include "UiText.h"
#include "WorkerThread.h"

#include <BrellikDoc.h>
#include <BrellikStrings.h>
#include <framework/Cancel.h>
#include <framework/Exceptions.h>
#include <framework/UserInterface.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <mutex>

// What the worker reports, read by the UI thread at each refresh.
struct CBackgroundWork::State {
    std::mutex mutex;
    QString text;
    ULONGLONG done = 0;
    ULONGLONG total = 0;
    int percent = 0;
    bool bytes = false;
    int open = 0;                // report channels alive
    unsigned serial = 0;         // one more for each channel opened
    ULONGLONG finished = 0;      // bytes of the command's channels that have closed
    ULONGLONG commandTotal = 0;  // what the command said it moves; 0: not said
};

namespace {
std::atomic<CBackgroundWork*> g_running{nullptr};

class CProgressReport : public IProgressWindow {
public:
    CProgressReport(std::shared_ptr<CBackgroundWork::State> state, const CString& text) : m_state(std::move(state))
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->text = UiText(text);
        m_state->done = m_state->total = 0;
        m_state->percent = 0;
        m_state->bytes = false;
        ++m_state->open;
        ++m_state->serial;
    }
    ~CProgressReport() override
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        --m_state->open;
        m_state->finished += m_nDone;
    }

protected:
    void ShowProgress(int percent) override
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->percent = percent;
        m_state->bytes = false;
    }
    void ShowBytes(ULONGLONG done, ULONGLONG total) override
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->done = done;
        m_state->total = total;
        m_state->bytes = true;
        m_nDone = done < total ? done : total;
    }

private:
    std::shared_ptr<CBackgroundWork::State> m_state;
    ULONGLONG m_nDone = 0;
};

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}
}  // namespace

CBackgroundWork::CBackgroundWork(QWidget* window, Display display)
    : QObject(window), m_pWindow(window), m_display(display), m_state(std::make_shared<State>())
{
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &CBackgroundWork::Refresh);
}

CBackgroundWork::~CBackgroundWork()
{
    CBackgroundWork* self = this;
    (void)g_running.compare_exchange_strong(self, nullptr);
}

CBackgroundWork* CBackgroundWork::Running() { return g_running.load(); }

std::unique_ptr<IProgressWindow> CBackgroundWork::CreateProgress(const CString& text)
{
    return std::make_unique<CProgressReport>(m_state, text);
}

void CBackgroundWork::SetCommandTotal(ULONGLONG bytes)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->commandTotal = bytes;
}

void CBackgroundWork::Run(const std::function<void()>& work)
{
    if (!OnUiThread()) {
        work();  // part of the command already running
        return;
    }
    if (g_running.load() != nullptr) {
        // One command at a time, in the whole program: the person learns why nothing happened.
        AfxMessageBox(IDS_COMMAND_RUNNING, MB_OK | MB_ICONINFORMATION);
        AfxThrowUserException();
    }
    AfxClearCancel();
    m_bRunning = true;
    g_running.store(this);
    if (m_display == Display::progressWindow) {
        qApp->installEventFilter(this);
        m_pProgress = new CProgressDlg(CString(), m_pWindow, false);
        if (!m_strNextTitle.isEmpty())
            m_pProgress->setWindowTitle(m_strNextTitle);
    }
    m_strNextTitle.clear();
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_nShownSerial = m_state->serial;
        m_state->finished = 0;
        m_state->commandTotal = m_nNextTotal;
    }
    m_nNextTotal = 0;
    m_nShownPercent = -1;
    m_refresh.start();
    emit Started();

    struct End {
        CBackgroundWork& self;
        ~End()
        {
            self.m_refresh.stop();
            qApp->removeEventFilter(&self);
            g_running.store(nullptr);
            AfxClearCancel();  // a cancel ends with the command it stopped
            delete self.m_pProgress;
            self.m_pProgress = nullptr;
            self.m_bRunning = false;
            emit self.Finished();
        }
    } end{*this};
    RunOnWorker(work);
}

bool CBackgroundWork::InWindow(QObject* object) const
{
    // An action or shortcut belongs to the widget it hangs from.
    while (object != nullptr && !object->isWidgetType())
        object = object->parent();
    return object != nullptr && static_cast<QWidget*>(object)->window() == m_pWindow;
}

bool CBackgroundWork::eventFilter(QObject* watched, QEvent* event)
{
    // The window takes nothing while the work runs, so no click waits to run after it; the
    // dialogs the work shows are windows of their own and take input as usual.
    if (m_bRunning && IsInput(event->type()) && InWindow(watched)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CBackgroundWork::Refresh()
{
    QString text;
    ULONGLONG done = 0;
    ULONGLONG total = 0;
    int percent = 0;
    bool bytes = false;
    int open = 0;
    unsigned serial = 0;
    ULONGLONG finished = 0;
    ULONGLONG commandTotal = 0;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        text = m_state->text;
        done = m_state->done;
        total = m_state->total;
        percent = m_state->percent;
        bytes = m_state->bytes;
        open = m_state->open;
        serial = m_state->serial;
        finished = m_state->finished;
        commandTotal = m_state->commandTotal;
    }
    if (serial == m_nShownSerial && open == 0)
        return;  // between files the window keeps what it shows
    if (m_display == Display::ownControls) {
        if (bytes)
            percent = total == 0 ? 100 : static_cast<int>((done < total ? done : total) * 100 / total);
        m_nShownSerial = serial;
        if (percent != m_nShownPercent) {
            m_nShownPercent = percent;
            emit ProgressChanged(percent);
        }
        return;
    }
    if (m_pProgress == nullptr)
        return;
    if (serial != m_nShownSerial) {
        m_pProgress->SetMessage(text);
        m_nShownSerial = serial;
    }
    if (commandTotal == 0) {
        // A command that did not say how much it moves shows each file's share.
        if (bytes)
            m_pProgress->ShowBytes(done, total);
        else
            m_pProgress->ShowProgress(percent);
    } else {
        // The bar runs once over the whole command; the line beneath it is the file's. A
        // command may move more than it said (a save copies what the vault held): the whole
        // then grows with it.
        const ULONGLONG current = open > 0 && bytes ? std::min(done, total) : 0;
        const ULONGLONG wholeDone = finished + current;
        const ULONGLONG wholeTotal = std::max(commandTotal, finished + (open > 0 && bytes ? total : 0));
        m_pProgress->ShowCommandBytes(wholeDone, wholeTotal);
        if (bytes)
            m_pProgress->ShowFileBytes(done, total);
        else
            m_pProgress->ShowFilePercent(percent);
    }
    if (AfxIsCancelRequested())
        m_pProgress->ShowCancelling();
    if (!m_pProgress->isVisible()) {
        // A question or message of the work comes first: shown now, this window would cover it.
        if (QApplication::activeModalWidget() != nullptr)
            return;
        m_pProgress->show();
        emit ProgressShown();
    }
}

void RunDocumentCommand(CBackgroundWork* work, CBrellikDoc& doc, const std::function<void()>& command)
{
    bool cancelled = false;
    const auto body = [&doc, &command, &cancelled] {
        CCancellableCommand cancellable(doc);
        // A command may end its cancelled part itself (a save gives up and returns): the
        // request still pending at its end tells.
        struct Note {
            bool& cancelled;
            ~Note() { cancelled = AfxIsCancelRequested(); }
        } note{cancelled};
        command();
    };
    if (work == nullptr) {
        body();
        return;
    }
    struct Tell {
        CBackgroundWork* work;
        const bool& cancelled;
        ~Tell()
        {
            if (cancelled)
                emit work->Cancelled();
        }
    } tell{work, cancelled};
    work->Run(body);
}
