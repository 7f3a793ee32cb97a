#pragma once

#include "FormHelpers.h"
#include "Recordset.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <functional>
#include <memory>

class Jobs;
class QAbstractItemModel;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTextEdit;
class QTimeEdit;
class QToolButton;
class QTreeView;
class QWidget;
class RecordListModel;

// What the three ticket windows share: their look, the priority buttons, the
// list views and the offer of the printed ticket sheet.
namespace Tickets {

inline const QColor DarkBlue(0, 0, 192);
// The size every ticket window is designed at: it fits the workspace of a
// 1024 by 768 screen beside the main window's menu and the window frames.
inline constexpr QSize DesignedSize(1000, 620);
inline const QColor PriorityRed(255, 0, 0);

// A ticket window named objectName that is deleted when it closes: white,
// dark-blue captions, bold Arial.
void prepareWindow(QWidget* window, const QString& objectName);
// Caption text on the left of a field.
QLabel* caption(const QString& text, QWidget* parent, const QString& toolTip = QString());
// Bordered, centred heading over a box or a list.
QLabel* heading(const QString& text, QWidget* parent);
// Bordered read-only label showing a value; centred when asked.
QLabel* valueLabel(const QString& objectName, QWidget* parent, bool centred = false);
// The large black label that shows a ticket key.
QLabel* keyLabel(QWidget* parent);
// lblHeader, the heading across the top of a window.
QLabel* headerLabel(QWidget* parent);
// Every label above shows its text as plain text: a stored name such as
// "<img src=/dev/zero>" or "<b>x</b>" is shown as typed, never as markup.

// A text box that takes at most maxLength characters.
QLineEdit* textBox(const QString& objectName, int maxLength, QWidget* parent);
// A drop-down list that offers only its own entries.
QComboBox* choiceList(const QString& objectName, QWidget* parent);
// Date and time pickers (the time in "HH:mm"). Tab leaves the picker, as in
// every other field; the arrow keys move between its parts.
QDateEdit* datePicker(const QString& objectName, QWidget* parent);
QTimeEdit* timePicker(const QString& objectName, QWidget* parent);
// A rich-text box for plain text (pasted formatting is dropped).
QTextEdit* richTextBox(const QString& objectName, const QString& toolTip, QWidget* parent);

// How a window takes one step of opening (passOver, Services.h, skips a
// failed step, so the window opens as far as it got).
using StepRunner = std::function<void(const std::function<void()>&)>;
// The first steps of opening a ticket window, each through step (by default
// a failure goes on to the caller): the clipboard emptied, a new data
// component, the busy pointer with the caption, then the program icon.
void beginOpening(QWidget* window, const QString& title, const StepRunner& step = {});

// Fills a drop-down list with the named column of a read's rows (sorted as a
// person reads names when asked: case and accents do not split the alphabet),
// leaving no entry selected. A failed read leaves the list as it is.
void fillChoiceList(QComboBox* box, std::unique_ptr<Recordset> list, const QString& field,
                    bool sorted = false);
// A time of day as the windows show it.
QString shortTime(const QTime& time);

using PriorityButtons = std::array<QRadioButton*, 3>;
inline const std::array<const char*, 3> PriorityTexts = {"LOW", "MEDIUM", "HIGH"};

// optBox(0..2), "LOW", "MEDIUM", "HIGH", left to right, none selected.
PriorityButtons makePriorityButtons(QWidget* parent, const QString& toolTip);
// The selected button red, the other two dark blue.
void colourPriority(const PriorityButtons& buttons);
// Caption of the first selected button, in the order LOW, MEDIUM, HIGH; empty
// when none is selected.
QString selectedPriority(const PriorityButtons& buttons);
// Selects the button whose caption equals text exactly; any other text leaves
// the buttons as they are.
void selectPriority(const PriorityButtons& buttons, const QString& text);
// Every button unselected and dark blue.
void clearPriority(const PriorityButtons& buttons);

// The ticket fields that the add and update windows share.
struct TicketFields
{
    QLabel* key;                     // lblTicketID
    std::array<QLineEdit*, 4> text;  // caller, telephone, extension, e-mail
    std::array<QComboBox*, 3> lists; // department, technician, location
    QTextEdit* problem;
    QDateEdit* callDate;
    PriorityButtons priority;
    // The ticket's stored department, technician and location: what Save
    // keeps for a list that shows no entry because the stored name is no
    // longer listed. Empty in the new-ticket window.
    std::array<QString, 3> stored = {};
};

// Typing limits of caller, telephone, extension and e-mail.
inline constexpr std::array<int, 4> CallerLimits = {35, 25, 5, 35};
// txtBox(0..3) with the caller limits; the extension box is narrow.
std::array<QLineEdit*, 4> callerBoxes(QWidget* parent);
// cboBox(0..2): department, technician, location.
std::array<QComboBox*, 3> ticketLists(QWidget* parent);
// Captions of the key and caller rows, and the caller fields' tool tips.
struct CallerCaptions
{
    QString key;
    QString caller;
    QString callerTip = {};
    QString phoneTip = {};
    QString emailTip = {};
};
// A grid of captions in column 0 and fields beside them.
QGridLayout* formGrid();
// The grid of the key and the caller: key, caller, location, department,
// telephone with extension, e-mail; row is set to the next free row.
QGridLayout* callerGrid(const TicketFields& fields, const CallerCaptions& captions, int& row,
                        QWidget* parent);
// The priority buttons side by side.
QHBoxLayout* priorityRow(const PriorityButtons& buttons);
// lblText, the "PRIORITY" heading, and below it the priority buttons, which
// colour themselves when clicked.
QLabel* priorityChoice(QWidget* parent, const QString& toolTip, PriorityButtons& buttons);

// Fills the department, technician and location lists from the data
// component; department and technician names sorted when asked.
void fillTicketLists(const TicketFields& fields, bool sortNames);
// Empties the caller boxes (their typing limits back), the lists, the
// problem and the priority.
void clearTicketFields(const TicketFields& fields);

// Checks a ticket before it is saved, in the order the fields are read: the
// first missing field or a call date after today (lateDateMessage) is told,
// with the pointer normal, and takes the focus. A list showing no entry
// passes when the ticket has a stored value for it. True when all is well.
bool ticketIsComplete(const TicketFields& fields, const QString& lateDateMessage);
// The texts the data component saves a ticket from: key, caller, department,
// telephone, extension, e-mail in lower case, technician, problem, location,
// priority and an empty solution. A list showing no entry gives its stored
// value.
QStringList ticketTexts(const TicketFields& fields);

// The ticket windows' list view lvTickets (see ::makeListView), twelve rows high.
QTreeView* makeListView(QAbstractItemModel* model, std::initializer_list<int> widths,
                        std::function<void()> onRow, QWidget* parent);
// Fills model with the rows read returns, under the busy pointer; a failed
// read shows the icon error form titled errorTitle. onRows sees the list after
// the model took it. Returns false, after showing emptyText, only when the
// read came back empty; otherwise lets pending events run and returns true.
bool fillListView(RecordListModel* model, const std::function<std::unique_ptr<Recordset>()>& read,
                  const QString& errorTitle, const QString& emptyText,
                  const std::function<void(const Recordset&)>& onRows = {});
// The end of a fill, also of one whose rows came in parts (the model emptied
// under the busy pointer when it began): `last` runs its last step under the
// busy pointer, a failure showing the icon error form titled errorTitle with
// the rows shown so far kept. Returns false, after showing emptyText, only
// when the model holds no rows and nothing failed; otherwise lets pending
// events run and returns true.
bool endListFill(RecordListModel* model, const std::function<void()>& last,
                 const QString& errorTitle, const QString& emptyText);
// Tab order in the order the fields are read on screen; the first one has
// the focus when the window opens.
void setTabChain(std::initializer_list<QWidget*> widgets);

// imgBox: the clickable help icon; its picture is set when the window loads.
QToolButton* makeHelpIcon(QWidget* parent);
// Gives imgBox the help picture: every size the file holds, so a scaled
// screen draws the largest rather than an enlarged small one. A missing file
// fails as LoadPicture does.
void setHelpPicture(QToolButton* imgBox);

// Asks question (Yes the default); on Yes shows the printed sheet of the
// ticket (the sheet's own action reports printer failures and cascades the
// main window's child windows).
void offerTicketSheet(const QString& question, const QString& ticketKey);

// After a write or delete of the shared Jobs that failed: when the ticket was
// gone (another desk deleted it meanwhile, 3021), takes its row out of the
// list and answers true, so that the window clears its fields too.
bool dropIfGone(RecordListModel* tickets, const QString& ticketKey);
// After a write refused because another desk changed or closed the ticket
// since the window showed it: its row shows the ticket as it is now, so that
// selecting it again shows that, or leaves the list (of `view`, no row chosen
// then) when the ticket is no longer open; the fields keep what the operator
// typed. True when the write was refused so.
bool showIfChanged(RecordListModel* tickets, QTreeView* view, const QString& ticketKey);

// The list in rsShared; a read that returned no list fails here as the
// original reader did, with error 91.
const Recordset& sharedList();

// The key number that follows the highest ID of the tickets table: 1 on an
// empty table, 0 when the number cannot be read at all or no number follows.
qint64 nextTicketNumber();

} // namespace Tickets
