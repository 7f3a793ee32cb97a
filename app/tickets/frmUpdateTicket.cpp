/*
 * Lists open tickets and lets the operator edit the chosen one's caller details, lists, problem
 * and priority, save it, delete it or open its history. rowClick fills the fields from the row's
 * cells, records the row's list names in m_stored and its record in m_shown. fields() bundles the
 * widgets with m_stored into the TicketFields that the shared helpers fill, check, read and clear.
 * save and deleteTicket pass m_shown to the component; on failure they drop or refresh the row
 * through dropIfGone and showIfChanged. The change notice reads the list again through
 * refreshList, keeping the chosen key.
 */
#include "frmUpdateTicket.h"

#include "ChangeNoticeLabel.h"
#include "ListFill.h"
#include "RegistryNames.h"
#include "Services.h"
#include "frmTicketHistory.h"
#include "modGlobal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Tickets;

namespace {
// Indexes into ticketColumns() below, in the same order; rowClick reads each field by them, so
// both must change together.
enum Column
{
    ColKey,
    ColCaller,
    ColLocation,
    ColDept,
    ColPhone,
    ColExt,
    ColEmail,
    ColDate,
    ColTime,
    ColTech,
    ColProblem,
    ColPriority
};

QList<ListColumn> ticketColumns()
{
    return {
        {QStringLiteral("Ticket"), QStringLiteral("TicketID"), ColumnFormat::Text,
         ColumnSort::Number},
        {QStringLiteral("CALLER"), QStringLiteral("Caller"), ColumnFormat::Text, ColumnSort::Name},
        {QStringLiteral("LOCATION"), QStringLiteral("Location"), ColumnFormat::Text,
         ColumnSort::Name},
        {QStringLiteral("DEPARTMENT"), QStringLiteral("Dept"), ColumnFormat::Text,
         ColumnSort::Name},
        {QStringLiteral("TELEPHONE"), QStringLiteral("Phone1")},
        {QStringLiteral("EXT"), QStringLiteral("Ext1"), ColumnFormat::Text, ColumnSort::Number},
        {QStringLiteral("EMAIL"), QStringLiteral("Email")},
        {QStringLiteral("OPENED ON"), QStringLiteral("DateIn"), ColumnFormat::ShortDate},
        {QStringLiteral("TIME"), QStringLiteral("TimeIn"), ColumnFormat::ShortTime},
        {QStringLiteral("TECHNICIAN"), QStringLiteral("Tech"), ColumnFormat::Text,
         ColumnSort::Name},
        {QStringLiteral("PROBLEM"), QStringLiteral("Problem")},
        {QStringLiteral("PRIORITY"), QStringLiteral("Priority")},
    };
}

} // namespace

frmUpdateTicket::frmUpdateTicket(QWidget* parent) : QWidget(parent)
{
    prepareWindow(this, RegistryName::Window::UpdateTicket);
    buildControls();
    load();
}

void frmUpdateTicket::buildControls()
{
    lblHeader = headerLabel(this);

    m_tickets = new RecordListModel(ticketColumns(), this);
    m_tickets->keepRecords();
    // Twelve widths in column order; a click on a row runs rowClick.
    lvTickets = makeListView(
        m_tickets, {70, 130, 110, 120, 100, 50, 150, 80, 55, 120, 260, 70}, [this] { rowClick(); },
        this);
    lvTickets->setToolTip(QStringLiteral(" Click to select highlighted record "));
    lblChanges = new ChangeNoticeLabel(
        Changes::Tickets, QStringLiteral("tickets"), [this] { refreshList(); }, this);

    lblTicketID = keyLabel(this);
    txtBox = callerBoxes(this);
    cboBox = ticketLists(this);
    // cboBox[1] is the technician list, placed under ASSIGNED TO on the right.
    cboBox[1]->setToolTip(QStringLiteral(" Technician originally working the selected ticket "));

    rtBox = richTextBox(QStringLiteral("rtBox"),
                        QStringLiteral(" Description of problem limited to 250 characters max! "),
                        this);

    const QString dateTip =
        QStringLiteral(" Original date when ticket was opened can't be changed ");
    const QString timeTip =
        QStringLiteral(" Original time when ticket was opened can't be changed ");
    datDate = datePicker(QStringLiteral("datBox(0)"), this);
    datDate->setToolTip(dateTip);
    datTime = timePicker(QStringLiteral("datBox(1)"), this);
    datTime->setToolTip(timeTip);
    // The time picker stays hidden; the call time shows in the greyed lblCallTime, which cannot be
    // edited.
    datTime->hide();
    lblCallTime = valueLabel(QStringLiteral("lblData(3)"), this, true);
    QPalette grey = lblCallTime->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    lblCallTime->setPalette(grey);

    const QString priorityTip = QStringLiteral(" Select the Priority of this ticket ");
    lblText = priorityChoice(this, priorityTip, optBox);
    imgBox = makeHelpIcon(this);

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdDelete->setToolTip(QStringLiteral(" Deletes the selected ticket from the database  "));
    cmdClear = new QPushButton(QStringLiteral("&Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdClear->setToolTip(QStringLiteral(" Clears all fields on this form  "));
    cmdHistory = new QPushButton(QStringLiteral("Hist&ory"), this);
    cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    cmdHistory->setToolTip(QStringLiteral(" Shows who did what to the selected ticket  "));
    cmdExit = new QPushButton(QStringLiteral("e&Xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    int row = 0;
    QGridLayout* left =
        callerGrid(fields(), {QStringLiteral("TICKET ID"), QStringLiteral("CALLER")}, row, this);

    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(4);
    leftColumn->addLayout(left);
    leftColumn->addSpacing(6);
    leftColumn->addWidget(heading(QStringLiteral("PROBLEM  DESCRIPTION"), this));
    leftColumn->addWidget(rtBox, 1);

    QGridLayout* right = formGrid();
    row = 0;
    right->addWidget(caption(QStringLiteral("CALL DATE"), this, dateTip), row, 0);
    right->addWidget(datDate, row++, 1);
    right->addWidget(caption(QStringLiteral("CALL TIME"), this, timeTip), row, 0);
    right->addWidget(lblCallTime, row++, 1);
    // The hidden time picker takes a grid row of its own under the call-time label.
    right->addWidget(datTime, row++, 1);
    right->addWidget(caption(QStringLiteral("ASSIGNED TO"), this), row, 0);
    right->addWidget(cboBox[1], row++, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(cmdSave);
    buttonRow->addWidget(cmdDelete);
    buttonRow->addWidget(cmdClear);
    buttonRow->addWidget(cmdHistory);
    buttonRow->addWidget(cmdExit);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(4);
    rightColumn->addLayout(right);
    rightColumn->addSpacing(6);
    rightColumn->addWidget(lblText);
    rightColumn->addLayout(priorityRow(optBox));
    rightColumn->addWidget(imgBox, 0, Qt::AlignHCenter);
    rightColumn->addStretch(1);
    rightColumn->addLayout(buttonRow);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(24);
    fields->addLayout(leftColumn, 1);
    fields->addLayout(rightColumn, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(lblHeader);
    top->addWidget(lvTickets, 3);
    top->addLayout(countAndChanges(
        makeRowCountLabel(m_tickets, QStringLiteral("ticket"), QStringLiteral("tickets"), this),
        lblChanges));
    top->addLayout(fields, 2);

    keepDesignedSize(this, DesignedSize);

    // The hidden time picker and the call-time label are left out of the tab chain.
    setTabChain({lvTickets, txtBox[0], cboBox[2], cboBox[0], txtBox[1], txtBox[2], txtBox[3], rtBox,
                 datDate, cboBox[1], optBox[0], optBox[1], optBox[2], imgBox, cmdSave, cmdDelete,
                 cmdClear, cmdHistory, cmdExit});

    connect(cmdSave, &QPushButton::clicked, this, &frmUpdateTicket::save);
    connect(cmdDelete, &QPushButton::clicked, this, &frmUpdateTicket::deleteTicket);
    connect(cmdClear, &QPushButton::clicked, this, &frmUpdateTicket::clear);
    connect(cmdExit, &QPushButton::clicked, this, &frmUpdateTicket::exitWindow);
    connect(cmdHistory, &QPushButton::clicked, this,
            [this] { frmTicketHistory::openFor(this, lblTicketID->text()); });
    exitOnEscape(this, [this] { exitWindow(); });
    connect(imgBox, &QToolButton::clicked, this,
            [] { HelpLauncher::show(QStringLiteral("Updating_Tickets.htm")); });
}

void frmUpdateTicket::load()
{
    // Each opening step runs through passOver; the same runner goes to beginOpening.
    const StepRunner step = [](const std::function<void()>& body) { passOver(body); };
    beginOpening(this,
                 QStringLiteral("Update Open Ticket     ") + QLatin1String(AppTitle) +
                     QStringLiteral("  ") + versionFull(),
                 step);
    step([this] { setHelpPicture(imgBox); });
    step([this] { lblHeader->setText(QStringLiteral("UPDATE  OPEN  TICKET")); });
    // Until a row is chosen, the date picker and the call-time label show the current moment.
    step([this] {
        const QDateTime now = Clock::current().now();
        datDate->setDate(now.date());
        datTime->hide();
        lblCallTime->setText(shortTime(now.time()));
    });
    Cursor::normal();
    // The choice lists are filled before the ticket list, so a row click can select names in them.
    fillTicketLists(fields(), false);
    fillTicketList();
}

void frmUpdateTicket::fillTicketList()
{
    lblChanges->listRead();
    if (!fillListView(
            m_tickets,
            [] {
                Jobs& component = jobs();
                return ListOrFailure(component, component.LoadOpenTickets());
            },
            QStringLiteral("LoadTicketss Error "),
            QStringLiteral("No records found matching selected Item! ")))
        clear();
}

void frmUpdateTicket::refreshList()
{
    // Not trimmed: the key label is set from key(row) with no leading blank.
    const QString chosen = lblTicketID->text();
    fillTicketList();
    keepChosenRow(lvTickets, *m_tickets, chosen);
}

void frmUpdateTicket::rowClick()
{
    Guarded(ErrorForm::Icon, QStringLiteral("Solutions Click Error "), [this] {
        Cursor::busy();
        const int row = chosenRow(lvTickets, *m_tickets);
        if (row < 0)
            return;
        // Display text of the clicked row's cell in the given column.
        const auto cell = [this, row](int column) { return m_tickets->text(row, column); };
        // A name no longer listed shows no entry, never the previous ticket's;
        // Save then keeps the stored name unless the operator picks another.
        const auto showChoice = [this](int list, const QString& name) {
            // The name is kept in m_stored even when the list cannot select it; the list then
            // shows no entry.
            m_stored[list] = name;
            if (!SelectComboText(cboBox[list], name))
                cboBox[list]->setCurrentIndex(-1);
        };
        // m_stored is emptied before slots 2, 0 and 1 are filled again below.
        m_stored = {};
        m_shown = m_tickets->record(row);
        lblTicketID->setText(m_tickets->key(row));
        showStoredText(txtBox[0], cell(ColCaller), CallerLimits[0]);
        showChoice(2, cell(ColLocation));
        showChoice(0, cell(ColDept));
        showStoredText(txtBox[1], cell(ColPhone), CallerLimits[1]);
        showStoredText(txtBox[2], cell(ColExt), CallerLimits[2]);
        showStoredText(txtBox[3], cell(ColEmail), CallerLimits[3]);
        const QDate callDate = m_tickets->date(row, ColDate);
        // Only a valid date replaces the picker's date.
        if (callDate.isValid())
            datDate->setDate(callDate);
        lblCallTime->setText(cell(ColTime));
        showChoice(1, cell(ColTech));
        rtBox->setPlainText(cell(ColProblem));
        // Likewise a priority other than the three shows none selected.
        clearPriority(optBox);
        selectPriority(optBox, cell(ColPriority));
        Cursor::normal();
    });
}

TicketFields frmUpdateTicket::fields() const
{
    // Built anew on each call, with the current m_stored.
    return {lblTicketID, txtBox, cboBox, rtBox, datDate, optBox, m_stored};
}

void frmUpdateTicket::save()
{
    if (lblTicketID->text().isEmpty()) {
        Msg(QStringLiteral("No record selected! "), MsgIcon::Exclamation);
        return;
    }
    Guarded(ErrorForm::Plain, QStringLiteral("Update Open Ticket Save Error: "), [this] {
        TrimTextBoxes(this);

        // When ticketIsComplete returns false, nothing is saved; its message argument covers a
        // call date later than today.
        if (!ticketIsComplete(
                fields(),
                QStringLiteral("Original Call Date can't be later then the current date. ")))
            return;

        // The call date and time never change; the update carries no dates.
        QStringList strText = ticketTexts(fields());
        // The key is kept before strText is cleared, for the failure handling and the ticket
        // sheet.
        const QString ticketKey = strText.at(0);

        Cursor::busy();
        // The update carries the texts and m_shown, the row as it was listed.
        const bool updated = jobs().UpDateTicket(strText, m_shown);
        strText.clear();
        if (!updated) {
            Cursor::normal();
            Msg(QStringLiteral("Ticket record was NOT updated! "), MsgIcon::Critical);
            // When dropIfGone reports true the form is cleared, otherwise showIfChanged gets the
            // list and the key.
            if (dropIfGone(m_tickets, ticketKey))
                clear();
            else
                showIfChanged(m_tickets, lvTickets, ticketKey);
            return;
        }
        Cursor::normal();
        const MsgAnswer another =
            Msg(QStringLiteral("Ticket record updated. Do you want to update another Ticket?"),
                MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
        const QString question =
            QStringLiteral("Do you want to review or print this updated Ticket Record?");
        // The form is cleared before either answer is acted on; the sheet uses the kept key.
        clear();
        // Yes reads the list again, focuses the caller box and offers the sheet; No offers the
        // sheet and unloads the window.
        if (another == MsgAnswer::Yes) {
            fillTicketList();
            txtBox[0]->setFocus();
            offerTicketSheet(question, ticketKey);
        } else {
            offerTicketSheet(question, ticketKey);
            UnloadWindow(this);
        }
    });
}

void frmUpdateTicket::deleteTicket()
{
    // Without a selected ticket there is nothing to ask about or delete.
    if (lblTicketID->text().isEmpty()) {
        Msg(QStringLiteral("No record selected! "), MsgIcon::Exclamation);
        return;
    }
    // Unlike save, no Guarded wrapper: an exception ends in the catch below, without a message.
    try {
        Cursor::busy();
        const QString ticketKey = lblTicketID->text();
        // The delete gets the key and m_shown.
        const bool deleted = jobs().DeleteTicket(ticketKey, m_shown);
        Cursor::normal();
        if (!deleted) {
            Msg(QStringLiteral("Ticket was NOT deleted! "), MsgIcon::Exclamation);
            if (dropIfGone(m_tickets, ticketKey))
                clear();
            else
                showIfChanged(m_tickets, lvTickets, ticketKey);
            return;
        }
        const MsgAnswer another =
            Msg(QStringLiteral("Ticket Deleted. Do you want to delete another Ticket? "),
                MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
        // Cleared before either answer; Yes reads the list again, repaints and focuses the list.
        clear();
        if (another == MsgAnswer::Yes) {
            fillTicketList();
            repaint();
            lvTickets->setFocus();
        } else {
            UnloadWindow(this);
        }
    } catch (...) {
        // A delete that cannot even start ends quietly; the pointer must not stay busy.
        Cursor::normal();
    }
}

// Empties the stored names, the shown record and every field, then resets date and call time to
// now and focuses the caller box.
void frmUpdateTicket::clear()
{
    m_stored = {};
    m_shown.clear();
    clearTicketFields(fields());
    const QDateTime now = Clock::current().now();
    datDate->setDate(now.date());
    lblCallTime->setText(shortTime(now.time()));
    lblTicketID->clear();
    txtBox[0]->setFocus();
}

// Unlike frmClose's exit, the fields are not cleared before the window is unloaded.
void frmUpdateTicket::exitWindow()
{
    QCoreApplication::processEvents();
    UnloadWindow(this);
}
