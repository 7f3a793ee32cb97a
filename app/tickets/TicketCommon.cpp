/*
 * Builds the widgets and helpers that the ticket windows share. Factories give each control its
 * object name, palette, font and size rules, and the priority option buttons get their own
 * arrow-key handling. The ticket fields are checked and collected here, and lists are filled.
 * Every read goes through rsShared: a helper assigns it, reads it through sharedList, then calls
 * CloseRecordset even after a failure, so no read leaves it open for the next. Failed writes are
 * sorted by the number of jobs().lastFailure(), which drops or refreshes the ticket's row in the
 * list model.
 */
#include "TicketCommon.h"

#include "FormHelpers.h"
#include "ListFill.h"
#include "NameOrder.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "Services.h"
#include "modGlobal.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <limits>

namespace Tickets {

namespace {
// Qt's option buttons choose with the arrow keys only once one of them is
// chosen (and, with none chosen, only the first takes the focus); on the
// desktop an arrow key chooses the button it lands on from the first press.
class PriorityButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    // Only an arrow key pressed while no button of the row is checked is handled here; any other
    // key, or any key once a button is checked, goes to Qt's own handling. Example: with none
    // checked and the focus on MEDIUM, Right lands on HIGH and checks it, while Left on LOW stays
    // on LOW because the index is clamped to the row's ends.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
        const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
        // Taken afresh on each press, so a button hidden or disabled since it was made is never a
        // target.
        QList<QRadioButton*> group = siblings();
        const bool noneChosen = std::none_of(group.begin(), group.end(),
                                             [](const QRadioButton* b) { return b->isChecked(); });
        if (!(forward || back) || !noneChosen) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        // In the order they stand, left to right (the row is one line).
        std::sort(group.begin(), group.end(),
                  [](const QRadioButton* a, const QRadioButton* b) { return a->x() < b->x(); });
        const auto at = group.indexOf(this);
        const auto next = std::clamp<qsizetype>(at + (forward ? 1 : -1), 0, group.size() - 1);
        QRadioButton* landed = group.at(next);
        // The focus reason follows the direction, as Tab and Back-Tab would. click() rather than
        // setChecked makes the clicked signal fire, so priorityChoice's connection recolours the
        // row.
        landed->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        landed->click();
    }

private:
    // Direct children of the same parent that are auto-exclusive, enabled and not hidden, this
    // button included; any other option button placed directly on that parent counts as well.
    QList<QRadioButton*> siblings()
    {
        QList<QRadioButton*> group;
        for (QRadioButton* button :
             parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (button->autoExclusive() && button->isEnabled() && !button->isHidden())
                group.append(button);
        return group;
    }
};

QStringList entriesOf(const QComboBox* box)
{
    QStringList names;
    names.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        names.append(box->itemText(i));
    return names;
}

// Both text roles are set, so one call recolours a label or an option button whichever role its
// style draws with.
void setForeground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

} // namespace

// With WA_DeleteOnClose the window object is deleted once it closes, so no caller may use its
// pointer after that. Without setAutoFillBackground the white Window colour would not be painted.
void prepareWindow(QWidget* window, const QString& objectName)
{
    window->setObjectName(objectName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, DarkBlue);
    palette.setColor(QPalette::ButtonText, DarkBlue);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    window->setFont(font);
}

QLabel* caption(const QString& text, QWidget* parent, const QString& toolTip)
{
    QLabel* label = plainLabel(text, parent);
    if (!toolTip.isEmpty())
        label->setToolTip(toolTip);
    // Captions keep their height; spare room goes to the lists and text boxes.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// Fixed vertical policy, as in caption, so spare height goes to the box or list beneath it.
QLabel* heading(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(2);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

namespace {

// A stored value may be far longer than its box: the box shows what fits and
// its tooltip the whole value, so a long value never widens the window.
class ValueLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Decides at each tooltip request whether the text overflows: its width in the current font
    // against the contents width less the margin on both sides. Example: a 300-pixel text in 200
    // pixels of contents with margin 2 overflows (300 > 196) and shows the whole value; a fitting
    // text hides any tooltip shown. Returning true marks the event handled, so QLabel's own
    // tooltip handling never runs.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QLabel::event(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        if (fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin())
            // Escaped inside rich text: shown as typed, and wrapped when long.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<qt>%1</qt>").arg(text().trimmed().toHtmlEscaped()),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
};

} // namespace

// The Ignored horizontal policy lets the layout size the label without regard to its text width.
// The minimum of about six average characters keeps an empty box visible, and PlainText stops a
// stored value from being read as markup.
QLabel* valueLabel(const QString& objectName, QWidget* parent, bool centred)
{
    QLabel* label = new ValueLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setFrameShape(QFrame::Box);
    label->setMargin(2);
    label->setMinimumHeight(label->fontMetrics().height() + 10);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 6);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setForeground(label, Qt::black);
    return label;
}

// Built by valueLabel, then the minimum height and width are worked out again from the larger
// font, since valueLabel measured the smaller one; the width fits a key as wide as the sample
// string.
QLabel* keyLabel(QWidget* parent)
{
    QLabel* label = valueLabel(QStringLiteral("lblTicketID"), parent);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    label->setFont(font);
    label->setMinimumHeight(label->fontMetrics().height() + 10);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("T-0000000")));
    return label;
}

QLabel* headerLabel(QWidget* parent)
{
    QLabel* label = plainLabel(QString(), parent);
    label->setObjectName(QStringLiteral("lblHeader"));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Arial"));
    font.setWeight(QFont::Black);
    font.setPointSizeF(font.pointSizeF() * 1.8);
    label->setFont(font);
    return label;
}

QLineEdit* textBox(const QString& objectName, int maxLength, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setMaxLength(maxLength);
    return box;
}

// Not editable, so only listed entries can be chosen. Sizing by a minimum of 18 characters rather
// than by the longest entry keeps a long name from widening the window.
QComboBox* choiceList(const QString& objectName, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setEditable(false);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(18);
    box->setMaxVisibleItems(20);
    return box;
}

namespace {
// The pickers would otherwise step through day, month and year on Tab.
template <class Picker> class TabLeavingPicker : public Picker
{
public:
    using Picker::Picker;

protected:
    // Past the picker's own section stepping on purpose, to the plain focus chain.
    bool focusNextPrevChild(bool next) override
    {
        // Both Tab and Back-Tab come through here, so each leaves the picker in its own direction.
        return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
    }
};
} // namespace

QDateEdit* datePicker(const QString& objectName, QWidget* parent)
{
    auto* picker = new TabLeavingPicker<QDateEdit>(parent);
    picker->setObjectName(objectName);
    picker->setCalendarPopup(true);
    return picker;
}

QTimeEdit* timePicker(const QString& objectName, QWidget* parent)
{
    auto* picker = new TabLeavingPicker<QTimeEdit>(parent);
    picker->setObjectName(objectName);
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    return picker;
}

// Pasted or dropped formatting arrives as plain text, and Tab moves the focus on instead of typing
// a tab. The bold that the window's font passes down is turned off for the typed text.
QTextEdit* richTextBox(const QString& objectName, const QString& toolTip, QWidget* parent)
{
    auto* box = new QTextEdit(parent);
    box->setObjectName(objectName);
    box->setAcceptRichText(false);
    box->setTabChangesFocus(true);
    box->setToolTip(toolTip);
    QFont font = box->font();
    font.setBold(false);
    box->setFont(font);
    return box;
}

// Each step runs through take, so a runner such as passOver can skip a step that fails and go on
// to the next; with no runner each step runs directly. title is captured by reference, so the
// runner must run each step before beginOpening returns.
void beginOpening(QWidget* window, const QString& title, const StepRunner& step)
{
    const StepRunner take = step ? step : [](const std::function<void()>& body) { body(); };
    take([] { QGuiApplication::clipboard()->clear(); });
    take([] { NewJobs(); });
    take([window, &title] {
        Cursor::busy();
        window->setWindowTitle(title);
    });
    take([window] { window->setWindowIcon(LoadIcon(QStringLiteral("images/orrimoor.ico"))); });
}

// The read is moved into rsShared and read back through sharedList, which throws when the read
// gave no list. Any exception is caught here, so closing the recordset, clearing the selection to
// -1 and restoring the pointer always happen. stable_sort keeps names that nameLess treats as
// equal in the order the read gave.
void fillChoiceList(QComboBox* box, std::unique_ptr<Recordset> list, const QString& field,
                    bool sorted)
{
    Cursor::busy();
    try {
        rsShared = std::move(list);
        FillComboBox(box, sharedList(), field);
        if (sorted) {
            QStringList names = entriesOf(box);
            std::stable_sort(names.begin(), names.end(), nameLess);
            box->clear();
            box->addItems(names);
        }
    } catch (...) {
    }
    CloseRecordset();
    box->setCurrentIndex(-1);
    Cursor::normal();
}

QString shortTime(const QTime& time)
{
    return formatValue(time, ColumnFormat::ShortTime);
}

// Each objectName optBox(i) follows the button's index in PriorityTexts. Setting autoExclusive
// makes buttons that share a parent exclusive without a QButtonGroup, and it is also what
// PriorityButton::siblings looks for.
PriorityButtons makePriorityButtons(QWidget* parent, const QString& toolTip)
{
    PriorityButtons buttons{};
    for (int i = 0; i < 3; ++i) {
        auto* button = new PriorityButton(QString::fromLatin1(PriorityTexts[i]), parent);
        button->setObjectName(QStringLiteral("optBox(%1)").arg(i));
        button->setToolTip(toolTip);
        button->setAutoExclusive(true);
        setForeground(button, DarkBlue);
        buttons[i] = button;
    }
    return buttons;
}

void colourPriority(const PriorityButtons& buttons)
{
    for (QRadioButton* button : buttons)
        setForeground(button, button->isChecked() ? PriorityRed : DarkBlue);
}

QString selectedPriority(const PriorityButtons& buttons)
{
    for (QRadioButton* button : buttons)
        if (button->isChecked())
            return button->text();
    return QString();
}

void selectPriority(const PriorityButtons& buttons, const QString& text)
{
    for (QRadioButton* button : buttons) {
        if (button->text() == text) {
            button->setChecked(true);
            colourPriority(buttons);
            return;
        }
    }
}

void clearPriority(const PriorityButtons& buttons)
{
    // An exclusive group keeps one button checked; lift that while clearing.
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(false);
    // The colour is reset here as well, because a programmatic uncheck emits no clicked signal and
    // so never reaches colourPriority.
    for (QRadioButton* button : buttons) {
        button->setChecked(false);
        button->setAutoExclusive(true);
        setForeground(button, DarkBlue);
    }
}

// The boxes follow CallerLimits order: caller, telephone, extension, e-mail. The extension box,
// index 2, is held to six widths of W, which is room for its five-character limit.
std::array<QLineEdit*, 4> callerBoxes(QWidget* parent)
{
    std::array<QLineEdit*, 4> boxes{};
    for (int i = 0; i < 4; ++i)
        boxes[i] = textBox(QStringLiteral("txtBox(%1)").arg(i), CallerLimits[i], parent);
    boxes[2]->setMaximumWidth(boxes[2]->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 6);
    return boxes;
}

std::array<QComboBox*, 3> ticketLists(QWidget* parent)
{
    std::array<QComboBox*, 3> lists{};
    for (int i = 0; i < 3; ++i)
        lists[i] = choiceList(QStringLiteral("cboBox(%1)").arg(i), parent);
    return lists;
}

// Only column 1 stretches, so the fields take any spare width while the captions in column 0 keep
// theirs.
QGridLayout* formGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(7);
    grid->setColumnStretch(1, 1);
    return grid;
}

// Fields span columns 1 to 3, except on the telephone row, where the telephone takes column 1 and
// the extension caption and box take columns 2 and 3. The key is left-aligned so it is not
// stretched. Example: six rows are placed, 0 to 5, so row leaves as 6 and the caller adds its next
// row there. Location comes before department on screen, unlike the order of the lists array.
QGridLayout* callerGrid(const TicketFields& fields, const CallerCaptions& captions, int& row,
                        QWidget* parent)
{
    QGridLayout* grid = formGrid();
    row = 0;
    grid->addWidget(caption(captions.key, parent), row, 0);
    grid->addWidget(fields.key, row++, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(caption(captions.caller, parent, captions.callerTip), row, 0);
    grid->addWidget(fields.text[0], row++, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("LOCATION"), parent), row, 0);
    grid->addWidget(fields.lists[2], row++, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("DEPARTMENT"), parent), row, 0);
    grid->addWidget(fields.lists[0], row++, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("TELEPHONE"), parent, captions.phoneTip), row, 0);
    grid->addWidget(fields.text[1], row, 1);
    grid->addWidget(caption(QStringLiteral("EXT"), parent), row, 2);
    grid->addWidget(fields.text[2], row++, 3);
    grid->addWidget(caption(QStringLiteral("EMAIL"), parent, captions.emailTip), row, 0);
    grid->addWidget(fields.text[3], row++, 1, 1, 3);
    return grid;
}

QHBoxLayout* priorityRow(const PriorityButtons& buttons)
{
    auto* row = new QHBoxLayout;
    for (QRadioButton* button : buttons)
        row->addWidget(button, 0, Qt::AlignHCenter);
    return row;
}

// buttons is written through the reference before any connection is made. Each lambda holds its
// own copy of the array, so it still reaches the three buttons after the caller's array is gone,
// and the connections end when parent is deleted.
QLabel* priorityChoice(QWidget* parent, const QString& toolTip, PriorityButtons& buttons)
{
    QLabel* label = heading(QStringLiteral("PRIORITY"), parent);
    label->setObjectName(QStringLiteral("lblText"));
    label->setToolTip(toolTip);
    buttons = makePriorityButtons(parent, toolTip);
    for (QRadioButton* button : buttons)
        QObject::connect(button, &QRadioButton::clicked, parent,
                         [buttons] { colourPriority(buttons); });
    return label;
}

// Location is never sorted, whatever sortNames says. Each list has its own read, so one failed
// read leaves only that list as it was.
void fillTicketLists(const TicketFields& fields, bool sortNames)
{
    fillChoiceList(fields.lists[0], jobs().LoadDepartments(), QStringLiteral("Dept"), sortNames);
    fillChoiceList(fields.lists[1], jobs().LoadTechs(), QStringLiteral("Tech"), sortNames);
    fillChoiceList(fields.lists[2], jobs().LoadLocations(), QStringLiteral("Location"));
}

// fields.stored is left as it is, so an update window keeps its stored department, technician and
// location.
void clearTicketFields(const TicketFields& fields)
{
    for (QComboBox* box : fields.lists)
        box->setCurrentIndex(-1);
    for (int i = 0; i < 4; ++i)
        showStoredText(fields.text[i], QString(), CallerLimits[i]);
    fields.problem->clear();
    clearPriority(fields.priority);
}

// Every check is worked out when the array is built; then only the first failing one, in array
// order, is reported. Example: with no caller and no department, only the caller message is shown
// and the caller box takes the focus. The priority check has no focus target. A call date equal to
// today passes, while tomorrow fails.
bool ticketIsComplete(const TicketFields& fields, const QString& lateDateMessage)
{
    struct Check
    {
        bool failed;
        QString message;
        QWidget* focus;
    };
    const QDate today = Clock::current().now().date();
    const auto unchosen = [&fields](int list) {
        return fields.lists[list]->currentIndex() < 0 && fields.stored[list].isEmpty();
    };
    const Check checks[] = {
        {fields.text[0]->text().isEmpty(),
         QStringLiteral("Please enter name of individual called in by. "), fields.text[0]},
        {unchosen(0), QStringLiteral("Please select Department for this Ticket. "),
         fields.lists[0]},
        {unchosen(1), QStringLiteral("Please select name of Technician assigned to this Ticket. "),
         fields.lists[1]},
        {unchosen(2), QStringLiteral("Please select Location for this Ticket. "), fields.lists[2]},
        {fields.problem->toPlainText().isEmpty(),
         QStringLiteral("Please enter a brief description of the problem. "), fields.problem},
        {fields.callDate->date() > today, lateDateMessage, fields.callDate},
        {selectedPriority(fields.priority).isEmpty(),
         QStringLiteral("Please select a Priority for this ticket. "), nullptr},
    };
    for (const Check& check : checks) {
        if (!check.failed)
            continue;
        Cursor::normal();
        Msg(check.message, MsgIcon::Exclamation);
        if (check.focus)
            check.focus->setFocus();
        return false;
    }
    return true;
}

QStringList ticketTexts(const TicketFields& fields)
{
    const auto chosen = [&fields](int list) {
        const QComboBox* box = fields.lists[list];
        return box->currentIndex() < 0 ? fields.stored[list] : box->currentText();
    };
    return {
        fields.key->text(),
        fields.text[0]->text(),
        chosen(0),
        fields.text[1]->text(),
        fields.text[2]->text(),
        fields.text[3]->text().toLower(),
        chosen(1),
        fields.problem->toPlainText(),
        chosen(2),
        selectedPriority(fields.priority),
        QString(),
    };
}

QTreeView* makeListView(QAbstractItemModel* model, std::initializer_list<int> widths,
                        std::function<void()> onRow, QWidget* parent)
{
    QTreeView* view =
        ::makeListView(model, QStringLiteral("lvTickets"), widths, std::move(onRow), parent);
    view->setMinimumHeight(view->fontMetrics().height() * 12);
    return view;
}

// The model is emptied before the read, so a failure shows no old rows. Inside endListFill's
// guard, an empty list returns early with the model still at zero rows, which makes endListFill
// show emptyText. onRows runs only when rows came back.
bool fillListView(RecordListModel* model, const std::function<std::unique_ptr<Recordset>()>& read,
                  const QString& errorTitle, const QString& emptyText,
                  const std::function<void(const Recordset&)>& onRows)
{
    Cursor::busy();
    model->clear();
    return endListFill(
        model,
        [&] {
            rsShared = read();
            const Recordset& list = sharedList();
            if (list.isEmpty())
                return;
            model->fill(list);
            if (onRows)
                onRows(list);
        },
        errorTitle, emptyText);
}

// Guarded answers whether last ran without failing. The recordset is closed and the pointer
// restored before any message is shown. Example: a failed read leaves done false and returns true
// with whatever rows the model holds, while a good read with no rows returns false. processEvents
// lets the view draw the new rows before the caller goes on.
bool endListFill(RecordListModel* model, const std::function<void()>& last,
                 const QString& errorTitle, const QString& emptyText)
{
    Cursor::busy();
    const bool done = Guarded(ErrorForm::Icon, errorTitle, last);
    CloseRecordset();
    Cursor::normal();
    if (done && model->rowCount() == 0) {
        Msg(emptyText, MsgIcon::Critical);
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

// Each widget is chained after the one before it, and only the first takes the focus. An empty
// list does nothing, and a single widget only takes the focus.
void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        else
            widget->setFocus();
        previous = widget;
    }
}

QToolButton* makeHelpIcon(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("imgBox"));
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setHelpPicture(QToolButton* imgBox)
{
    const QString picture = QStringLiteral("images/help.ico");
    LoadPicture(picture); // the missing-file failure of every picture
    // The drawing stays sharp at any screen scale; the icon file holds 32 pixels only.
    const QString drawing = ProgramPath(QStringLiteral("images/help.svg"));
    // Both paths are resolved through ProgramPath, and the icon file is used only when no drawing
    // file is there.
    imgBox->setIcon(QFile::exists(drawing) ? QIcon(drawing) : QIcon(ProgramPath(picture)));
}

// Only the shared Jobs' last failure is examined: no failure, or any other number, answers false
// and leaves the list alone. The key is trimmed before the lookup, and a row already gone still
// answers true.
bool dropIfGone(RecordListModel* tickets, const QString& ticketKey)
{
    const AppError* failure = jobs().lastFailure();
    if (!failure || failure->number() != AppError::NoCurrentRecord)
        return false;
    const int row = tickets->findKey(ticketKey.trimmed());
    if (row >= 0)
        tickets->removeRow(row);
    return true;
}

// Answers true for every ChangedMeanwhile failure, even when the row is missing or the ticket
// cannot be read again, so the caller treats the write as handled in each of those cases. An OPEN
// ticket replaces its row in place, and any other status removes the row.
bool showIfChanged(RecordListModel* tickets, QTreeView* view, const QString& ticketKey)
{
    const AppError* failure = jobs().lastFailure();
    if (!failure || failure->number() != AppError::ChangedMeanwhile)
        return false;
    const QString key = ticketKey.trimmed();
    const int row = tickets->findKey(key);
    if (row < 0)
        return true;
    // The row stays where it is, so that the selection and the fields stay
    // as they are; a ticket closed meanwhile leaves the list of open ones,
    // the typed input staying in the fields.
    const Jobs::List now = jobs().LoadTicket(key);
    if (!now || now->isEmpty())
        return true;
    if (now->text(QStringLiteral("Status")) == QLatin1String("OPEN")) {
        tickets->replaceRow(row, *now);
        return true;
    }
    // No other row is chosen in its place: that would fill the fields.
    QItemSelectionModel* selection = view->selectionModel();
    {
        const QSignalBlocker quiet(selection);
        tickets->removeRow(row);
        selection->clear();
    }
    // Blocked signals also keep the view from hearing of the change, so the viewport is repainted
    // by hand once the blocker is gone.
    view->viewport()->update();
    return true;
}

// The pointer is made normal first, so the question is never asked under a busy pointer; any
// answer but Yes returns without the sheet.
void offerTicketSheet(const QString& question, const QString& ticketKey)
{
    Cursor::normal();
    if (Msg(question, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::Yes) != MsgAnswer::Yes)
        return;
    // The sheet shows its own printer messages and cascades the main window.
    Registry::runAction(RegistryName::Action::TicketSheet, ticketKey);
}

// Throws AppError ObjectNotSet when rsShared holds nothing, so a read that gave no list fails at
// its first use.
const Recordset& sharedList()
{
    if (!rsShared)
        throw AppError(AppError::ObjectNotSet,
                       QStringLiteral("Object variable or With block variable not set"));
    return *rsShared;
}

// Example: a highest ID of 41 gives 42, while NULL or 0 gives 1; a negative, unreadable or maximal
// value leaves 0. Any exception from the read is caught and gives 0, and the recordset is closed
// in every case.
qint64 nextTicketNumber()
{
    qint64 number = 0;
    try {
        rsShared = jobs().FetchTicketID();
        const QVariant highest = sharedList().value(QStringLiteral("NewTicketID"));
        bool readable = true; // an empty table has no highest number: 0
        const qint64 value = highest.isNull() ? 0 : highest.toLongLong(&readable);
        // A number below zero is no key, and one at the top of the range has no
        // successor.
        if (readable && value >= 0 && value < std::numeric_limits<qint64>::max())
            number = value == 0 ? 1 : value + 1;
    } catch (...) {
        // No key then; the operator sees the component's own box, if any.
    }
    CloseRecordset();
    return number;
}

} // namespace Tickets
