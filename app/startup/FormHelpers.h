#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The one label factory of the windows: stored and typed texts are never
// markup, whatever they look like.
QLabel* plainLabel(const QString& text, QWidget* parent);

// Shows a stored value in a text box. The typing limit is lifted for a longer
// value, so that nothing of it is cut, until the next showStoredText; the box
// counts as not edited.
void showStoredText(QLineEdit* box, const QString& text, int limit);
