/*
 * Shared set-up and driving helpers for the ticket window tests. The fixture registers the
 * ticket-sheet action so that requested sheets land in a static list. It opens windows it tracks
 * through QPointer and deletes whatever is still alive at the end. Reference rows and tickets are
 * seeded through its TestInstallation. The free functions send real mouse and key events through
 * QTest, so windows react as they would under an operator.
 */
#include "TicketFixture.h"

#include "Registry.h"
#include "RegistryNames.h"
#include "frmAddTicket.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

TicketFixture::TicketFixture()
{
    // The list is static and outlives each test, so it is emptied before the action is registered
    // anew.
    sheets().clear();
    Registry::addAction(RegistryName::Action::TicketSheet,
                        [](const QString& key) { sheets().append(key); });
}

TicketFixture::~TicketFixture()
{
    // Windows already deleted by the test or by themselves are null here, and deleting nullptr
    // does nothing. The flush afterwards runs deletions still queued with deleteLater.
    for (const QPointer<QWidget>& window : m_windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList& TicketFixture::sheets()
{
    // A function-local static, so the capture-free action lambda can reach it.
    static QStringList keys;
    return keys;
}

bool TicketFixture::gone(const QPointer<QWidget>& window)
{
    // Queued deleteLater calls run only when DeferredDelete events are delivered, so they are
    // flushed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

void TicketFixture::show(QWidget* window)
{
    // A fixed size keeps row positions, and with them where clickRow and clickEmptyPart land,
    // independent of the default window size.
    window->resize(1280, 800);
    window->show();
    window->activateWindow();
    // Input sent before the window is exposed may not arrive, so the test stops here instead.
    if (!QTest::qWaitForWindowExposed(window))
        throw std::runtime_error("window not shown");
}

void TicketFixture::addReferenceData()
{
    inst.addLocation(QStringLiteral("North Campus"));
    inst.addLocation(QStringLiteral("Head Office"));
    inst.addDepartment(QStringLiteral("Sales"), QStringLiteral("Head Office"));
    inst.addDepartment(QStringLiteral("Accounts"), QStringLiteral("Head Office"));
    inst.addDepartment(QStringLiteral("Warehouse"), QStringLiteral("North Campus"));
    inst.addTechnician(QStringLiteral("Zoe"), QStringLiteral("Quinn"));
    inst.addTechnician(QStringLiteral("Adam"), QStringLiteral("Brook"));
    inst.addTechnician(QStringLiteral("Maria"), QStringLiteral("Lopez"));
}

QString TicketFixture::addOpenTicket(const QString& caller, const QString& dept,
                                     const QDate& dateIn, const QString& priority)
{
    // addTicket makes the row, then the UPDATE overwrites the remaining columns; DateIn is written
    // as ISO text.
    QString key = inst.addTicket(caller, QStringLiteral("OPEN"),
                                 QStringLiteral("Printer jams for ") + caller);
    inst.exec(QStringLiteral("UPDATE tblTickets SET Dept = ?, Location = ?, Tech = ?, "
                             "Phone1 = ?, Ext1 = ?, Email = ?, DateIn = ?, TimeIn = ?, "
                             "Priority = ? WHERE TicketID = ?"),
              {dept, QStringLiteral("North Campus"), QStringLiteral("Maria Lopez"),
               QStringLiteral("555-0100"), QStringLiteral("12"),
               caller.toLower() + QStringLiteral("@example.com"), dateIn.toString(Qt::ISODate),
               QStringLiteral("09:30:00"), priority, key});
    return key;
}

QString TicketFixture::addClosedTicket(const QString& caller, const QString& problem,
                                       const QString& solution)
{
    QString key = inst.addTicket(caller, QStringLiteral("CLOSED"), problem);
    inst.exec(QStringLiteral("UPDATE tblTickets SET Solution = ?, Dept = ?, Location = ? "
                             "WHERE TicketID = ?"),
              {solution, QStringLiteral("Accounts"), QStringLiteral("Head Office"), key});
    return key;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void typeInto(QWidget* widget, const QString& text)
{
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

void choose(QComboBox* box, const QString& entry)
{
    // findText matches the whole entry text; no match throws rather than leaving the selection at
    // -1.
    const int index = box->findText(entry);
    if (index < 0)
        throw std::runtime_error("no entry " + entry.toStdString());
    box->setFocus();
    box->setCurrentIndex(index);
}

void clickSearch(frmAddTicket* window)
{
    click(find<QPushButton>(window, "cmdSearch"));
    // The search ends while events are processed; qWaitFor keeps polling searching() for up to a
    // minute.
    if (!QTest::qWaitFor([window] { return !window->searching(); }, 60000))
        throw std::runtime_error("search never ended");
}

void clickRow(QTreeView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void doubleClickRow(QTreeView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

void clickEmptyPart(QTreeView* view)
{
    const QRect area = view->viewport()->rect();
    // Four pixels above the viewport's bottom edge, centred horizontally. This hits no row only
    // while the rows don't reach that far down.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(area.width() / 2, area.height() - 4));
}

QColor textColour(QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QStringList entries(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}
