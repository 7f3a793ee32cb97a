/*
 * Builds a small help collection with the Qt help generator into a temporary program folder once
 * per suite. The tests then open HelpWindow on it and check which pages, links and pictures it
 * will show, its title, its keys and its find bar. They also check how HelpCollection::userCopy
 * renews the per-user copy. Each test gets a fresh cache folder through CacheFolder, so copies and
 * search indexes never carry over between tests. BuiltHelpTest repeats some checks against the
 * collection the build installs, including a search run through the separate viewer program.
 */
#include "DesktopSpy.h"
#include "HelpWindow.h"
#include "RegistryNames.h"
#include "Services.h"

#include <QDir>
#include <QFile>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every page of the collection is addressed under this qthelp prefix; its namespace and virtual
// folder match the ones written into t.qhp below.
const QString ns = QStringLiteral("qthelp://com.orrimoor.corvane/doc/");

// Creates any missing parent folders first. ASSERT_TRUE in a void helper only returns from this
// function, so a failed open leaves the test running without the file.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// With an empty title the head holds no title element, which Plain.htm uses to give a page without
// a title.
QByteArray page(const QByteArray& title, const QByteArray& body)
{
    return "<html><head>" + (title.isEmpty() ? QByteArray() : "<title>" + title + "</title>") +
           "</head><body>" + body + "</body></html>";
}

// Each of these is the only link of a page of its own: none leads to a page
// of the collection.
const QList<QByteArray> outwardLinks = {"http://example.com/",
                                        "https://example.com/",
                                        "mailto:a@example.com",
                                        "../secret.htm",
                                        "Unlisted.htm",
                                        "file:///etc/hostname",
                                        "qthelp://org.example.other/doc/index.htm"};

// The per-user cache lives in a folder of the test, so the copy of the
// collection and its search index are made anew.
class CacheFolder
{
public:
    // The constructor saves the previous value of XDG_CACHE_HOME before pointing it at the
    // temporary folder, and the destructor puts it back.
    CacheFolder() : m_previous(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", m_dir.path().toLocal8Bit());
    }
    ~CacheFolder() { qputenv("XDG_CACHE_HOME", m_previous); }
    QString path() const { return m_dir.path(); }

private:
    // Declared before m_previous, so the folder exists when the constructor body reads its path.
    // The destructor body restores the variable, and only then is the folder removed.
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// A program folder whose Help/ holds a collection compiled from a few pages,
// a page in Help/ the collection does not list, a page beside Help/ and a
// picture in images/.
class HelpViewerTest : public ::testing::Test
{
protected:
    // Runs once for the suite, so every test reads the same compiled collection; each test's
    // CacheFolder still makes its own copy of it.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        const QString help = s_dir->filePath(QStringLiteral("Help"));
        QByteArray files;
        // Each page written through add is also listed in files, so only these pages enter the
        // compiled collection. Unlisted.htm, secret.htm and the picture are written with write
        // alone and stay out.
        const auto add = [&](const QByteArray& name, const QByteArray& text) {
            write(help + QLatin1Char('/') + QString::fromLatin1(name), text);
            files += "<file>" + name + "</file>";
        };
        add("index.htm", page("Contents", "<a href=\"Other.htm\">other</a>"));
        add("Other.htm", page("Other", "<p>Inside the zebra page</p>"));
        add("Third.htm", page("Third", "<p>third</p>"));
        add("Start.htm", page("Corvane Help", "<p>x</p>"));
        // A title that differs in letter case and spacing, to check that a title beginning with
        // the help's name is still shown alone, with its spaces simplified.
        add("Start2.htm", page(" corvane help  contents", "<p>x</p>"));
        add("Plain.htm", page("", "<p>x</p>"));
        add("Calls.htm", page("Taking a call", "<p>x</p>"));
        add("pic.htm", page("Pictures", "<img src=\"../images/pic.png\">"));
        // One page per outward link, named by its position (Link0.htm, Link1.htm and so on), so a
        // failing link can be traced to its index.
        for (qsizetype i = 0; i < outwardLinks.size(); ++i)
            add("Link" + QByteArray::number(i) + ".htm",
                page("Link", "<p><a href=\"" + outwardLinks.at(i) + "\">the link</a></p>"));
        write(help + QStringLiteral("/Unlisted.htm"), page("Unlisted", "outside"));
        write(s_dir->filePath(QStringLiteral("secret.htm")), page("Secret", "outside"));
        // The picture sits in images/ beside Help/, which is where the relative src
        // ../images/pic.png of pic.htm points.
        write(s_dir->filePath(QStringLiteral("images/pic.png")), "picture");
        // The project file gives the namespace and virtual folder that make up the ns prefix, one
        // contents entry, one index keyword and the list of files.
        write(help + QStringLiteral("/t.qhp"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QtHelpProject version=\"1.0\">"
              "<namespace>com.orrimoor.corvane</namespace><virtualFolder>doc</virtualFolder>"
              "<filterSection><toc><section title=\"Contents\" ref=\"index.htm\"/></toc>"
              "<keywords><keyword name=\"zebra\" ref=\"Other.htm\"/></keywords><files>" +
                  files + "</files></filterSection></QtHelpProject>");
        // The collection project registers Corvane.qch, so the .qhc built from it refers to the
        // compiled pages.
        write(help + QStringLiteral("/t.qhcp"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QHelpCollectionProject "
              "version=\"1.0\"><docFiles><register><file>Corvane.qch</file></register>"
              "</docFiles></QHelpCollectionProject>");
        // The .qch must be built before the .qhcp that registers it; a nonzero exit from either
        // run fails the suite setup.
        const QString generator = QStringLiteral(CORVANE_QHELPGENERATOR);
        ASSERT_EQ(QProcess::execute(generator, {help + QStringLiteral("/t.qhp"), "-o",
                                                help + QStringLiteral("/Corvane.qch")}),
                  0);
        ASSERT_EQ(QProcess::execute(generator, {help + QStringLiteral("/t.qhcp"), "-o",
                                                help + QStringLiteral("/Corvane.qhc")}),
                  0);
    }
    // Releasing the pointer deletes the temporary program folder and everything generated in it.
    static void TearDownTestSuite() { s_dir.reset(); }

    static QString path(const char* relative) { return s_dir->filePath(QLatin1String(relative)); }
    static QString help() { return path("Help"); }
    // Builds the full qthelp address of a page from its name, in the form the browser reports
    // through source().
    static QUrl at(const char* name) { return QUrl(ns + QLatin1String(name)); }

    // Activates the only link of the page from the keyboard, as an operator would.
    static QUrl followOnlyLink(HelpWindow& window)
    {
        window.show();
        window.browser()->setFocus();
        // Tab moves the focus to the first link and selects it; the next line checks that
        // selection before Return activates the link.
        QTest::keyClick(window.browser(), Qt::Key_Tab);
        EXPECT_TRUE(window.browser()->textCursor().hasSelection());
        QTest::keyClick(window.browser(), Qt::Key_Return);
        // Returns whatever the browser shows afterwards; a refused link leaves the source on the
        // page that holds the link.
        return window.browser()->source();
    }

    // Constructed before each test and destroyed after it, so no copy of the collection made in
    // one test is seen by the next.
    CacheFolder m_cache;
    static std::unique_ptr<QTemporaryDir> s_dir;
};
std::unique_ptr<QTemporaryDir> HelpViewerTest::s_dir;

TEST_F(HelpViewerTest, OpensAPageOfTheCollection)
{
    HelpWindow window(help(), QStringLiteral("index.htm"));
    EXPECT_EQ(window.browser()->source(), at("index.htm"));
    EXPECT_EQ(followOnlyLink(window), at("Other.htm"));
    // The title joins the help's name and the page's own title, here Other.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Help - Other"));
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("zebra")));
    // Without a page: the contents.
    HelpWindow contents(help(), QString());
    // An empty page name opens index.htm, the page named by the single contents entry.
    EXPECT_EQ(contents.browser()->source(), at("index.htm"));
}

TEST_F(HelpViewerTest, RefusesAPageOutsideTheCollection)
{
    // Each row fails for a different reason. Only a bare file name listed in the collection is
    // accepted, as the rows for a path, a folder, an address, a fragment and the compiled file
    // show.
    const QStringList pages = {
        QStringLiteral("Unlisted.htm"),   // in Help/, not in the collection
        QStringLiteral("../secret.htm"),  // climbing out
        QStringLiteral("secret.htm"),     // beside Help/
        QStringLiteral("/etc/hostname"),  // anywhere else
        QStringLiteral("Missing.htm"),    // not there at all
        path("Help/Other.htm"),           // a page, but as a path of the disk
        QStringLiteral("doc/Other.htm"),  // a folder of the collection
        ns + QStringLiteral("Other.htm"), // a full address
        QStringLiteral("Other.htm#top"),  // more than a name
        QStringLiteral("Corvane.qch"),    // the compiled file itself
    };
    for (const QString& page : pages) {
        HelpWindow window(help(), page);
        // A refused page leaves the source empty and shows a not-found text instead.
        EXPECT_TRUE(window.browser()->source().isEmpty()) << page.toStdString();
        EXPECT_TRUE(
            window.browser()->toPlainText().startsWith(QStringLiteral("Help page not found")))
            << page.toStdString();
        // Unlisted.htm and secret.htm both contain the word outside, so its absence shows that
        // none of their text was loaded.
        EXPECT_FALSE(window.browser()->toPlainText().contains(QStringLiteral("outside")));
    }
}

TEST_F(HelpViewerTest, LinksLeadingOutOfTheCollectionAreIgnored)
{
    // The spy lives across the whole loop, so any address the viewer hands to the desktop is
    // recorded; opened must stay empty at the end.
    DesktopSpy desktop;
    for (qsizetype i = 0; i < outwardLinks.size(); ++i) {
        const QByteArray name = "Link" + QByteArray::number(i) + ".htm";
        HelpWindow window(help(), QString::fromLatin1(name));
        // For every kind of outward address, from web and mail links to another collection's
        // namespace, following the link leaves the browser on the page that holds it.
        EXPECT_EQ(followOnlyLink(window), at(name.constData())) << outwardLinks.at(i).constData();
        EXPECT_FALSE(window.browser()->toPlainText().contains(QStringLiteral("outside")))
            << outwardLinks.at(i).constData();
    }
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(HelpViewerTest, PicturesComeOnlyFromTheImagesFolder)
{
    HelpWindow window(help(), QStringLiteral("pic.htm"));
    HelpBrowser* browser = window.browser();
    // The relative address resolves into the images folder, and the file's bytes come back as a
    // QByteArray equal to what was written.
    EXPECT_EQ(browser->loadResource(QTextDocument::ImageResource, QUrl("../images/pic.png")),
              QVariant(QByteArray("picture")));
    // Each address leads out of images/ or off the disk tree. ../images/../secret.htm enters
    // images/ and climbs back out, so it is refused only if the resolved path is judged rather
    // than its first segment.
    for (const char* address : {"../secret.htm", "../images/../secret.htm", "../Help/Unlisted.htm",
                                "file:///etc/hostname", "http://example.com/a.png"})
        EXPECT_FALSE(
            browser->loadResource(QTextDocument::ImageResource, QUrl(QLatin1String(address)))
                .isValid())
            << address;
}

// The window names the help once: a page whose title already says "Corvane
// Help" (the contents page of the program's Help folder) is not named twice.
TEST_F(HelpViewerTest, TheTitleNamesTheHelpOnce)
{
    // Start.htm and Start2.htm already begin with the help's name, so each title stands alone.
    // Plain.htm has no title and shows the name alone. Calls.htm gets the name put in front of its
    // title with a dash.
    const QList<std::pair<const char*, QString>> cases = {
        {"Start.htm", QStringLiteral("Corvane Help")},
        {"Start2.htm", QStringLiteral("corvane help contents")},
        {"Plain.htm", QStringLiteral("Corvane Help")},
        {"Calls.htm", QStringLiteral("Corvane Help - Taking a call")},
    };
    for (const auto& [name, title] : cases) {
        HelpWindow window(help(), QLatin1String(name));
        EXPECT_EQ(window.windowTitle(), title) << name;
    }
    // Moving on from such a page gives the other page's own title.
    HelpWindow window(help(), QStringLiteral("Start.htm"));
    // The title follows the source as it changes, not just the page given to the constructor.
    window.browser()->setSource(at("Other.htm"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Help - Other"));
}

TEST_F(HelpViewerTest, EscapeAndCtrlWCloseTheViewer)
{
    // Both keys are tried with the focus on the page and then on the navigation tabs. The window
    // is shown again and made active before each key, since the previous key hid it.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        HelpWindow window(help(), QStringLiteral("index.htm"));
        for (QWidget* focus : {static_cast<QWidget*>(window.browser()),
                               static_cast<QWidget*>(window.navigation())}) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            focus->setFocus();
            QTest::keySequence(focus, key);
            EXPECT_FALSE(window.isVisible()) << key.toString().toStdString();
        }
    }
}

TEST_F(HelpViewerTest, AltLeftAndAltRightGoBackAndForward)
{
    HelpWindow window(help(), QStringLiteral("index.htm"));
    window.show();
    // Two more pages make a history of index, Other and Third, with Third current.
    window.browser()->setSource(at("Other.htm"));
    window.browser()->setSource(at("Third.htm"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // From the page and from the contents beside it alike.
    QWidget* contents = window.navigation()->currentWidget();
    window.browser()->setFocus();
    QTest::keyClick(window.browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(window.browser()->source(), at("Other.htm"));
    contents->setFocus();
    QTest::keyClick(contents, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(window.browser()->source(), at("index.htm"));
    QTest::keyClick(contents, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(window.browser()->source(), at("Other.htm"));
    window.browser()->setFocus();
    QTest::keyClick(window.browser(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(window.browser()->source(), at("Third.htm"));
}

TEST_F(HelpViewerTest, CtrlFFindsInThePage)
{
    HelpWindow window(help(), QStringLiteral("Other.htm"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.browser()->setFocus();
    QTest::keyClick(window.browser(), Qt::Key_F, Qt::ControlModifier);
    // The find box and the state label are found by object name, so the test depends on those
    // names.
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("findBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("zebra"));
    // Typing alone searches: no Return is pressed, yet the match is selected in the page.
    EXPECT_EQ(window.browser()->textCursor().selectedText(), QStringLiteral("zebra"));
    // A word that is not there is said so, and the page stays.
    box->clear();
    QTest::keyClicks(box, QStringLiteral("giraffe"));
    // The state label quotes the word that was not found.
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("findState"))
                    ->text()
                    .contains(QStringLiteral("giraffe")));
    EXPECT_EQ(window.browser()->source(), at("Other.htm"));
    // Escape in the find bar puts the bar away; the next closes the viewer.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(window.browser(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HelpViewerTest, AChangedCollectionIsCopiedAgain)
{
    // userCopy returns the path of the copy of the collection, which must lie inside this test's
    // cache folder.
    const QString first = [] {
        QString error;
        return HelpCollection::userCopy(help(), &error);
    }();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(m_cache.path()));
    // A marker file beside the copy shows whether a later call keeps the copy's folder or makes it
    // anew.
    write(QFileInfo(first).absolutePath() + QStringLiteral("/marker"), "x");
    QString error;
    EXPECT_EQ(HelpCollection::userCopy(help(), &error), first);
    EXPECT_TRUE(QFile::exists(QFileInfo(first).absolutePath() + QStringLiteral("/marker")));
    // A new build of the collection: a new copy, the old one and its index gone.
    QFile qch(path("Help/Corvane.qch"));
    ASSERT_TRUE(qch.open(QIODevice::ReadWrite));
    // Setting the compiled file's modification time a minute ahead, without touching its contents,
    // is enough for userCopy to make a new copy. The path stays the same, but the marker is gone.
    qch.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    qch.close();
    EXPECT_EQ(HelpCollection::userCopy(help(), &error), first);
    EXPECT_FALSE(QFile::exists(QFileInfo(first).absolutePath() + QStringLiteral("/marker")));
    // Nothing of the making stays beside it.
    EXPECT_EQ(QDir(QFileInfo(QFileInfo(first).absolutePath()).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(QFileInfo(first).absolutePath()).fileName()});
    // The viewer still opens a page from the renewed copy.
    HelpWindow window(help(), QStringLiteral("Other.htm"));
    EXPECT_EQ(window.browser()->source(), at("Other.htm"));
}

TEST_F(HelpViewerTest, AMissingCollectionIsSaidSo)
{
    QTemporaryDir empty;
    // A Help folder that does not exist gives an empty source and a page that says the collection
    // is missing.
    HelpWindow window(empty.filePath(QStringLiteral("Help")), QStringLiteral("index.htm"));
    EXPECT_TRUE(window.browser()->source().isEmpty());
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("is missing")));
}

// The collection the build lays into the program folder, as the viewer shows it.
class BuiltHelpTest : public ::testing::Test
{
protected:
    // CORVANE_PROGRAM_DIR is the folder the build fills, so these tests read the real help pages.
    static QString help() { return QStringLiteral(CORVANE_PROGRAM_DIR "/Help"); }
    CacheFolder m_cache;
};

TEST_F(BuiltHelpTest, ContentsListEveryPageAndTheIndexOpensOne)
{
    HelpWindow window(help(), QString());
    window.show();
    QHelpContentModel* contents = window.engine()->contentModel();
    QHelpIndexModel* index = window.engine()->indexModel();
    // Contents and index are built in the background; each wait lasts up to twenty seconds, until
    // the model is finished and has at least one row.
    QTRY_VERIFY_WITH_TIMEOUT(!contents->isCreatingContents() && contents->rowCount() > 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!index->isCreatingIndex() && index->rowCount() > 0, 20000);
    // Every page of the pages folder is in the contents.
    QSet<QString> listed;
    // Recursive walk over the whole contents tree that collects the file name of each entry's
    // address at any depth.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < contents->rowCount(parent); ++row) {
            const QModelIndex entry = contents->index(row, 0, parent);
            listed.insert(contents->contentItemAt(entry)->url().fileName());
            walk(entry);
        }
    };
    walk(QModelIndex());
    // The reference list is every .htm in the source tree's install/Help folder, so a page added
    // there without a contents entry fails the test.
    const QStringList pages =
        QDir(QStringLiteral(CORVANE_SOURCE_DIR "/install/Help")).entryList({"*.htm"});
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages)
        EXPECT_TRUE(listed.contains(page)) << page.toStdString();

    // Switches to the second navigation tab before typing into lookFor; Return then opens the page
    // that the index entry for the typed word points at.
    window.navigation()->setCurrentIndex(1);
    auto* lookFor = window.findChild<QLineEdit*>(QStringLiteral("lookFor"));
    QTest::keyClicks(lookFor, QStringLiteral("knowledge"));
    QTest::keyClick(lookFor, Qt::Key_Return);
    EXPECT_EQ(window.browser()->source(), QUrl(ns + QStringLiteral("Knowledge_Base.htm")));
}

// Through the viewer program itself: in this test process the database
// engine of the data component stands in for the one Qt's search index needs.
TEST_F(BuiltHelpTest, TheSearchFindsAWordOfAPage)
{
    // Each search runs the viewer program as a child process with this test's cache folder and the
    // offscreen platform. It returns the page names the program prints, one per line, sorted.
    const auto search = [this](const QString& words) {
        QProcess viewer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        viewer.setProcessEnvironment(environment);
        viewer.start(QStringLiteral(CORVANE_PROGRAM_DIR "/corvane-help"),
                     {QStringLiteral("--search"), words});
        // Waits up to a minute. A nonzero exit puts the viewer's error output into the failure
        // message.
        EXPECT_TRUE(viewer.waitForFinished(60000));
        EXPECT_EQ(viewer.exitCode(), 0) << viewer.readAllStandardError().constData();
        QStringList pages = QString::fromUtf8(viewer.readAllStandardOutput())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        pages.sort();
        return pages;
    };
    // "misprint" stands on the knowledge-base page alone; "solution" on several.
    EXPECT_EQ(search(QStringLiteral("misprint")), QStringList{"Knowledge_Base.htm"});
    const QStringList solution = search(QStringLiteral("solution"));
    EXPECT_TRUE(solution.contains(QStringLiteral("Closing_Tickets.htm")));
    EXPECT_TRUE(solution.contains(QStringLiteral("Knowledge_Base.htm")));
    // A word found on no page gives an empty list and still a zero exit code.
    EXPECT_EQ(search(QStringLiteral("xylophone")), QStringList());
    // The index lives in the per-user cache, not in the program folder.
    EXPECT_FALSE(QDir(help())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .contains(QStringLiteral(".Corvane")));
    EXPECT_FALSE(QDir(m_cache.path()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty());
}

// Every page a window opens is in the collection.
TEST_F(BuiltHelpTest, TheWindowsPagesAreInTheCollection)
{
    HelpWindow window(help(), QString());
    for (const char* name : {RegistryName::Window::AddTicket, RegistryName::Window::UpdateTicket,
                             RegistryName::Window::CloseTicket, RegistryName::Window::AddTech,
                             RegistryName::Window::Config, RegistryName::Action::OpenTickets,
                             RegistryName::Action::TicketSheet}) {
        // topicFor gives the page of each window or report name, and pageUrl must return a valid
        // address for it, so each of those pages must be listed in the built collection.
        const QString topic = HelpLauncher::topicFor(QLatin1String(name));
        ASSERT_FALSE(topic.isEmpty()) << name;
        EXPECT_TRUE(window.browser()->pageUrl(topic).isValid()) << name;
    }
    // These pages are checked directly by file name as well.
    for (const char* topic : {"Knowledge_Base.htm", "Updating_Tickets.htm", "Restoring_Backup.htm"})
        EXPECT_TRUE(window.browser()->pageUrl(QLatin1String(topic)).isValid()) << topic;
}

} // namespace
