#include "PaletteColors.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {
void ApplyErrorColor(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ErrorTextColor(palette));
    label->setPalette(palette);
}

// Re-derives the colour when the application's palette changes under the label.
class ErrorColorFollower : public QObject {
public:
    explicit ErrorColorFollower(QLabel* label) : QObject(label) { setObjectName(QLatin1String(kName)); }
    static constexpr const char* kName = "ErrorColorFollower";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A new theme reaches the label as a change of its palette; its red is derived anew,
        // and setting it causes one more change, which finds the colour already right.
        if (auto* label = qobject_cast<QLabel*>(watched);
            label != nullptr && event->type() == QEvent::PaletteChange &&
            label->palette().color(QPalette::WindowText) != ErrorTextColor(label->palette()))
            ApplyErrorColor(label);
        return false;
    }
};
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor ErrorTextColor(const QPalette& palette)
{
    // A saturated dark red or a soft light red, whichever stands out more from the background.
    const QColor background = palette.color(QPalette::Window);
    const QColor dark = QColor::fromHsl(350, 255, 80);
    const QColor light = QColor::fromHsl(0, 255, 190);
    return ContrastRatio(dark, background) >= ContrastRatio(light, background) ? dark : light;
}

void ShowAsError(QLabel* label, bool error)
{
    QObject* follower =
        label->findChild<QObject*>(QLatin1String(ErrorColorFollower::kName), Qt::FindDirectChildrenOnly);
    if (!error) {
        delete follower;  // first, or it would bring the red back
        label->setPalette(QPalette());
        return;
    }
    ApplyErrorColor(label);
    if (follower == nullptr)
        label->installEventFilter(new ErrorColorFollower(label));
}
