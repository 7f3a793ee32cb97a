/*
 * Builds labels that never read their text as markup, and shows stored values in text boxes uncut.
 */
#include "FormHelpers.h"

#include <QLabel>
#include <QLineEdit>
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
    // A limit of 10 with a 14-character value gives a limit of 14.
    box->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    box->setText(text);
}
