#pragma once

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QSize;
class QWidget;

// The one label factory of the windows: stored and typed texts are never
// markup, whatever they look like.
QLabel* plainLabel(const QString& text, QWidget* parent);

// Shows a stored value in a text box. The typing limit is lifted for a longer
// value, so that nothing of it is cut, until the next showStoredText; the box
// counts as not edited.
void showStoredText(QLineEdit* box, const QString& text, int limit);

// Escape anywhere in window (a popup list or calendar closes first) does what
// its eXit button does.
void exitOnEscape(QWidget* window, std::function<void()> exitWindow);

// A child window keeps the size it was designed with: its minimum is designed
// or what its layout needs, whichever is larger in each direction (the larger
// fonts of a scaled screen need more), so that tiling never squashes a row to
// a sliver or lays fields over each other.
void keepDesignedSize(QWidget* window, const QSize& designed);
