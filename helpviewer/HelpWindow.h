#pragma once

#include <QDir>
#include <QMainWindow>
#include <QTextBrowser>
#include <QUrl>

// A browser that stays inside the program's Help folder: pages outside it,
// links of any other scheme and pictures from elsewhere are refused, and
// nothing is handed to the desktop.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HelpBrowser(const QString& helpFolder, QWidget* parent = nullptr);

    // True when the address is a help page (.htm or .html) that exists inside
    // the Help folder, after links and "..", once every symbolic link is resolved.
    bool isHelpPage(const QUrl& url) const;
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    bool isInside(const QUrl& url, const QString& folder) const;

    QString m_helpFolder;  // canonical
    QString m_imageFolder; // canonical images/ beside Help/
};

// A help window over the HTML pages of the Help folder, with back, forward,
// home (the page it was opened at) and contents (index.htm).
class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    HelpWindow(const QString& helpFolder, const QString& page, QWidget* parent = nullptr);

    HelpBrowser* browser() const { return m_browser; }
    QUrl contents() const { return m_contents; }

    // The window's title for a page's own title: "Corvane Help - <page>", or
    // the page's title alone when it already names the help.
    static QString titleFor(const QString& pageTitle);

private:
    HelpBrowser* m_browser = nullptr;
    QUrl m_contents;
};
