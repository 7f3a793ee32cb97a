/*
 * Small helpers the windows share for plain-text labels, stored texts in boxes, Escape as exit and
 * a minimum window size.
 */
#include "FormHelpers.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QShortcut>
#include <algorithm>

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void showStoredText(QLineEdit* box, const QString& text, int limit)
{
    // The limit is set before the text, or setText would cut it: with limit 50 and an 80-character
    // text the box allows 80.
    box->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    box->setText(text);
}

void exitOnEscape(QWidget* window, std::function<void()> exitWindow)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setObjectName(QStringLiteral("scEscape"));
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // window is the connection's context, so the call stops when the window is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(exitWindow));
}

void keepDesignedSize(QWidget* window, const QSize& designed)
{
    QSize size = designed;
    if (QLayout* layout = window->layout()) {
        // Activating the layout first makes its minimum size reflect the current contents and
        // fonts.
        layout->activate();
        size = size.expandedTo(layout->totalMinimumSize());
    }
    window->setMinimumSize(size);
}
