/*
 * Shows the program's Qt help collection in a window of its own, from a per-user copy of the
 * shipped collection. HelpCollection::userCopy makes or reuses that copy, keyed by the program
 * folder and stamped with the shipped files' path, size and time, and the window opens a
 * QHelpEngine on it. HelpBrowser stands between the engine and the page view: every link and
 * resource must resolve to a page under the collection's /doc/ folder or to a picture in the
 * program's images folder. The window joins the engine's contents, index and search widgets to the
 * browser, adds history and a find bar, and searchPages runs a search and waits for it.
 */
#include "HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The host every accepted qthelp URL must name; inCollection and imageFile refuse any other
// namespace.
const QString helpNamespace = QStringLiteral("com.orrimoor.corvane");
// Path prefix every page URL must start with, so index.htm is looked up at /doc/index.htm.
const QString pagesFolder = QStringLiteral("/doc/");
// Path prefix of pictures; imageFile maps what follows it to a file in the images folder, not in
// the collection.
const QString imagesFolder = QStringLiteral("/images/");

// Gives the canonical path with a trailing slash, or an empty string when the folder does not
// exist. The slash makes imageFile's prefix test exact: /a/images/ is not a prefix of
// /a/images2/x.png.
QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

// What the copy was made from: a changed collection (a new build or
// installation) is copied again, and its search index built anew.
QByteArray stampOf(const QString& helpFolder)
{
    QByteArray stamp;
    // One line per shipped file: canonical path, size in bytes and modification time in
    // milliseconds, so a change to either file changes the stamp. The text always holds two
    // newlines, so it never equals the empty array readAll gives for a missing stamp file.
    for (const QString& name : {HelpCollection::fileName(), QStringLiteral("Corvane.qch")}) {
        const QFileInfo file(QDir(helpFolder).filePath(name));
        stamp += file.canonicalFilePath().toUtf8() + ' ' + QByteArray::number(file.size()) + ' ' +
                 QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + '\n';
    }
    return stamp;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QString HelpCollection::fileName()
{
    return QStringLiteral("Corvane.qhc");
}

// Returns the path of a current copy, or an empty string with a message in *error; error must not
// be null, since every failure writes through it. An existing copy is reused only while its stamp
// file matches stampOf. Otherwise a new copy is built in a sibling temporary folder and renamed
// over the old one.
QString HelpCollection::userCopy(const QString& helpFolder, QString* error)
{
    const QString shipped = QDir(helpFolder).filePath(fileName());
    if (!QFileInfo(shipped).isFile()) {
        *error = QObject::tr("The help collection %1 is missing.").arg(shipped);
        return {};
    }
    // One copy for each program folder, so that two installations do not share one.
    const QByteArray key = QCryptographicHash::hash(
        QFileInfo(helpFolder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha1);
    // The folder is named by the first 16 hex digits (64 bits) of the SHA-1 of the program
    // folder's canonical path, so the same folder reached through another path gets the same copy.
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                      QStringLiteral("/corvane/help/") + QString::fromLatin1(key.toHex().left(16)));
    QString copy = folder.filePath(fileName());
    const QString stampFile = folder.filePath(QStringLiteral("source"));
    const QByteArray stamp = stampOf(helpFolder);
    // A stale or missing stamp sends an existing copy through a rebuild.
    if (QFileInfo(copy).isFile() && readAll(stampFile) == stamp)
        return copy;

    // Made under a name of its own beside the place (so the registered paths,
    // relative to the collection, hold after the rename) and then renamed in,
    // so a viewer started meanwhile never opens half a copy.
    if (!QDir().mkpath(QFileInfo(folder.path()).absolutePath())) {
        *error = QObject::tr("The folder %1 cannot be made.").arg(folder.path());
        return {};
    }
    // The XXXXXX becomes random characters, and the template keeps the folder in the parent just
    // made, so the later rename stays within one directory. On every early return QTemporaryDir
    // deletes it.
    QTemporaryDir fresh(folder.path() + QStringLiteral("-XXXXXX"));
    if (!fresh.isValid()) {
        *error = QObject::tr("The folder %1 cannot be made.").arg(folder.path());
        return {};
    }
    // The copy registers the help files the shipped collection names, where
    // they are in the program folder. One engine at a time: two open at once
    // share Qt's database connection.
    QStringList files;
    {
        // Read-only, so listing its documentation writes nothing into the shipped file.
        QHelpEngineCore source(shipped);
        source.setReadOnly(true);
        if (!source.setupData()) {
            *error = source.error();
            return {};
        }
        // Collects the file of each documentation namespace the shipped collection has registered.
        for (const QString& name : source.registeredDocumentations())
            files.append(source.documentationFileName(name));
    }
    {
        // Built inside the temporary folder, so a failure part way through leaves the final place
        // untouched.
        QHelpEngineCore user(fresh.filePath(fileName()));
        user.setReadOnly(false); // Qt's default: an engine that writes nothing
        if (!user.setupData()) {
            *error = user.error();
            return {};
        }
        for (const QString& file : std::as_const(files)) {
            // The first file that fails to register stops the copy, and the half-built folder goes
            // away with fresh.
            if (!user.registerDocumentation(file)) {
                *error = user.error();
                return {};
            }
        }
    }
    QSaveFile out(fresh.filePath(QStringLiteral("source")));
    if (out.open(QIODevice::WriteOnly))
        out.write(stamp);
    out.commit();                     // without the stamp the copy is only made again next time
    QDir(folder).removeRecursively(); // the old copy and its search index
    // Fails, among other causes, when the target folder exists again, as when another viewer
    // renamed its own copy in between.
    if (QDir().rename(fresh.path(), folder.path())) {
        // The folder now lives at the final path; turning auto-removal off keeps QTemporaryDir
        // from deleting it on return.
        fresh.setAutoRemove(false);
        // copy was built from folder, not fresh, so it already names the renamed file.
        return copy;
    }
    // Another viewer put its copy in place first.
    if (QFileInfo(copy).isFile() && readAll(stampFile) == stamp)
        return copy;
    *error = QObject::tr("The folder %1 cannot be made.").arg(folder.path());
    return {};
}

// m_imageFolder is empty when the images folder does not exist, and then imageFile refuses every
// picture.
HelpBrowser::HelpBrowser(QHelpEngine* engine, const QString& imageFolder, QWidget* parent)
    : QTextBrowser(parent), m_engine(engine), m_namespace(helpNamespace),
      m_imageFolder(canonicalFolder(imageFolder))
{
    setObjectName(QStringLiteral("browser"));
    // Links are followed here, and only to pages of the collection.
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

// Strips fragment and query, so page.htm#part checks the same file as page.htm. A path for which
// the engine returns no data counts as outside, which also rejects names under /doc/ that no
// registered file holds.
bool HelpBrowser::inCollection(const QUrl& url) const
{
    const QUrl file = url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
    return file.scheme() == QLatin1String("qthelp") && file.host() == m_namespace &&
           file.path().startsWith(pagesFolder) && !m_engine->fileData(file).isEmpty();
}

// Only files ending in .htm or .html, in any case, are pages; other files of the collection load
// only as resources.
bool HelpBrowser::isHelpPage(const QUrl& url) const
{
    if (!inCollection(url))
        return false;
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

// Turns a bare file name into its page URL, or an invalid QUrl when the name carries a path,
// fragment or query or is not a page of the collection. For example, index.htm gives a qthelp URL
// with path /doc/index.htm, while ../x.htm gives an invalid URL.
QUrl HelpBrowser::pageUrl(const QString& page) const
{
    // A name alone: no folder, no way up, nothing but a page of the collection.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || page.contains(QLatin1Char('\\')) ||
        page.contains(QLatin1Char('#')) || page.contains(QLatin1Char('?')))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("qthelp"));
    url.setHost(m_namespace);
    url.setPath(pagesFolder + page);
    return isHelpPage(url) ? url : QUrl();
}

// Maps a qthelp URL under /images/ into the images folder, for example /images/a.png to
// m_imageFolder followed by a.png.
QString HelpBrowser::imageFile(const QUrl& url) const
{
    // The pages name their pictures as ../images/..., the program's own folder.
    if (m_imageFolder.isEmpty() || url.scheme() != QLatin1String("qthelp") ||
        url.host() != m_namespace || !url.path().startsWith(imagesFolder))
        return {};
    // canonicalFilePath resolves links and dot segments and is empty for a missing file. The
    // prefix test then keeps the result inside the images folder, so a name that climbs out or
    // links outside is refused.
    const QString canonical =
        QFileInfo(m_imageFolder + url.path().mid(imagesFolder.size())).canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(m_imageFolder) &&
                   QFileInfo(canonical).isFile()
               ? canonical
               : QString();
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    // A link is resolved against the page it sits on; anything that does not
    // land on a page of the collection is ignored, the page shown stays.
    const QUrl target = source().isValid() ? source().resolved(name) : name;
    if (!isHelpPage(target))
        return;
    // Only a checked target reaches the base class, so history holds nothing but pages of the
    // collection.
    QTextBrowser::doSetSource(target, type);
}

// Resolves against the current page, as doSetSource does, because pages name their resources
// relatively. HTML is served only for help pages. Any other resource comes from the collection
// when it is there, else from the images folder, and anything else gets a null QVariant.
QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl target = source().isValid() ? source().resolved(name) : name;
    if (type == QTextDocument::HtmlResource)
        return isHelpPage(target) ? QVariant(m_engine->fileData(target)) : QVariant();
    if (inCollection(target))
        return m_engine->fileData(target);
    const QString picture = imageFile(target);
    return picture.isEmpty() ? QVariant() : QVariant(readAll(picture));
}

// Examples: an empty title gives Corvane Help, Corvane Help Contents stays as it is, and Printing
// gives Corvane Help - Printing. The comparison uses the translated name.
QString HelpWindow::titleFor(const QString& pageTitle)
{
    // A page that already names the help (the contents page) gives the title alone.
    const QString name = tr("Corvane Help");
    const QString page = pageTitle.simplified();
    if (page.isEmpty() || page.contains(name, Qt::CaseInsensitive))
        return page.isEmpty() ? name : page;
    return tr("Corvane Help - %1").arg(page);
}

HelpWindow::~HelpWindow() = default;

// The window is built in full even when the help cannot be read, so the caller always gets a
// window, which then shows the error.
HelpWindow::HelpWindow(const QString& helpFolder, const QString& page, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    QString error;
    const QString collection = HelpCollection::userCopy(helpFolder, &error);
    // The engine is made even for an empty collection path; ready then stays false.
    m_engine = std::make_unique<QHelpEngine>(collection);
    m_engine->setReadOnly(false); // a read-only engine builds no search index
    // Made before the set-up, whose end starts the indexing.
    QHelpSearchEngine* search = m_engine->searchEngine();
    connect(search, &QHelpSearchEngine::indexingFinished, this, [this] { m_indexed = true; });
    // && short-circuits, so setupData runs only when userCopy gave a path.
    const bool ready = !collection.isEmpty() && m_engine->setupData();
    // The message kept is userCopy's when there is no copy, else the engine's; m_error is empty
    // only when ready, and searchPages checks it first.
    if (!collection.isEmpty() && !ready)
        error = m_engine->error();
    m_error = ready ? QString() : error;

    // The browser canonicalises this path; if the folder is missing, pictures are not loaded.
    m_browser =
        new HelpBrowser(m_engine.get(), QDir(helpFolder).filePath(QStringLiteral("../images")));
    // Invalid when index.htm is not in the collection, and then the Contents action sets a source
    // that doSetSource ignores.
    m_contents = m_browser->pageUrl(QStringLiteral("index.htm"));

    // Tab order matters: the currentChanged handler below takes 1 as the index tab and 2 as the
    // search tab.
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("navigation"));
    QHelpContentWidget* contentsView = m_engine->contentWidget();
    contentsView->setObjectName(QStringLiteral("contents"));
    m_tabs->addTab(contentsView, tr("&Contents"));

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* lookFor = new QLineEdit;
    lookFor->setObjectName(QStringLiteral("lookFor"));
    lookFor->setPlaceholderText(tr("Look for a word of the index"));
    QHelpIndexWidget* indexView = m_engine->indexWidget();
    indexView->setObjectName(QStringLiteral("index"));
    indexLayout->addWidget(lookFor);
    indexLayout->addWidget(indexView);
    m_tabs->addTab(indexPage, tr("&Index"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    search->queryWidget()->setObjectName(QStringLiteral("query"));
    search->resultWidget()->setObjectName(QStringLiteral("results"));
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget(), 1);
    m_tabs->addTab(searchPage, tr("&Search"));

    m_findBar = new QWidget;
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(4, 2, 4, 2);
    m_findBox = new QLineEdit;
    m_findBox->setObjectName(QStringLiteral("findBox"));
    auto* previous = new QToolButton;
    previous->setText(tr("Previous"));
    auto* next = new QToolButton;
    next->setText(tr("Next"));
    m_findState = new QLabel;
    m_findState->setObjectName(QStringLiteral("findState"));
    findLayout->addWidget(new QLabel(tr("Find:")));
    findLayout->addWidget(m_findBox, 1);
    findLayout->addWidget(previous);
    findLayout->addWidget(next);
    findLayout->addWidget(m_findState);
    // Stays hidden until showFind; closeOrHideFind hides it again.
    m_findBar->hide();

    auto* pagePane = new QWidget;
    auto* pageLayout = new QVBoxLayout(pagePane);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(m_browser, 1);
    pageLayout->addWidget(m_findBar);

    auto* splitter = new QSplitter;
    splitter->addWidget(m_tabs);
    splitter->addWidget(pagePane);
    splitter->setStretchFactor(1, 1);
    // Initial widths in pixels; the stretch factor gives any extra width to the page pane.
    splitter->setSizes({280, 720});
    setCentralWidget(splitter);

    // Expands the whole tree each time the engine finishes building its contents model.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contentsView,
            &QTreeView::expandAll);
    // A tab chosen is a tab to type in: its box takes the focus.
    connect(m_tabs, &QTabWidget::currentChanged, this, [lookFor, search](int tab) {
        if (tab == 1)
            lookFor->setFocus();
        else if (tab == 2)
            search->queryWidget()->setFocus();
    });
    // Contents, index and search results all navigate through setSource, so they pass the same
    // doSetSource filter as links on a page.
    const auto open = [this](const QUrl& url) { m_browser->setSource(url); };
    connect(contentsView, &QHelpContentWidget::linkActivated, this, open);
    connect(indexView, &QHelpIndexWidget::documentActivated, this,
            [open](const QHelpLink& link, const QString&) { open(link.url); });
    // When a keyword has several pages, the first one opens without asking.
    connect(indexView, &QHelpIndexWidget::documentsActivated, this,
            [open](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty())
                    open(links.first().url);
            });
    // Narrows the index list as the user types; Return then opens the item the filter left
    // current.
    connect(lookFor, &QLineEdit::textChanged, indexView,
            [indexView](const QString& text) { indexView->filterIndices(text); });
    connect(lookFor, &QLineEdit::returnPressed, indexView, &QHelpIndexWidget::activateCurrentItem);
    // The query widget only signals; the search itself runs here on its input.
    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
            [search] { search->search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, open);

    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setObjectName(QStringLiteral("navigationBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"));
    back->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    QAction* forward =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"));
    forward->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)});
    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Home"));
    QAction* contents =
        bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), tr("Contents"));
    QAction* findAction = bar->addAction(tr("Find"));
    findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Added to the window, not the toolbar, so its shortcuts work from any child widget without a
    // visible button.
    QAction* closing = new QAction(tr("Close"), this);
    closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    addAction(closing);
    // Stays off until the browser reports history through backwardAvailable and forwardAvailable
    // below.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, m_browser, &QTextBrowser::home);
    connect(contents, &QAction::triggered, this, [this] { m_browser->setSource(m_contents); });
    connect(findAction, &QAction::triggered, this, &HelpWindow::showFind);
    connect(closing, &QAction::triggered, this, &HelpWindow::closeOrHideFind);
    connect(m_findBox, &QLineEdit::returnPressed, this, [this] { find(false); });
    connect(m_findBox, &QLineEdit::textChanged, this, [this] {
        // Typing on widens the match in place rather than moving past it.
        QTextCursor cursor = m_browser->textCursor();
        // Collapsing the selection to its start makes the next find begin at the current match:
        // after a is matched, typing b matches ab at the same place.
        cursor.setPosition(cursor.selectionStart());
        m_browser->setTextCursor(cursor);
        find(false);
    });
    connect(next, &QToolButton::clicked, this, [this] { find(false); });
    connect(previous, &QToolButton::clicked, this, [this] { find(true); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Runs for each page shown: the title follows the page's own title, and the contents tree
    // marks the page when it has an entry.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this, contentsView](const QUrl& url) {
        setWindowTitle(titleFor(m_browser->documentTitle()));
        const QModelIndex entry = contentsView->indexOf(url);
        if (entry.isValid())
            contentsView->setCurrentIndex(entry);
    });

    resize(1000, 680);
    setWindowTitle(titleFor(QString()));
    // Without a usable collection the window shows only the escaped error, and history stays
    // empty.
    if (!ready) {
        m_browser->setHtml(tr("<h2>Help not available</h2><p>%1</p>").arg(error.toHtmlEscaped()));
        return;
    }
    // No page name opens the contents; a name that pageUrl rejects or cannot find gives the
    // not-found message.
    const QUrl start = page.isEmpty() ? m_contents : m_browser->pageUrl(page);
    if (start.isValid()) {
        m_browser->setSource(start);
    } else {
        m_browser->setHtml(tr("<h2>Help page not found</h2><p>The page %1 is not in the "
                              "program's Help folder.</p>")
                               .arg(page.toHtmlEscaped()));
    }
}

// Runs a full-text search and waits for it, returning each result page's file name, such as
// index.htm. A nested event loop first waits for indexing if m_indexed is not yet set, then for
// the search, and other events, input included, are handled meanwhile. With an unusable collection
// it returns nothing and puts m_error in *error.
QStringList HelpWindow::searchPages(const QString& words, QString* error)
{
    if (!m_error.isEmpty()) {
        *error = m_error;
        return {};
    }
    QHelpSearchEngine* search = m_engine->searchEngine();
    QEventLoop loop;
    if (!m_indexed) {
        // m_indexed is set by the handler connected in the constructor; this connection only ends
        // the wait, and it goes away with the loop.
        connect(search, &QHelpSearchEngine::indexingFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    connect(search, &QHelpSearchEngine::searchingFinished, &loop, &QEventLoop::quit);
    search->search(words);
    loop.exec();
    QStringList pages;
    // Takes every result from 0 to the count and keeps only each URL's file name, dropping the
    // /doc/ folder.
    for (const QHelpSearchResult& result : search->searchResults(0, search->searchResultCount()))
        pages.append(result.url().fileName());
    return pages;
}

void HelpWindow::closeOrHideFind()
{
    // Escape in the find bar puts it away; anywhere else it closes the help.
    if (m_findBar->isVisible() && m_findBar->isAncestorOf(QApplication::focusWidget())) {
        m_findBar->hide();
        // Focus returns to the page, so the next Escape closes the window.
        m_browser->setFocus();
        return;
    }
    close();
}

// Selecting the old term lets a newly typed one replace it.
void HelpWindow::showFind()
{
    m_findBar->show();
    m_findBox->setFocus();
    m_findBox->selectAll();
}

// Searches forward or backward from the cursor. On a miss it moves to the start (or, backward, to
// the end) and tries once more, so a term anywhere on the page is found. An empty term only clears
// the state label.
void HelpWindow::find(bool backward)
{
    const QString text = m_findBox->text();
    m_findState->clear();
    if (text.isEmpty())
        return;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_browser->find(text, flags))
        return;
    // Round the page once before saying the text is not there.
    QTextCursor cursor = m_browser->textCursor();
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_browser->setTextCursor(cursor);
    // A second miss means the text is nowhere on the page; the cursor is left at the start or end.
    if (!m_browser->find(text, flags))
        showNotFound(text);
}

void HelpWindow::showNotFound(const QString& text)
{
    m_findState->setText(tr("\"%1\" is not on this page").arg(text));
}
