#pragma once

#include <QMainWindow>
#include <QUrl>

class QTextBrowser;

// A help window over the HTML pages of one folder, with back, forward, home
// (the page it was opened at) and contents (index.htm).
class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit HelpWindow(const QString& page, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    QUrl contents() const { return m_contents; }

private:
    QTextBrowser* m_browser = nullptr;
    QUrl m_contents;
};
