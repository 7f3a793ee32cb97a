/*
 * Lists every open ticket, shows the chosen one's key, caller, department, call date, time and
 * technician in a row of labels, and closes it with a typed solution and the technician chosen
 * below. A row click copies cells into lblData and keeps the row's record in m_shown. closeTicket
 * sends the key label, the solution, the technician and today's date and time, together with
 * m_shown, to the component's CloseTicket. The change notice reads the list again through
 * refreshList and keeps the chosen key selected. clear empties m_shown, the labels and the input,
 * so a close attempted without a fresh click finds an empty key and stops.
 */
#include "frmClose.h"

#include "ChangeNoticeLabel.h"
#include "ListFill.h"
#include "RegistryNames.h"
#include "Services.h"
#include "TicketCommon.h"
#include "frmTicketHistory.h"
#include "modGlobal.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Tickets;

namespace {
// Indexes into the columns of ticketColumns() below, in the same order; rowClick reads cells by
// them, so the two lists must change together.
enum Column
{
    ColKey,
    ColProblem,
    ColCaller,
    ColDept,
    ColLocation,
    ColDate,
    ColTime,
    ColTech
};

// Each column's heading and stored field name, with a format and a sort kind only where one is
// named.
QList<ListColumn> ticketColumns()
{
    return {
        {QStringLiteral("TICKET NO"), QStringLiteral("TicketID"), ColumnFormat::Text,
         ColumnSort::Number},
        {QStringLiteral("PROBLEM"), QStringLiteral("Problem")},
        {QStringLiteral("CALLER"), QStringLiteral("Caller"), ColumnFormat::Text, ColumnSort::Name},
        {QStringLiteral("DEPT"), QStringLiteral("Dept"), ColumnFormat::Text, ColumnSort::Name},
        {QStringLiteral("LOCATION"), QStringLiteral("Location"), ColumnFormat::Text,
         ColumnSort::Name},
        {QStringLiteral("CALL DATE"), QStringLiteral("DateIn"), ColumnFormat::ShortDate},
        {QStringLiteral("CALL TIME"), QStringLiteral("TimeIn"), ColumnFormat::ShortTime},
        {QStringLiteral("TECHNICIAN"), QStringLiteral("Tech"), ColumnFormat::Text,
         ColumnSort::Name},
    };
}
} // namespace

frmClose::frmClose(QWidget* parent) : QWidget(parent)
{
    prepareWindow(this, RegistryName::Window::CloseTicket);
    buildControls();
    load();
}

void frmClose::buildControls()
{
    lblHeader = headerLabel(this);
    lblHeader->setFrameShape(QFrame::Box);

    m_tickets = new RecordListModel(ticketColumns(), this);
    // Rows keep their records, which rowClick copies into m_shown for the close.
    m_tickets->keepRecords();
    // The eight widths follow the column order; a click on a row runs rowClick.
    lvTickets = makeListView(
        m_tickets, {92, 330, 140, 130, 120, 92, 88, 140}, [this] { rowClick(); }, this);
    // The notice's action reads the list again through refreshList.
    lblChanges = new ChangeNoticeLabel(
        Changes::Tickets, QStringLiteral("tickets"), [this] { refreshList(); }, this);

    auto* labels = new QGridLayout;
    labels->setSpacing(4);
    const std::array<const char*, 6> headings = {"TICKET",    "CALLER", "DEPARTMENT",
                                                 "CALL DATE", "TIME",   "TECHNICIAN"};
    const std::array<int, 6> stretch = {2, 3, 3, 2, 1, 3};
    // Six heading and value pairs: headings on grid row 0, value labels on row 1, stretched
    // 2:3:3:2:1:3. lblData[0] holds the key that closeTicket and the History button read.
    for (int i = 0; i < 6; ++i) {
        lblData[i] = valueLabel(QStringLiteral("lblData(%1)").arg(i), this, true);
        labels->addWidget(heading(QString::fromLatin1(headings[i]), this), 0, i);
        labels->addWidget(lblData[i], 1, i);
        labels->setColumnStretch(i, stretch[i]);
    }

    rtBox = richTextBox(QStringLiteral("rtBox"), QString(), this);
    cboBox = choiceList(QStringLiteral("cboBox"), this);

    auto* solution = new QVBoxLayout;
    solution->setSpacing(4);
    solution->addWidget(heading(QStringLiteral("SOLUTION"), this));
    solution->addWidget(rtBox, 1);
    auto* closedBy = new QVBoxLayout;
    closedBy->setSpacing(4);
    closedBy->addWidget(heading(QStringLiteral("CLOSED BY"), this));
    closedBy->addWidget(cboBox);
    closedBy->addStretch(1);
    auto* closing = new QHBoxLayout;
    closing->setSpacing(18);
    closing->addLayout(solution, 3);
    closing->addLayout(closedBy, 1);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClear = new QPushButton(QStringLiteral("Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdHistory = new QPushButton(QStringLiteral("Hist&ory"), this);
    cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    cmdHistory->setToolTip(QStringLiteral(" Shows who did what to the selected ticket  "));
    cmdExit = new QPushButton(QStringLiteral("e&Xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(cmdClose);
    buttonRow->addWidget(cmdClear);
    buttonRow->addWidget(cmdHistory);
    buttonRow->addWidget(cmdExit);
    buttonRow->addStretch(1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(lblHeader);
    top->addWidget(lvTickets, 3);
    top->addLayout(countAndChanges(
        makeRowCountLabel(m_tickets, QStringLiteral("ticket"), QStringLiteral("tickets"), this),
        lblChanges));
    top->addLayout(labels);
    top->addSpacing(6);
    top->addLayout(closing, 2);
    top->addSpacing(6);
    top->addLayout(buttonRow);

    keepDesignedSize(this, DesignedSize);

    setTabChain({lvTickets, rtBox, cboBox, cmdClose, cmdClear, cmdHistory, cmdExit});

    connect(cmdClose, &QPushButton::clicked, this, &frmClose::closeTicket);
    connect(cmdClear, &QPushButton::clicked, this, &frmClose::clear);
    connect(cmdExit, &QPushButton::clicked, this, &frmClose::exitWindow);
    // The key label goes as it stands; openFor trims it and refuses an empty key.
    connect(cmdHistory, &QPushButton::clicked, this,
            [this] { frmTicketHistory::openFor(this, lblData[0]->text()); });
    exitOnEscape(this, [this] { exitWindow(); });
}

void frmClose::load()
{
    beginOpening(this,
                 QStringLiteral("Close Open Tickets     ") + QLatin1String(AppTitle) +
                     QStringLiteral("  -  ") + versionMajorMinorZero() + QStringLiteral("   "),
                 [](const std::function<void()>& body) { passOver(body); });
    passOver([this] { lblHeader->setText(QStringLiteral("CLOSE  OPEN  TICKETS")); });
    Cursor::normal();
    // The ticket list is filled before the technician list.
    fillTicketList();
    // Technicians in the order received.
    fillChoiceList(cboBox, jobs().LoadTechs(), QStringLiteral("Tech"));
}

void frmClose::fillTicketList()
{
    lblChanges->listRead();
    // When fillListView reports false, the shown ticket and the input are emptied too.
    if (!fillListView(
            m_tickets,
            [] {
                Jobs& component = jobs();
                return ListOrFailure(component, component.LoadOpenTickets());
            },
            QStringLiteral("LoadSolutions Error "), QStringLiteral("No open tickets found! ")))
        clear();
}

void frmClose::refreshList()
{
    // The key is taken before the refill and trimmed of the blank rowClick puts in front: " 1042"
    // becomes "1042".
    const QString chosen = lblData[0]->text().trimmed();
    fillTicketList();
    keepChosenRow(lvTickets, *m_tickets, chosen);
}

void frmClose::rowClick()
{
    Guarded(ErrorForm::Icon, QStringLiteral("Close Tickets Click Error "), [this] {
        Cursor::busy();
        const int row = chosenRow(lvTickets, *m_tickets);
        if (row < 0)
            return;
        const std::array<int, 6> columns = {ColKey, ColCaller, ColDept, ColDate, ColTime, ColTech};
        for (int i = 0; i < 6; ++i)
            lblData[i]->setText(QLatin1Char(' ') + m_tickets->text(row, columns[i]));
        m_shown = m_tickets->record(row);
        Cursor::normal();
    });
}

void frmClose::closeTicket()
{
    // Checked before Guarded: an empty key label means no row has been clicked since the last
    // clear.
    if (lblData[0]->text().isEmpty()) {
        Msg(QStringLiteral("No Ticket record selected! "), MsgIcon::Exclamation);
        return;
    }
    Guarded(ErrorForm::Plain, QStringLiteral("Close Ticket Save Error: "), [this] {
        // Text boxes are trimmed before the empty checks below.
        TrimTextBoxes(this);
        if (rtBox->toPlainText().isEmpty()) {
            Cursor::normal();
            Msg(QStringLiteral("Please enter a solution for this ticket. "), MsgIcon::Exclamation);
            rtBox->setFocus();
            return;
        }
        // An index of -1, as clear leaves it, means no technician has been chosen.
        if (cboBox->currentIndex() < 0) {
            Cursor::normal();
            Msg(QStringLiteral("Please select the Technician closing this ticket. "),
                MsgIcon::Exclamation);
            cboBox->setFocus();
            return;
        }

        // The label's leading blank goes along; the component trims the key.
        QStringList strText = {lblData[0]->text(), rtBox->toPlainText(), cboBox->currentText(),
                               QString()};
        const QDateTime now = Clock::current().now();
        // Date, time and a null third value: for a close at 14:37:52 the date is today at 00:00
        // and the time today at 14:37, the seconds dropped.
        QList<QDateTime> datDate = {
            QDateTime(now.date(), QTime(0, 0)),
            QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())),
            QDateTime(),
        };
        // The key is copied before strText is cleared, for the failure handling below.
        const QString ticketKey = strText.at(0);
        Cursor::busy();
        const bool closed = jobs().CloseTicket(strText, datDate, m_shown);
        Cursor::normal();
        strText.clear();
        datDate.clear();
        if (!closed) {
            Msg(QStringLiteral("Ticket was NOT closed. "), MsgIcon::Critical);
            // On failure dropIfGone is asked first; when it reports true the shown ticket is
            // cleared, otherwise showIfChanged gets the list and the key.
            if (dropIfGone(m_tickets, ticketKey))
                clear();
            else
                showIfChanged(m_tickets, lvTickets, ticketKey);
            return;
        }
        const MsgAnswer another =
            Msg(QStringLiteral("Ticket closed successfully. Do you want to close another ticket? "),
                MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
        // No is the default answer. Yes empties the input and reads the open tickets again.
        if (another == MsgAnswer::Yes) {
            clear();
            fillTicketList();
        } else {
            // Pending events are handled before the window is unloaded.
            QCoreApplication::processEvents();
            UnloadWindow(this);
        }
    });
}

// The list and its selection stay as they are.
void frmClose::clear()
{
    m_shown.clear();
    for (QLabel* label : lblData)
        label->clear();
    rtBox->clear();
    cboBox->setCurrentIndex(-1);
}

// Unlike Clear, also repaints the Close button and unloads the window.
void frmClose::exitWindow()
{
    QCoreApplication::processEvents();
    clear();
    cmdClose->repaint();
    UnloadWindow(this);
}
