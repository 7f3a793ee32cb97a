#include "MainWindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString kQuestion =
    QStringLiteral("A window holds input that is not saved. Exit Corvane and lose it?");

// The main window with one child window of every kind of control a working
// window holds, filled as a window fills them (nothing typed yet).
class ExitTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openMain();
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("frmTyping"));
        auto* layout = new QVBoxLayout(window);
        auto add = [&](QWidget* widget, const char* name) {
            widget->setObjectName(QString::fromLatin1(name));
            layout->addWidget(widget);
        };
        add(new QLineEdit(QStringLiteral("Printer jams")), "txtBox(0)");
        auto* shown = new QLineEdit(QStringLiteral("T-12"));
        shown->setReadOnly(true);
        add(shown, "txtShown");
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("Accounts"), QStringLiteral("Billing")});
        add(combo, "cboBox(0)");
        auto* typedCombo = new QComboBox;
        typedCombo->setEditable(true);
        typedCombo->addItems({QStringLiteral("Room 4"), QStringLiteral("Room 5")});
        add(typedCombo, "cboBox(2)");
        add(new QRadioButton(QStringLiteral("LOW")), "optBox(0)");
        auto* list = new QListView;
        list->setModel(new QStringListModel({QStringLiteral("T-1"), QStringLiteral("T-2")}, list));
        add(list, "lvTickets");
        add(new QPushButton(QStringLiteral("&Save")), "cmdSave");
        add(new QLabel(QStringLiteral("Caller")), "lblCaller");
        auto* problem = new QTextEdit;
        problem->setPlainText(QStringLiteral("Stored problem"));
        add(problem, "rtBox");
        auto* notes = new QPlainTextEdit;
        notes->setPlainText(QStringLiteral("Stored notes"));
        add(notes, "txtNotes");
        QMdiSubWindow* sub = m_main->workspace()->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        m_window = window;
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    }
    void TearDown() override
    {
        // The program's own end, without a question, whatever is typed.
        if (m_main)
            ShutDown();
        MainWindowFixture::TearDown();
    }
    template <typename T> T* control(const char* name) const
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    void pressCtrlX(QWidget* focus)
    {
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus) << focus->objectName().toStdString();
        QTest::keyClick(focus, Qt::Key_X, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool ended()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_main.isNull();
    }

    QPointer<QWidget> m_window;
};

// Ctrl+X in a box that shows text stays in that box: an editable one cuts, a
// read-only one ignores it. The program goes on, and nothing is asked.
TEST_F(ExitTest, CtrlXInABoxThatShowsTextNeverEndsTheProgram)
{
    for (const char* name : {"txtShown", "cboBox(2)", "rtBox", "txtNotes", "txtBox(0)"}) {
        auto* widget = control<QWidget>(name);
        ASSERT_NE(widget, nullptr) << name;
        pressCtrlX(widget);
        ASSERT_FALSE(ended()) << name;
        EXPECT_TRUE(m_messages.boxes().isEmpty()) << name;
    }
    EXPECT_EQ(control<QLineEdit>("txtShown")->text(), QStringLiteral("T-12"));

    // In an editable box Ctrl+X is the cut it always was.
    auto* box = control<QLineEdit>("txtBox(0)");
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(ended());
}

// From a button, an option button, a list or a drop-down list Ctrl+X is eXit:
// it ends the program when nothing is typed, and asks the one question when
// input would be lost (No keeps it all).
TEST_F(ExitTest, CtrlXOnAControlWithoutTextIsExit)
{
    for (const char* name : {"cmdSave", "optBox(0)", "lvTickets", "cboBox(0)"}) {
        SetUp();
        QTest::keyClicks(control<QLineEdit>("txtBox(0)"), " and smokes");
        m_messages.clear();
        m_messages.answer(MsgAnswer::No);
        pressCtrlX(control<QWidget>(name));
        ASSERT_EQ(m_messages.boxes().size(), 1) << name;
        EXPECT_EQ(m_messages.last().text, kQuestion) << name;
        ASSERT_FALSE(ended()) << name;
        EXPECT_EQ(control<QLineEdit>("txtBox(0)")->text(),
                  QStringLiteral("Printer jams and smokes"));
        ShutDown();
        ASSERT_TRUE(ended()) << name;

        SetUp();
        m_messages.clear();
        pressCtrlX(control<QWidget>(name));
        EXPECT_TRUE(ended()) << name << " with nothing typed";
        EXPECT_TRUE(m_messages.boxes().isEmpty()) << name;
    }
}

TEST_F(ExitTest, CtrlXOnTheWorkspaceEndsWithoutAQuestionWhenNothingIsTyped)
{
    EXPECT_FALSE(m_main->hasUnsavedInput());
    pressCtrlX(m_main->workspace());
    EXPECT_TRUE(ended());
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_FALSE(objJobs);
}

// What counts as typed input that is not saved.
TEST_F(ExitTest, UnsavedInputIsTypedTextInAnEnabledEditableBox)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool unsaved;
    };
    const QList<Case> cases = {
        {"typed in a text box", [this] { QTest::keyClicks(control<QLineEdit>("txtBox(0)"), "x"); },
         true},
        {"typed in a rich-text box", [this] { QTest::keyClicks(control<QTextEdit>("rtBox"), "x"); },
         true},
        {"typed in a plain-text box",
         [this] { QTest::keyClicks(control<QPlainTextEdit>("txtNotes"), "x"); }, true},
        {"set by the window",
         [this] { control<QLineEdit>("txtBox(0)")->setText(QStringLiteral("T-3")); }, false},
        {"typed, then the box disabled",
         [this] {
             QTest::keyClicks(control<QLineEdit>("txtBox(0)"), "x");
             control<QLineEdit>("txtBox(0)")->setEnabled(false);
         },
         false},
        {"typed, then the box made read-only",
         [this] {
             QTest::keyClicks(control<QTextEdit>("rtBox"), "x");
             control<QTextEdit>("rtBox")->setReadOnly(true);
         },
         false},
        {"typed, then saved",
         [this] {
             QTest::keyClicks(control<QLineEdit>("txtBox(0)"), "x");
             control<QLineEdit>("txtBox(0)")->setModified(false);
         },
         false},
    };
    for (const Case& c : cases) {
        // A fresh window of controls for each case.
        SetUp();
        c.act();
        EXPECT_EQ(m_main->hasUnsavedInput(), c.unsaved) << c.name;
        ShutDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "eXit", Ctrl+X on the workspace and the close box take one way out: with
// typed input one question, No (the default) stays with the input whole, Yes ends.
TEST_F(ExitTest, EveryWayOutAsksOnceWhenInputWouldBeLost)
{
    struct Way
    {
        const char* name;
        std::function<void()> take;
    };
    const QList<Way> ways = {
        {"eXit", [this] { choose("mnuFileExit"); }},
        {"Ctrl+X", [this] { pressCtrlX(m_main->workspace()); }},
        {"close box", [this] { m_main->close(); }},
    };
    for (const Way& way : ways) {
        for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
            const std::string label =
                std::string(way.name) + (answer == MsgAnswer::Yes ? " Yes" : " No");
            SetUp();
            QTest::keyClicks(control<QLineEdit>("txtBox(0)"), " and smokes");
            m_messages.clear();
            m_messages.answer(answer);
            way.take();
            ASSERT_EQ(m_messages.boxes().size(), 1) << label;
            const MsgBox& box = m_messages.last();
            EXPECT_EQ(box.text, kQuestion) << label;
            EXPECT_EQ(box.icon, MsgIcon::Question);
            EXPECT_EQ(box.buttons, MsgButtons::YesNo);
            EXPECT_EQ(box.defaultButton, MsgAnswer::No);
            if (answer == MsgAnswer::No) {
                ASSERT_FALSE(ended()) << label;
                ASSERT_FALSE(m_window.isNull()) << label;
                EXPECT_EQ(control<QLineEdit>("txtBox(0)")->text(),
                          QStringLiteral("Printer jams and smokes"));
                ShutDown();
            }
            EXPECT_TRUE(ended()) << label;
        }
    }
}

} // namespace
