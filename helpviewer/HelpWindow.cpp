#include "HelpWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QStyle>
#include <QToolBar>

namespace {
QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}
} // namespace

HelpBrowser::HelpBrowser(const QString& helpFolder, QWidget* parent)
    : QTextBrowser(parent), m_helpFolder(canonicalFolder(helpFolder)),
      m_imageFolder(canonicalFolder(QDir(helpFolder).filePath(QStringLiteral("../images"))))
{
    setObjectName(QStringLiteral("browser"));
    // Links are followed here, and only to pages of the Help folder.
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

bool HelpBrowser::isInside(const QUrl& url, const QString& folder) const
{
    if (folder.isEmpty() || !url.isLocalFile())
        return false;
    const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(folder) && QFileInfo(canonical).isFile();
}

bool HelpBrowser::isHelpPage(const QUrl& url) const
{
    if (!isInside(url, m_helpFolder))
        return false;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    // A link is resolved against the page it sits on; anything that does not
    // land on a help page is ignored, the page shown stays.
    const QUrl target = source().isValid() ? source().resolved(name) : name;
    if (!isHelpPage(target))
        return;
    QTextBrowser::doSetSource(target, type);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl target = source().isValid() ? source().resolved(name) : name;
    const bool allowed = type == QTextDocument::HtmlResource
                             ? isHelpPage(target)
                             : isInside(target, m_helpFolder) || isInside(target, m_imageFolder);
    return allowed ? QTextBrowser::loadResource(type, target) : QVariant();
}

QString HelpWindow::titleFor(const QString& pageTitle)
{
    // A page that already names the help (the contents page) gives the title alone.
    const QString name = tr("Corvane Help");
    const QString page = pageTitle.simplified();
    if (page.isEmpty() || page.contains(name, Qt::CaseInsensitive))
        return page.isEmpty() ? name : page;
    return tr("Corvane Help - %1").arg(page);
}

HelpWindow::HelpWindow(const QString& helpFolder, const QString& page, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    m_contents =
        QUrl::fromLocalFile(QDir(helpFolder).absoluteFilePath(QStringLiteral("index.htm")));

    m_browser = new HelpBrowser(helpFolder, this);
    setCentralWidget(m_browser);

    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setObjectName(QStringLiteral("navigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"));
    back->setShortcut(QKeySequence::Back);
    QAction* forward =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"));
    forward->setShortcut(QKeySequence::Forward);
    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Home"));
    QAction* contents =
        bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), tr("Contents"));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, m_browser, &QTextBrowser::home);
    connect(contents, &QAction::triggered, this, [this] { m_browser->setSource(m_contents); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(titleFor(m_browser->documentTitle())); });

    const QUrl start = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    if (m_browser->isHelpPage(start)) {
        m_browser->setSource(start);
    } else {
        setWindowTitle(titleFor(QString()));
        m_browser->setHtml(tr("<h2>Help page not found</h2><p>The page %1 is not in the "
                              "program's Help folder.</p>")
                               .arg(page.toHtmlEscaped()));
    }
    resize(760, 620);
}
