#pragma once

#include "FakeClock.h"
#include "ScriptedMessages.h"
#include "Services.h"
#include "TestInstallation.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

// Readable texts in failure output.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class QComboBox;
class frmAddTicket;
class QRadioButton;
class QTreeView;

// Records the help pages asked for.
class RecordingHelp : public HelpLauncher
{
public:
    RecordingHelp() { HelpLauncher::install(this); }
    ~RecordingHelp() override { HelpLauncher::install(nullptr); }
    void open(const QString& topicPage) override { pages.append(topicPage); }
    QStringList pages;
};

// "Today" in every ticket test: 15 December 2026, 14:07:55.
inline QDateTime testNow()
{
    return QDateTime(QDate(2026, 12, 15), QTime(14, 7, 55));
}

// A fresh installation with reference data, scripted boxes, a fixed clock, a
// recorded help launcher and a recorded ticket sheet.
class TicketFixture : public ::testing::Test
{
protected:
    TicketFixture();
    ~TicketFixture() override;

    // Two locations, three departments and three technicians, added out of
    // alphabetical order.
    void addReferenceData();
    // An open ticket with every column set; returns its key.
    QString addOpenTicket(const QString& caller, const QString& dept, const QDate& dateIn,
                          const QString& priority = QStringLiteral("LOW"));
    QString addClosedTicket(const QString& caller, const QString& problem, const QString& solution);

    // Creates and shows a window; the fixture deletes it if the test leaves it open.
    template <class W> W* open()
    {
        auto* window = new W;
        m_windows.append(window);
        show(window);
        return window;
    }
    void show(QWidget* window);

    // Ticket keys that asked for their printed sheet.
    static QStringList& sheets();
    // True once a window closed by itself has been deleted.
    static bool gone(const QPointer<QWidget>& window);

    TestInstallation inst;
    ScriptedMessages msgs;
    FakeClock clock{testNow(), 0};
    RecordingHelp help;

private:
    QList<QPointer<QWidget>> m_windows;
};

template <class T> T* find(QWidget* window, const QString& name)
{
    T* child = window->findChild<T*>(name);
    if (!child)
        throw std::runtime_error("no control " + name.toStdString());
    return child;
}

// Mouse and keyboard as the operator uses them.
void click(QWidget* widget);
void typeInto(QWidget* widget, const QString& text);
void choose(QComboBox* box, const QString& entry);
void clickRow(QTreeView* view, int row);
// A double click as the window system delivers it: press, release, double
// click, release.
void doubleClickRow(QTreeView* view, int row);
void clickEmptyPart(QTreeView* view);
// Clicks Search and waits until the search's results (or its boxes) are shown.
void clickSearch(frmAddTicket* window);
QColor textColour(QWidget* widget);
QStringList entries(QComboBox* box);
