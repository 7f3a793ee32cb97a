#pragma once

#include <QDir>
#include <QMainWindow>
#include <QTextBrowser>
#include <QUrl>
#include <memory>

class QHelpEngine;
class QLabel;
class QLineEdit;
class QTabWidget;

// The collection the viewer reads: the program's Help/Corvane.qhc, copied to
// a per-user cache folder, since the search index is written beside the
// collection and the program folder may not be writable.
namespace HelpCollection {
// The name of the shipped collection inside Help/.
QString fileName();
// The per-user copy for a Help folder, made (again) when it is missing or the
// program's collection changed since; empty, with the reason, when it cannot be.
QString userCopy(const QString& helpFolder, QString* error);
} // namespace HelpCollection

// A browser that shows only pages of the help collection: qthelp addresses
// of its namespace that the collection holds, and pictures of images/ beside
// Help/. Other schemes are refused and nothing is handed to the desktop.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    HelpBrowser(QHelpEngine* engine, const QString& imageFolder, QWidget* parent = nullptr);

    // The collection's address of a page given by name ("Knowledge_Base.htm"),
    // or an empty address when the collection has no such page.
    QUrl pageUrl(const QString& page) const;
    // True when the address is an .htm/.html page of the collection.
    bool isHelpPage(const QUrl& url) const;
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    bool inCollection(const QUrl& url) const;
    QString imageFile(const QUrl& url) const;

    QHelpEngine* m_engine = nullptr;
    QString m_namespace;
    QString m_imageFolder; // canonical, with a trailing slash
};

// The help window: the collection's contents, index and full-text search
// beside the page, with back, forward, home (the page it was opened at),
// contents (index.htm) and a find bar.
class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    HelpWindow(const QString& helpFolder, const QString& page, QWidget* parent = nullptr);
    ~HelpWindow() override;

    HelpBrowser* browser() const { return m_browser; }
    QHelpEngine* engine() const { return m_engine.get(); }
    QTabWidget* navigation() const { return m_tabs; }
    QUrl contents() const { return m_contents; }

    // The window's title for a page's own title: "Corvane Help - <page>", or
    // the page's title alone when it already names the help.
    static QString titleFor(const QString& pageTitle);
    // The pages whose text holds the words, as the Search tab finds them,
    // once the index is built; the reason instead when the help cannot be read.
    QStringList searchPages(const QString& words, QString* error);

private:
    void closeOrHideFind();
    void showFind();
    void find(bool backward);
    void showNotFound(const QString& text);

    // Owned here, not by a parent, so that it goes before the widgets that
    // show its models.
    std::unique_ptr<QHelpEngine> m_engine;
    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findBox = nullptr;
    QLabel* m_findState = nullptr;
    QUrl m_contents;
    QString m_error;
    bool m_indexed = false;
};
