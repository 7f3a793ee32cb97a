#include "DesktopSpy.h"
#include "HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A program folder with a Help folder of three pages, a page beside Help/
// and a link inside Help/ that leads out of it.
class HelpViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        write(path("Help/index.htm"), "<html><head><title>Contents</title></head><body>"
                                      "<a href=\"Other.htm\">other</a></body></html>");
        write(path("Help/Other.htm"),
              "<html><head><title>Other</title></head><body><p>Inside</p></body></html>");
        write(path("secret.htm"),
              "<html><head><title>Secret</title></head><body>outside</body></html>");
        QFile::link(path("secret.htm"), path("Help/Linked.htm"));
    }
    QString path(const char* relative) const { return m_dir.filePath(QLatin1String(relative)); }
    QString help() const { return path("Help"); }
    // Shows a page whose only link is the given address and activates that
    // link from the keyboard, as an operator would.
    QUrl followOnlyLink(HelpWindow& window, const QByteArray& href)
    {
        write(path("Help/Links.htm"),
              "<html><body><p><a href=\"" + href + "\">the link</a></p></body></html>");
        window.browser()->setSource(QUrl::fromLocalFile(path("Help/Links.htm")));
        window.show();
        window.browser()->setFocus();
        QTest::keyClick(window.browser(), Qt::Key_Tab);
        EXPECT_TRUE(window.browser()->textCursor().hasSelection()) << href.constData();
        QTest::keyClick(window.browser(), Qt::Key_Return);
        return window.browser()->source();
    }

    QTemporaryDir m_dir;
};

TEST_F(HelpViewerTest, OpensAPageOfTheHelpFolder)
{
    HelpWindow window(help(), path("Help/Other.htm"));
    EXPECT_EQ(window.browser()->source(), QUrl::fromLocalFile(path("Help/Other.htm")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Help - Other"));
    EXPECT_EQ(followOnlyLink(window, "Other.htm"), QUrl::fromLocalFile(path("Help/Other.htm")));
}

TEST_F(HelpViewerTest, RefusesAPageOutsideTheHelpFolder)
{
    const QStringList pages = {
        path("secret.htm"),              // beside the folder
        path("Help/../secret.htm"),      // climbing out
        path("Help/Linked.htm"),         // a link inside that leads out
        QStringLiteral("/etc/hostname"), // anywhere else
        path("Help/Missing.htm"),        // not there at all
        help(),                          // the folder itself
    };
    for (const QString& page : pages) {
        HelpWindow window(help(), page);
        EXPECT_TRUE(window.browser()->source().isEmpty()) << page.toStdString();
        EXPECT_TRUE(
            window.browser()->toPlainText().startsWith(QStringLiteral("Help page not found")))
            << page.toStdString();
        EXPECT_FALSE(window.browser()->toPlainText().contains(QStringLiteral("outside")));
    }
}

TEST_F(HelpViewerTest, LinksLeadingOutOfTheHelpFolderAreIgnored)
{
    DesktopSpy desktop;
    const QUrl links = QUrl::fromLocalFile(path("Help/Links.htm"));
    for (const char* href : {"http://example.com/", "https://example.com/", "mailto:a@example.com",
                             "../secret.htm", "Linked.htm", "file:///etc/hostname"}) {
        HelpWindow window(help(), path("Help/index.htm"));
        EXPECT_EQ(followOnlyLink(window, href), links) << href;
        EXPECT_FALSE(window.browser()->toPlainText().contains(QStringLiteral("outside"))) << href;
    }
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(HelpViewerTest, PicturesComeOnlyFromTheProgramFolders)
{
    write(path("Help/pic.htm"), "<html><body><img src=\"../secret.htm\"></body></html>");
    HelpWindow window(help(), path("Help/pic.htm"));
    EXPECT_FALSE(
        window.browser()
            ->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path("secret.htm")))
            .isValid());
    EXPECT_TRUE(window.browser()
                    ->loadResource(QTextDocument::ImageResource,
                                   QUrl::fromLocalFile(path("Help/Other.htm")))
                    .isValid());
}

// The window names the help once: a page whose title already says "Corvane
// Help" (the contents page of the program's Help folder) is not named twice.
TEST_F(HelpViewerTest, TheTitleNamesTheHelpOnce)
{
    struct Case
    {
        const char* page;
        QByteArray head;
        QString title;
    };
    const QList<Case> cases = {
        {"Help/Start.htm", "<title>Corvane Help</title>", QStringLiteral("Corvane Help")},
        {"Help/Start2.htm", "<title> corvane help  contents</title>",
         QStringLiteral("corvane help contents")},
        {"Help/Plain.htm", "", QStringLiteral("Corvane Help")},
        {"Help/Calls.htm", "<title>Taking a call</title>",
         QStringLiteral("Corvane Help - Taking a call")},
    };
    for (const Case& c : cases) {
        write(path(c.page), "<html><head>" + c.head + "</head><body><p>x</p></body></html>");
        HelpWindow window(help(), path(c.page));
        EXPECT_EQ(window.windowTitle(), c.title) << c.page;
    }
    // Moving on from such a page gives the other page's own title.
    HelpWindow window(help(), path("Help/Start.htm"));
    window.browser()->setSource(QUrl::fromLocalFile(path("Help/Other.htm")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Help - Other"));
}

} // namespace
