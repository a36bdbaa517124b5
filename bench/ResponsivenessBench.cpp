// How the window answers while long work runs on the worker: the UI thread's event latency (the
// time a posted event waits before it runs) during Add File, Extract and the hash tool on a large
// file, and how long a Cancel takes to end each of them. Prints figures; passes or fails nothing.
//   brellik_bench_responsiveness [MiB [folder]]   (1024 MiB in a scratch folder by default)
#include <BackgroundWork.h>
#include <BrellikDoc.h>
#include <BrellikView.h>
#include <HashTest.h>
#include <MainFrm.h>
#include <ProgressDlg.h>
#include <QtUserInterface.h>
#include <Resource.h>

#include <framework/Cancel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr int kProbeEveryMs = 5;
constexpr int kCancelAtPercent = 20;

// The file dialogs answered from a queue and messages printed; everything else is the real seam.
class BenchUserInterface : public QtUserInterface {
public:
    std::deque<std::string> names;
    std::string password = "bench password";

    int MessageBox(const CString& text, UINT) override
    {
        std::fprintf(stderr, "message: %s\n", text.GetString());
        return IDYES;
    }
    bool AskPassword(PasswordPurpose, const CString&, CString& out) override
    {
        out = CString(password);
        return true;
    }
    // A vault's first save asks through this prompt; answered like any other, in the classic format.
    bool AskNewVaultPassword(const CString&, NewVaultPassword& answer) override
    {
        answer.password = CString(password);
        answer.strong = false;
        return true;
    }
    bool OpenWithDefaultApplication(const CString&) override { return false; }
    bool AskOpenFileName(const FileDialogOptions&, CString& path) override { return Take(path); }
    bool AskOpenFileNames(const FileDialogOptions&, std::vector<CString>& paths) override
    {
        CString path;
        if (!Take(path))
            return false;
        paths = {path};
        return true;
    }
    bool AskSaveFileName(const FileDialogOptions&, const CString&, CString& path) override { return Take(path); }
    bool BrowseForFolder(const CString&, const CString&, CString& path) override { return Take(path); }
    void ReportException(const CException& e) override
    {
        std::fprintf(stderr, "error: %s\n", e.GetErrorMessage().GetString());
    }

private:
    bool Take(CString& path)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (names.empty())
            return false;
        path = CString(names.front());
        names.pop_front();
        return true;
    }
    std::mutex m_mutex;
};

// Posts an event every few milliseconds and records how long each waited before it ran.
class LatencyProbe : public QObject {
public:
    LatencyProbe()
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* e = new QEvent(QEvent::User);
            m_posted.push_back(m_clock.nsecsElapsed());
            QCoreApplication::postEvent(this, e);
        });
    }
    void Start()
    {
        m_waits.clear();
        m_posted.clear();
        m_timer.start(kProbeEveryMs);
    }
    void Stop() { m_timer.stop(); }
    // 99th percentile and maximum, in milliseconds.
    std::pair<double, double> Figures() const
    {
        if (m_waits.empty())
            return {0, 0};
        std::vector<double> sorted = m_waits;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t p99 = std::min(sorted.size() - 1, sorted.size() * 99 / 100);
        return {sorted[p99], sorted.back()};
    }
    std::size_t Samples() const { return m_waits.size(); }

protected:
    void customEvent(QEvent*) override
    {
        if (m_posted.empty())
            return;
        m_waits.push_back(static_cast<double>(m_clock.nsecsElapsed() - m_posted.front()) / 1e6);
        m_posted.pop_front();
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<qint64> m_posted;
    std::vector<double> m_waits;
};

void WriteSource(const std::string& path, std::size_t mib)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> piece(1u << 20);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < mib; ++i) {
        for (std::size_t k = 0; k + 8 <= piece.size(); k += 8) {
            const auto v = random();
            std::copy_n(reinterpret_cast<const char*>(&v), 8, piece.data() + k);
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
}

struct Run {
    double seconds = 0;
    double p99 = 0;
    double max = 0;
    std::size_t samples = 0;
};

// Times command with the probe running; with cancel, presses Cancel once the shown progress
// (percent()) reaches kCancelAtPercent, and returns the time from the press to the end of the
// work in cancelMs.
Run Measure(LatencyProbe& probe, const std::function<void()>& command, const std::function<void()>& cancel,
            double* cancelMs, const std::function<int()>& percent = {})
{
    QElapsedTimer clock;
    qint64 pressed = -1;
    QTimer press;
    if (cancel) {
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (pressed >= 0 || percent() < kCancelAtPercent)
                return;
            pressed = clock.nsecsElapsed();
            cancel();
        });
    }
    probe.Start();
    clock.start();
    if (cancel)
        press.start(1);
    command();
    const qint64 ended = clock.nsecsElapsed();
    probe.Stop();
    QCoreApplication::processEvents();  // the last probes
    Run r;
    r.seconds = static_cast<double>(ended) / 1e9;
    std::tie(r.p99, r.max) = probe.Figures();
    r.samples = probe.Samples();
    if (cancelMs != nullptr)
        *cancelMs = pressed < 0 ? -1 : static_cast<double>(ended - pressed) / 1e6;
    return r;
}

// mib 0: no speed to show (idle, or work that was cancelled part way).
void Print(const char* what, const Run& r, std::size_t mib)
{
    if (mib == 0 || r.seconds <= 0)
        std::printf("%-22s %8.2f s %14s %10.2f %10.2f %8zu\n", what, r.seconds, "-", r.p99, r.max, r.samples);
    else
        std::printf("%-22s %8.2f s %9.0f MB/s %10.2f %10.2f %8zu\n", what, r.seconds,
                    static_cast<double>(mib) * 1.048576 / r.seconds, r.p99, r.max, r.samples);
}
}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const fs::path dir = base / ("brellik-responsiveness-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "source.bin").string();
    const std::string vault = (dir / "bench.brl").string();
    WriteSource(source, mib);

    BenchUserInterface ui;
    IUserInterface* previous = AfxSetUserInterface(&ui);
    int status = 0;
    {
        CBrellikDoc doc;
        doc.NewDocumentFile();
        CMainFrame frame(&doc, nullptr);
        ui.SetMainWindow(&frame);
        frame.show();
        LatencyProbe probe;
        const auto pressCancel = [&frame] { frame.GetBackgroundWork()->GetProgressWindow()->CancelButton()->click(); };
        const auto shownPercent = [&frame] {
            CProgressDlg* p = frame.GetBackgroundWork()->GetProgressWindow();
            return p != nullptr && p->isVisible() ? p->ProgressBar()->value() : 0;
        };
        const auto add = [&] {
            ui.names = {source, vault};
            frame.GetAction(ID_FILE_ADD_FILE)->trigger();
        };
        const auto extract = [&] {
            frame.GetView()->selectRow(0);
            ui.names = {(dir / "extracted.bin").string()};
            frame.GetAction(ID_FILE_EXTRACT)->trigger();
        };
        CHashTest hash(&frame);
        hash.show();
        const auto runHash = [&] {
            ui.names = {source};
            hash.OnBrowse();
            hash.OnComputeHash();
        };

        std::printf("%zu MiB, one posted event every %d ms; targets: p99 under 50 ms, Cancel within 200 ms\n\n", mib,
                    kProbeEveryMs);
        std::printf("%-22s %10s %14s %10s %10s %8s\n", "work", "time", "speed", "p99 ms", "max ms", "events");
        const Run idle = Measure(
            probe,
            [] {
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 500)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            },
            nullptr, nullptr);
        Print("idle window", idle, 0);

        double cancelAdd = 0;
        double cancelExtract = 0;
        double cancelHash = 0;
        Print("add (cancelled)", Measure(probe, add, pressCancel, &cancelAdd, shownPercent), 0);
        const bool rolledBack = doc.m_files.GetSize() == 0 && !fs::exists(vault);
        Print("add and save", Measure(probe, add, nullptr, nullptr), mib);
        if (doc.m_files.GetSize() != 1 || !doc.m_files[0].m_strSourcePath.IsEmpty()) {
            std::fprintf(stderr, "the add did not complete\n");
            status = 1;
        }
        Print("extract (cancelled)", Measure(probe, extract, pressCancel, &cancelExtract, shownPercent), 0);
        const bool extractRemoved = !fs::exists(dir / "extracted.bin");
        Print("extract", Measure(probe, extract, nullptr, nullptr), mib);
        Print("hash (cancelled)",
              Measure(
                  probe, runHash, [&hash] { hash.CloseButton()->click(); }, &cancelHash,
                  [&hash] { return hash.ProgressBar()->value(); }),
              0);
        const bool noDigest = hash.m_strHash.IsEmpty();
        Print("hash SHA-1", Measure(probe, runHash, nullptr, nullptr), mib);

        std::printf("\n%-22s %10s   %s\n", "cancel", "ms", "after the cancel");
        std::printf("%-22s %10.1f   %s\n", "add", cancelAdd,
                    rolledBack ? "no record, no vault file" : "NOT ROLLED BACK");
        std::printf("%-22s %10.1f   %s\n", "extract", cancelExtract, extractRemoved ? "no output" : "OUTPUT LEFT");
        std::printf("%-22s %10.1f   %s\n", "hash", cancelHash, noDigest ? "no digest" : "DIGEST SHOWN");
        if (!rolledBack || !extractRemoved || !noDigest)
            status = 1;
    }
    AfxSetUserInterface(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
