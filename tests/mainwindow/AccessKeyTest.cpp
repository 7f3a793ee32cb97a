#include "MainWindowFixture.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// The main window with one child window whose buttons and label carry the
// access keys of the working windows: C, R and X, which the menu bar's
// Company, Reports and nothing also answer to, and F for a labelled box.
class AccessKeyTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openMain();
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("frmKeys"));
        auto* layout = new QGridLayout(window);
        m_box = new QLineEdit;
        m_box->setObjectName(QStringLiteral("txtBox"));
        layout->addWidget(m_box, 0, 0, 1, 4);
        auto* caption = new QLabel(QStringLiteral("&File number"));
        m_number = new QLineEdit;
        m_number->setObjectName(QStringLiteral("txtNumber"));
        caption->setBuddy(m_number);
        layout->addWidget(caption, 1, 0);
        layout->addWidget(m_number, 1, 1, 1, 3);
        int column = 0;
        for (const char* text : {"&Save", "&Clear", "&Reload", "e&Xit"}) {
            auto* button = new QPushButton(QString::fromLatin1(text));
            button->setObjectName(QString::fromLatin1(text).remove(QLatin1Char('&')));
            QObject::connect(button, &QPushButton::clicked, window,
                             [this, button] { m_pressed.append(button->objectName()); });
            layout->addWidget(button, 2, column++);
        }
        QMdiSubWindow* sub = m_main->workspace()->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        m_window = window;
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
        m_main->workspace()->setActiveSubWindow(sub);
        m_box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), m_box);
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        MainWindowFixture::TearDown();
    }
    QPushButton* button(const char* name) const
    {
        return m_window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Alt+letter in the focused box, as typed. A button is pressed after its
    // short press animation, so a press that is expected is waited for; one
    // that is not gets time to show itself all the same.
    void pressAlt(Qt::Key key, bool pressExpected = false)
    {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        (void)QTest::qWaitFor([this] { return !m_pressed.isEmpty(); }, pressExpected ? 5000 : 300);
    }
    QString openMenu() const
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu ? menu->objectName() : QString();
    }

    QPointer<QWidget> m_window;
    QLineEdit* m_box = nullptr;
    QLineEdit* m_number = nullptr;
    QStringList m_pressed;
};

// The active child window's access key wins; the menu bar keeps every letter
// that the child window has no control for.
TEST_F(AccessKeyTest, ChildWindowKeysComeBeforeTheMenuBar)
{
    struct Case
    {
        Qt::Key key;
        const char* pressed; // the button pressed, or none
        const char* menu;    // the menu opened, or none
    };
    const QList<Case> cases = {
        {Qt::Key_C, "Clear", ""},   {Qt::Key_R, "Reload", ""},   {Qt::Key_S, "Save", ""},
        {Qt::Key_X, "eXit", ""},    {Qt::Key_U, "", "mnuutils"}, {Qt::Key_W, "", "mnuWindows"},
        {Qt::Key_H, "", "mnuHelp"},
    };
    for (const Case& c : cases) {
        const QString label = QKeySequence(Qt::AltModifier | c.key).toString();
        m_pressed.clear();
        m_box->setFocus();
        pressAlt(c.key, *c.pressed != '\0');
        EXPECT_EQ(m_pressed.join(QLatin1Char(',')), QLatin1String(c.pressed))
            << label.toStdString();
        EXPECT_EQ(openMenu(), QLatin1String(c.menu)) << label.toStdString();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The letter never lands in the box.
        EXPECT_TRUE(m_box->text().isEmpty()) << label.toStdString();
    }
}

TEST_F(AccessKeyTest, ALabelsKeyMovesToItsBoxNotToTheFileMenu)
{
    pressAlt(Qt::Key_F);
    EXPECT_EQ(QApplication::focusWidget(), m_number);
    EXPECT_EQ(openMenu(), QString());
}

// A button that cannot be pressed gives its letter back to the menu bar, as
// does a child window that is not there.
TEST_F(AccessKeyTest, TheMenuBarKeepsKeysOfButtonsThatCannotBePressed)
{
    button("Clear")->setEnabled(false);
    button("Reload")->hide();
    pressAlt(Qt::Key_C);
    EXPECT_EQ(openMenu(), QStringLiteral("mnuCompany"));
    QApplication::activePopupWidget()->close();
    m_box->setFocus();
    pressAlt(Qt::Key_R);
    EXPECT_EQ(openMenu(), QStringLiteral("mnuReports"));
    QApplication::activePopupWidget()->close();
    EXPECT_TRUE(m_pressed.isEmpty());

    m_main->workspace()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(m_window.isNull());
    m_main->workspace()->setFocus();
    pressAlt(Qt::Key_C);
    EXPECT_EQ(openMenu(), QStringLiteral("mnuCompany"));
}

} // namespace
