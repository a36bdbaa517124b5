#include "Accessibility.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {
// "&File:" is read as "File"; "&&" stands for a literal "&".
QString ShownName(const QString& text)
{
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        name += text[i];
    }
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}
}  // namespace

void NameControls(QWidget* root)
{
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    for (QWidget* control : root->findChildren<QWidget*>()) {
        if (!control->accessibleName().isEmpty())
            continue;
        QString name;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            name = ShownName(button->text());
            if (name.isEmpty() || name == QLatin1String("..."))
                name = button->toolTip();
        }
        for (const QLabel* label : labels)
            if (name.isEmpty() && label->buddy() == control)
                name = ShownName(label->text());
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit != nullptr && name.isEmpty())
            name = edit->placeholderText();
        if (!name.isEmpty())
            control->setAccessibleName(name);
    }
}
