// One empty file per process, named by its id; a file whose process has ended is stale.
#include "WindowCascade.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
constexpr int kStep = 32;

bool Alive(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }
}  // namespace

CWindowMarker::CWindowMarker()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return;  // no private place of the session's: every window opens where it was left
    const QString folder = runtime + QStringLiteral("/brellik/windows");
    if (!QDir().mkpath(folder))
        return;
    const qint64 self = ::getpid();
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        if (Alive(pid))
            ++m_nOthers;
        else
            QFile::remove(folder + QLatin1Char('/') + name);
    }
    m_strPath = folder + QLatin1Char('/') + QString::number(self);
    QFile mark(m_strPath);
    if (!mark.open(QIODevice::WriteOnly))
        m_strPath.clear();
}

CWindowMarker::~CWindowMarker()
{
    if (!m_strPath.isEmpty())
        QFile::remove(m_strPath);
}

void CWindowMarker::Cascade(QWidget& window) const
{
    if (m_nOthers == 0)
        return;
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const int offset = m_nOthers * kStep;
    // Kept whole on the screen: on a small one the last steps stop at its edge.
    const int x = std::max(available.left(), std::min(frame.left() + offset, available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top() + offset, available.bottom() + 1 - frame.height()));
    window.move(x, y);
}
