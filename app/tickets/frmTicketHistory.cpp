/*
 * Shows one ticket by its key as plain text, with its recorded history beneath it. lookUp
 * upper-cases the key, empties the display, then reads the ticket and its history through the
 * component. A current ticket shows all its fields but ID, with its Status in the state line.
 * Without one, a deletion found in the history shows the row as it was then, with the newest
 * entry's time and operator. openFor opens a separate window for a key passed from another window
 * and looks it up at once.
 */
#include "frmTicketHistory.h"

#include "FormHelpers.h"
#include "History.h"
#include "RegistryNames.h"
#include "Services.h"
#include "Storage.h"
#include "modGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Read-only box for displayed text only; nothing typed there is read back.
QPlainTextEdit* readOnlyText(const char* name, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    // A long stored value wraps inside the box instead of widening the window.
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return box;
}

// One "field: value" line for each field whose value has text, the field named by
// History::fieldText. A row whose values are all empty gives an empty string.
QString rowText(const History::Row& row)
{
    QStringList lines;
    for (const auto& [name, value] : row)
        if (!value.toString().isEmpty())
            lines << QStringLiteral("%1: %2").arg(History::fieldText(name), value.toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

frmTicketHistory::frmTicketHistory(QWidget* parent) : QWidget(parent)
{
    setObjectName(RegistryName::Window::TicketHistory);
    setWindowTitle(QStringLiteral("Ticket History"));

    txtKey = new QLineEdit(this);
    txtKey->setObjectName(QStringLiteral("txtKey"));
    txtKey->setMaxLength(20);
    auto* keyCaption = new QLabel(QStringLiteral("Ticket &key:"), this);
    keyCaption->setBuddy(txtKey);
    cmdShow = new QPushButton(QStringLiteral("&Show"), this);
    cmdShow->setObjectName(QStringLiteral("cmdShow"));
    cmdExit = new QPushButton(QStringLiteral("e&Xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    lblState = plainLabel(QString(), this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    txtTicket = readOnlyText("txtTicket", this);
    txtHistory = readOnlyText("txtHistory", this);

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(keyCaption);
    keyRow->addWidget(txtKey, 1);
    keyRow->addWidget(cmdShow);
    keyRow->addWidget(cmdExit);

    auto* top = new QVBoxLayout(this);
    top->addLayout(keyRow);
    top->addWidget(lblState);
    top->addWidget(plainLabel(QStringLiteral("The ticket"), this));
    top->addWidget(txtTicket, 2);
    top->addWidget(plainLabel(QStringLiteral("Its history, newest first"), this));
    top->addWidget(txtHistory, 3);

    keepDesignedSize(this, QSize(620, 480));
    setTabOrder(txtKey, cmdShow);
    setTabOrder(cmdShow, cmdExit);
    setTabOrder(cmdExit, txtTicket);
    setTabOrder(txtTicket, txtHistory);

    // Reads the installation as it is now, as every window does when it opens.
    passOver([] { NewJobs(); });
    // The Show button and Enter in the key box both run lookUp.
    connect(cmdShow, &QPushButton::clicked, this, &frmTicketHistory::lookUp);
    connect(txtKey, &QLineEdit::returnPressed, this, &frmTicketHistory::lookUp);
    connect(cmdExit, &QPushButton::clicked, this, [this] { UnloadWindow(this); });
    exitOnEscape(this, [this] { UnloadWindow(this); });
}

void frmTicketHistory::openFor(QWidget* from, const QString& key)
{
    // " 1042 " becomes "1042"; an empty key stops before any window is made.
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) {
        Msg(QStringLiteral("No record selected! "), MsgIcon::Exclamation);
        return;
    }
    // A top-level window that deletes itself as it closes (ShutDown closes
    // it with the others). As a child of `from` its Escape would also reach
    // the Escape of the window it was opened from.
    auto* window = new frmTicketHistory;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Placed 40 pixels right of and below the top-left corner of from's top-level window, in
    // screen coordinates.
    if (from)
        window->move(from->window()->mapToGlobal(QPoint(40, 40)));
    window->show();
    window->activateWindow();
    // The key is set and looked up only after the window is shown.
    window->showTicket(trimmed);
}

void frmTicketHistory::showTicket(const QString& key)
{
    txtKey->setText(key);
    lookUp();
}

void frmTicketHistory::clearShown()
{
    lblState->clear();
    txtTicket->clear();
    txtHistory->clear();
}

void frmTicketHistory::lookUp()
{
    // Trimmed and upper-cased: " t12 " becomes "T12", the form the reads, the state line and the
    // messages use.
    const QString key = txtKey->text().trimmed().toUpper();
    // Emptied before the check, so an empty key or a failed read leaves nothing of the previous
    // ticket.
    clearShown();
    if (key.isEmpty()) {
        Msg(QStringLiteral("Please enter a ticket key. "), MsgIcon::Exclamation);
        txtKey->setFocus();
        return;
    }
    Guarded(ErrorForm::Plain, QStringLiteral("Ticket History Load Error: "), [&] {
        Cursor::busy();
        Jobs& component = jobs();
        const Jobs::List ticket = ListOrFailure(component, component.LoadTicket(key));
        const Jobs::List list = ListOrFailure(component, component.LoadTicketHistory(key));
        // The history entries serve three steps: the deletion check, the deleted line, which takes
        // the first entry, and the listing below.
        const QList<History::Entry> entries = History::entries(*list);
        if (!ticket->isEmpty()) {
            History::Row row;
            // Every column but ID goes into the row, its value passed through Storage::toStorage
            // before it is shown as text.
            for (int c = 0; c < ticket->columnCount(); ++c)
                if (ticket->columns().at(c) != QLatin1String("ID"))
                    row.append(
                        {ticket->columns().at(c), Storage::toStorage(ticket->at(0, c)).toString()});
            // The state comes from the ticket's Status column, found by name.
            lblState->setText(
                QStringLiteral("%1 is %2.")
                    .arg(key,
                         ticket->at(0, ticket->columnIndex(QStringLiteral("Status"))).toString()));
            txtTicket->setPlainText(rowText(row));
        } else if (const auto gone = History::rowAtDeletion(entries)) {
            lblState->setText(
                QStringLiteral("%1 was deleted on %2 by %3; as it was then:")
                    .arg(key, entries.constFirst().changedAt, entries.constFirst().operatorName));
            txtTicket->setPlainText(rowText(*gone));
        } else {
            lblState->setText(QStringLiteral("No ticket %1 is recorded.").arg(key));
        }
        QStringList shown;
        for (const History::Entry& e : entries)
            shown << History::describe(e);
        // Entries are separated by a blank line; with none, a sentence naming the key stands in
        // their place.
        txtHistory->setPlainText(
            shown.isEmpty()
                ? QStringLiteral("No history is recorded for %1 (it starts with the first "
                                 "write after the upgrade that brought it).")
                      .arg(key)
                : shown.join(QStringLiteral("\n\n")));
        Cursor::normal();
    });
}
