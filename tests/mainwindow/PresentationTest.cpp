/*
 * Tests the splash screen, the About box and the help viewer's command line against a temporary
 * installation with a fixed company and city line. The splash tests time their progress on a fake
 * clock. The About tests cover text read from the installed file, the built-in copy and the modal
 * box's OK button. The last test feeds markup as company values and checks that every text label
 * shows it as plain text.
 */
#include "HelpProcess.h"
#include "MainWindowFixture.h"
#include "frmAbout.h"
#include "frmSplash.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

class PresentationTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // These values are set after the base SetUp, which clears both, so every test here sees
        // them.
        strCompany = QStringLiteral("Acme Supply");
        strCityLine = QStringLiteral("Springfield, IL 62701");
    }
    QString labelText(QWidget* window, const char* name) const
    {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label yields <missing>, which no expected value equals, so the check fails
        // with a readable value instead of a null dereference.
        return label ? label->text() : QStringLiteral("<missing>");
    }
};

TEST_F(PresentationTest, SplashRunsItsProgressInEvenSteps)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0)), 100);
    frmSplash splash;
    auto* bar = splash.findChild<QProgressBar*>(QStringLiteral("proBar"));
    ASSERT_NE(bar, nullptr);
    QList<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values.append(v); });
    const QDateTime start = clock.now();
    splash.Load();
    // Five values from 0 to 8 in steps of 2 mean four increments after the first value.
    EXPECT_EQ(values, (QList<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 8);
    // Four pauses of up to one second each on the fake clock.
    const qint64 elapsed = start.msecsTo(clock.now());
    EXPECT_GE(elapsed, 3000);
    EXPECT_LE(elapsed, 4200);
    // The splash is still visible once Load returns.
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(labelText(&splash, "lblStatus"), QStringLiteral("Initalizing: "));
    EXPECT_EQ(labelText(&splash, "lblCompany"), strCompany);
    EXPECT_EQ(labelText(&splash, "lblCity"), strCityLine);
    EXPECT_EQ(labelText(&splash, "lblProductName"), QStringLiteral("Corvane"));
    EXPECT_EQ(labelText(&splash, "lblVersion"), QStringLiteral("Version 5.0.0"));
    EXPECT_FALSE(labelText(&splash, "lblWarning").isEmpty());
    auto* logo = splash.findChild<QLabel*>(QStringLiteral("imgLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
}

TEST_F(PresentationTest, SplashKeepsItsBuiltInLogoWithoutTheFile)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0)), 500);
    // Without cv00.gif the logo keeps a pixmap and no box appears, unlike the missing main-window
    // icon, which reports error 53.
    ASSERT_TRUE(QFile::remove(m_install.folder() + QStringLiteral("/images/cv00.gif")));
    frmSplash splash;
    splash.Load();
    EXPECT_FALSE(splash.findChild<QLabel*>(QStringLiteral("imgLogo"))->pixmap().isNull());
    EXPECT_TRUE(m_messages.boxes().isEmpty());
}

TEST_F(PresentationTest, AboutBoxShowsVersionTextAndCompany)
{
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Corvane  5.0.0"));
    EXPECT_EQ(labelText(&about, "lblHeader"), QStringLiteral("Corvane  5.0.0"));
    EXPECT_EQ(labelText(&about, "lblCompany"), strCompany);
    EXPECT_EQ(labelText(&about, "lblCity"), strCityLine);
    EXPECT_EQ(labelText(&about, "Label2"), QStringLiteral("Orrimoor"));
    auto* text = about.findChild<QTextEdit*>(QStringLiteral("rtBox"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Corvane")));
    // The box is modal, which is why the OK test below has to click it from a timer.
    EXPECT_TRUE(about.isModal());
}

TEST_F(PresentationTest, AboutTextFromTheFileOrTheBuiltInCopy)
{
    const QString path = m_install.folder() + QStringLiteral("/text/About.rtf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This is a minimal RTF document, and the box shows only its plain text, not the control
        // words.
        file.write("{\\rtf1 Our own words}");
    }
    {
        frmAbout about;
        EXPECT_EQ(about.findChild<QTextEdit*>(QStringLiteral("rtBox"))->toPlainText(),
                  QStringLiteral("Our own words"));
    }
    // With the file removed, the box falls back to its built-in text and shows no error box.
    ASSERT_TRUE(QFile::remove(path));
    frmAbout about;
    EXPECT_TRUE(about.findChild<QTextEdit*>(QStringLiteral("rtBox"))
                    ->toPlainText()
                    .contains(QStringLiteral("help-desk ticket tracker")));
    EXPECT_TRUE(m_messages.boxes().isEmpty());
}

TEST_F(PresentationTest, AboutOkClosesTheModalBox)
{
    openMain();
    bool clicked = false;
    QTimer poll;
    int tries = 0;
    // choose does not return while the modal About box runs its own loop, so this timer, firing
    // every 10 ms, finds the box and clicks OK from inside that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* about = m_main->findChild<frmAbout*>();
        if (about && about->isVisible()) {
            poll.stop();
            QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
            clicked = true;
        } else if (++tries > 200 && about) {
            about->reject(); // never hang the suite
        }
    });
    poll.start(10);
    choose("mnHelpAbout");
    EXPECT_TRUE(clicked);
    // Deferred deletes are flushed first so that a box deleted on close no longer appears among
    // the window's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_main->findChild<frmAbout*>(), nullptr); // created anew each time
}

TEST_F(PresentationTest, HelpViewerArguments)
{
    // The viewer is the corvane-help program in the installation folder.
    EXPECT_EQ(HelpProcess::program(), m_install.folder() + QStringLiteral("/corvane-help"));
    // The viewer is given a page of its collection by name, or nothing for the contents.
    EXPECT_EQ(HelpProcess::arguments(QString()), QStringList());
    EXPECT_EQ(HelpProcess::arguments(QStringLiteral("Knowledge_Base.htm")),
              QStringList{QStringLiteral("Knowledge_Base.htm")});
    // The collection is installed (its pages: HelpViewerTest).
    for (const char* file : {"Corvane.qhc", "Corvane.qch"})
        EXPECT_TRUE(
            QFile::exists(m_install.folder() + QStringLiteral("/Help/") + QLatin1String(file)))
            << file;
    // Without the viewer program nothing is shown and nothing fails.
    HelpProcess().open(QStringLiteral("Knowledge_Base.htm"));
    EXPECT_TRUE(m_messages.boxes().isEmpty());
}

// Stored company values are text, never markup: a picture tag loads nothing
// (and so cannot hang start-up on /dev/zero), a bold tag shows its brackets.
TEST_F(PresentationTest, CompanyValuesShowAsPlainText)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0)), 500);
    for (const QString& value :
         {QStringLiteral("<img src=/dev/zero>"), QStringLiteral("<b>x</b>")}) {
        strCompany = value;
        // The city line is the value plus a comma and two spaces, which is why the check below
        // expects each label to start with the value instead of equalling it.
        strCityLine = value + QStringLiteral(",  ");
        frmSplash splash;
        splash.Load();
        frmAbout about;
        for (QWidget* window : {static_cast<QWidget*>(&splash), static_cast<QWidget*>(&about)}) {
            const auto labels = window->findChildren<QLabel*>();
            for (const QLabel* label : labels) {
                // Labels that hold a picture are skipped, so the plain-text rule applies only to
                // text labels.
                if (label->pixmap().isNull()) {
                    EXPECT_EQ(label->textFormat(), Qt::PlainText)
                        << label->objectName().toStdString();
                }
            }
            for (const char* name : {"lblCompany", "lblCity"}) {
                auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
                ASSERT_NE(label, nullptr) << name;
                EXPECT_TRUE(label->text().startsWith(value)) << name;
                // Wide enough for the brackets: they are shown, not read.
                EXPECT_GE(label->sizeHint().width(),
                          label->fontMetrics().horizontalAdvance(label->text()))
                    << name;
            }
        }
        // A main window is opened each round; its caption must end with the raw value, and it is
        // closed before the next value replaces it.
        openMain();
        EXPECT_TRUE(m_main->windowTitle().endsWith(value));
        m_main->close();
    }
}

} // namespace
