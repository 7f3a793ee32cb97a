/*
 * One window class serves the three kinds of reference-data form a RefWindowSpec describes: Add,
 * Update (with a list of records) and Company. The constructor builds the controls from the spec
 * and then load fills the drop-down lists, the record list and, for Company, the boxes from the
 * stored row. Reads and writes go through the component returned by jobs() and the shared rsShared
 * holder, which the handlers close with CloseRecordset before and after each use. The chosen
 * record lives in three places that must change together: lblID holds its key, strOldName its
 * joined name columns for a rename, and m_shown its values as read. Save, Delete and Reload pick
 * the spec's write, remove or load member by kind and report failures through Guarded or the
 * spec's message texts.
 */
#include "RefWindow.h"

#include "ChangeNoticeLabel.h"
#include "FormHelpers.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "Services.h"
#include "modGlobal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString NoRecordsMatching = QStringLiteral("No records found matching selected Item! ");
const QString NoRecordSelected = QStringLiteral("No record selected! ");

// A list the component could not give is the same fault as reading an empty holder.
Recordset& sharedList()
{
    // An empty holder throws ObjectNotSet, so allocateKey's failure reaches the guard around Save
    // instead of being read through a null pointer.
    if (!rsShared)
        throw AppError(AppError::ObjectNotSet,
                       QStringLiteral("Object variable or With block variable not set"));
    return *rsShared;
}

// What another desk changes that the window shows, told by the list it reads.
unsigned changesShown(const RefWindowSpec& spec)
{
    // Compares member-function pointers; any loader not listed here, the company's among them,
    // counts as the company.
    if (spec.loadList == &Jobs::LoadTechs)
        return Changes::Technicians;
    if (spec.loadList == &Jobs::LoadDepartments)
        return Changes::Departments;
    if (spec.loadList == &Jobs::LoadLocations)
        return Changes::Locations;
    return Changes::Company;
}

QString namesShown(unsigned kinds)
{
    // A single change kind is expected; any other or combined value is named as the company.
    switch (kinds) {
    case Changes::Technicians:
        return QStringLiteral("technicians");
    case Changes::Departments:
        return QStringLiteral("departments");
    case Changes::Locations:
        return QStringLiteral("locations");
    default:
        return QStringLiteral("the company");
    }
}

// Runs a handler body; a failure shows the plain error box with text, or
// nothing at all when the window has no text for it.
bool guardedOrQuiet(const QString& text, const std::function<void()>& body)
{
    // With text a failure shows the plain error form; with empty text every exception is swallowed
    // and only the false result tells of it.
    if (!text.isEmpty())
        return Guarded(ErrorForm::Plain, text, body);
    try {
        body();
        return true;
    } catch (...) {
        return false;
    }
}

QString applyCase(const QString& text, TextCase textCase)
{
    // AsTyped leaves the text unchanged, as does any value not listed.
    switch (textCase) {
    case TextCase::Lower:
        return text.toLower();
    case TextCase::Upper:
        return text.toUpper();
    case TextCase::AsTyped:
        break;
    }
    return text;
}

// QLineEdit's own default: a box without a limit of ours.
constexpr int NoTypingLimit = 32767;

int typingLimit(const RefField& field)
{
    // A maxLength of zero or less means no limit of ours, so 32767 is used.
    return field.maxLength > 0 ? field.maxLength : NoTypingLimit;
}

// Box widths follow the longest input, so short fields look short.
int boxWidth(const QWidget* widget, int characters)
{
    // No length gives 40 characters; others are held between 6 and 35: 3 becomes 6, 50 becomes 35.
    // With a digit 7 px wide and a length of 10 the box is 7 * (10 + 3) = 91 px.
    const int chars = characters <= 0 ? 40 : qBound(6, characters, 35);
    const QFontMetrics metrics = widget->fontMetrics();
    // Digits run wider than the average letter; telephone numbers must fit.
    const int charWidth =
        qMax(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
    return charWidth * (chars + 3);
}

} // namespace

// The controls must exist before load fills them; with WA_DeleteOnClose, closing the window also
// deletes it.
RefWindow::RefWindow(const RefWindowSpec& spec, QWidget* parent) : QWidget(parent), m_spec(spec)
{
    setObjectName(m_spec.name);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    buildControls();
    load();
}

void RefWindow::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);

    auto* heading = plainLabel(m_spec.heading, this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() + 4);
    heading->setFont(headingFont);
    outer->addWidget(heading);

    // Only the Update kind has a record list, so m_model and m_listView stay null for Add and
    // Company.
    if (m_spec.kind == RefKind::Update) {
        m_model = new RecordListModel(m_spec.columns, this);
        m_model->keepRecords();
        m_listView = makeListView(
            m_model, m_spec.listView, {}, [this] { listClick(); }, this);
        m_listView->setMinimumSize(720, 170);
        m_listView->header()->setStretchLastSection(true);
        // A click beside the rows or a Ctrl+click takes the highlight away:
        // with no row highlighted no record is selected for Save and Delete.
        connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (!m_listView->selectionModel()->hasSelection()) {
                lblID->clear();
                strOldName.clear();
            }
        });
        outer->addWidget(m_listView, 1);
    }
    // The lists of another desk's records; the company window reads its row
    // again with Reload, which F5 runs too.
    if (m_spec.kind != RefKind::Add) {
        // Add windows get no change notice, so lblChanges stays null for them; the callback reads
        // the company row again or refreshes the list by kind.
        const unsigned kinds = changesShown(m_spec);
        lblChanges = new ChangeNoticeLabel(
            kinds, namesShown(kinds),
            [this] { m_spec.kind == RefKind::Company ? readCompany() : refreshList(); }, this);
        outer->addLayout(countAndChanges(nullptr, lblChanges));
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    QHBoxLayout* row = nullptr;
    int rowIndex = -1;
    // Each field gets a label and an input; a field marked besidePrevious joins the row before it,
    // otherwise it starts a new grid row.
    for (int i = 0; i < m_spec.fields.size(); ++i) {
        const RefField& field = m_spec.fields[i];
        auto* label = plainLabel(field.label, this);
        label->setObjectName(QStringLiteral("lblBox(%1)").arg(i));

        QWidget* input = nullptr;
        // Drop-down lists take no typing and have the width of a 35-character box.
        if (field.isList()) {
            auto* list = new QComboBox(this);
            list->setEditable(false);
            list->setFixedWidth(boxWidth(this, 35));
            input = list;
        } else {
            auto* box = new QLineEdit(this);
            // Without a positive maxLength the box keeps QLineEdit's own limit, the same 32767 as
            // NoTypingLimit.
            if (field.maxLength > 0)
                box->setMaxLength(field.maxLength);
            if (field.centred)
                box->setAlignment(Qt::AlignCenter);
            box->setFixedWidth(boxWidth(this, field.maxLength));
            input = box;
        }
        input->setObjectName(field.control);
        label->setBuddy(input);
        // m_controls maps the spec's control names to widgets; control() looks them up there.
        m_controls.insert(field.control, input);

        // Inserting before count() - 1 keeps the trailing stretch last: [input, stretch] becomes
        // [input, spacing, label, input2, stretch]. A besidePrevious first field has no row yet
        // and starts one.
        if (field.besidePrevious && row) {
            row->insertSpacing(row->count() - 1, 12);
            row->insertWidget(row->count() - 1, label);
            row->insertWidget(row->count() - 1, input);
            continue;
        }
        ++rowIndex;
        row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(input);
        row->addStretch(1);
        grid->addWidget(label, rowIndex, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addLayout(row, rowIndex, 1);
    }
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);

    if (m_spec.kind == RefKind::Update) {
        // Hidden; it holds the key of the chosen record and exists only for Update, so clear and
        // readCompany test it for null.
        lblID = plainLabel(QString(), this);
        lblID->setObjectName(QStringLiteral("lblID"));
        lblID->setVisible(false);
    }

    auto button = [this](const QString& name, const QString& text, void (RefWindow::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setMinimumWidth(96);
        // Focus does not make a button the default one.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto buttonRow = [outer](std::initializer_list<QPushButton*> buttons) {
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        for (QPushButton* b : buttons)
            line->addWidget(b);
        line->addStretch(1);
        outer->addLayout(line);
    };
    auto* cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("&Save"), &RefWindow::save);
    QPushButton* cmdReload = nullptr;
    if (m_spec.kind == RefKind::Company)
        cmdReload =
            button(QStringLiteral("cmdReload"), QStringLiteral("&Reload"), &RefWindow::readCompany);
    auto* cmdClear =
        button(QStringLiteral("cmdClear"), QStringLiteral("&Clear"), &RefWindow::clear);
    QPushButton* cmdDelete = nullptr;
    if (m_spec.kind == RefKind::Update)
        cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"),
                           &RefWindow::deleteRecord);
    auto* cmdExit =
        button(QStringLiteral("cmdExit"), QStringLiteral("e&Xit"), &RefWindow::exitWindow);

    outer->addSpacing(4);
    QList<QPushButton*> buttons;
    // Each list of buttons follows its row order, so the tab chain built below matches what is
    // seen.
    switch (m_spec.kind) {
    case RefKind::Add:
        buttonRow({cmdSave, cmdClear, cmdExit});
        buttons = {cmdSave, cmdClear, cmdExit};
        break;
    case RefKind::Update:
        buttonRow({cmdSave, cmdClear, cmdDelete});
        buttonRow({cmdExit});
        buttons = {cmdSave, cmdClear, cmdDelete, cmdExit};
        break;
    case RefKind::Company:
        buttonRow({cmdSave, cmdReload, cmdClear, cmdExit});
        buttons = {cmdSave, cmdReload, cmdClear, cmdExit};
        break;
    }
    // Without a list nothing should grow: a window stretched by tiling keeps
    // its heading and fields together at the top.
    if (!m_listView)
        outer->addStretch(1);

    // Tab goes through the window as it reads: the list, the fields top to
    // bottom (left to right within a row), the buttons.
    QList<QWidget*> chain;
    if (m_listView)
        chain.append(m_listView);
    for (const RefField& field : m_spec.fields)
        chain.append(m_controls.value(field.control));
    for (QPushButton* b : std::as_const(buttons))
        chain.append(b);
    // Links each widget to the next in the chain, so Tab follows the order collected above.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    exitOnEscape(this, [this] { exitWindow(); });
    // The window never shrinks below the size its layout was designed at.
    keepDesignedSize(this, QSize());
}

void RefWindow::load()
{
    // If the caption step fails, its error shows and no list is filled.
    const bool opened = Guarded(ErrorForm::Plain, m_spec.loadError, [this] {
        NewJobs();
        Cursor::busy();
        setWindowTitle(m_spec.captionText + QLatin1String(AppTitle) + m_spec.separator +
                       versionFull());
        setWindowIcon(LoadIcon(QStringLiteral("images/orrimoor.ico")));
        Cursor::normal();
    });
    if (!opened)
        return;
    // A fill names either the record list or a field's drop-down list; one that names neither does
    // nothing.
    for (const RefFill& fill : m_spec.fills) {
        if (fill.control == m_spec.listView) {
            fillListView();
            continue;
        }
        for (const RefField& field : m_spec.fields)
            if (field.control == fill.control)
                fillList(field, fill.errorText);
    }
    if (m_spec.kind == RefKind::Company)
        readCompany();
    // Nothing is chosen after opening, so no Save carries a rename.
    strOldName.clear();
}

void RefWindow::fillList(const RefField& field, const QString& errorText)
{
    auto* list = qobject_cast<QComboBox*>(control(field.control));
    Cursor::busy();
    guardedOrQuiet(errorText, [list, &field] {
        CloseRecordset();
        // Calls the field's source member on the component; its result replaces whatever rsShared
        // held.
        rsShared = (jobs().*field.source)();
        if (!rsShared)
            return; // no list at all: the drop-down list stays as it is
        // An empty list skips the column check; a list with rows but without the column throws
        // ItemNotFound, shown with errorText or swallowed.
        if (!rsShared->isEmpty() && rsShared->columnIndex(field.sourceColumn) < 0)
            throw AppError(AppError::ItemNotFound,
                           QStringLiteral("Item cannot be found in the collection corresponding "
                                          "to the requested name or ordinal."));
        FillComboBox(list, *rsShared, field.sourceColumn);
    });
    // Closed again outside the guard, so a throw in the fill does not leave rsShared open;
    // setCurrentIndex(-1) leaves no entry chosen.
    CloseRecordset();
    list->setCurrentIndex(-1);
    Cursor::normal();
}

void RefWindow::fillListView()
{
    lblChanges->listRead();
    Cursor::busy();
    // The model is emptied before the read, so a failed read leaves an empty list.
    m_model->clear();
    bool empty = false;
    const bool filled = Guarded(ErrorForm::Icon, m_spec.listError, [this, &empty] {
        CloseRecordset();
        // Copied first: GCC's sanitizer build takes the member pointer for
        // uninitialised when it is called through straight from the window's description.
        const auto load = m_spec.loadList;
        Jobs& component = jobs();
        // No list is the read's own failure (an unreachable server, a file
        // that cannot be opened), shown in the list's error form.
        rsShared = ListOrFailure(component, (component.*load)());
        const Recordset& list = *rsShared;
        empty = list.isEmpty();
        m_model->fill(list);
    });
    CloseRecordset();
    QHeaderView* header = m_listView->header();
    // Columns fit their contents first, then each gains 14 px.
    header->resizeSections(QHeaderView::ResizeToContents);
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, header->sectionSize(column) + 14);
    Cursor::normal();
    // Only a read that succeeded and found no rows gives this message and clears the fields; a
    // failed read has already shown its error.
    if (filled && empty) {
        Msg(NoRecordsMatching, MsgIcon::Critical);
        clear();
    }
}

void RefWindow::refreshList()
{
    // Emptying the model drops the selection, and the selection handler then clears lblID and
    // strOldName, so both are kept here and put back only when keepChosenRow finds the row again.
    const QString chosen = lblID->text();
    const QString name = strOldName;
    fillListView();
    if (keepChosenRow(m_listView, *m_model, chosen)) {
        lblID->setText(chosen);
        strOldName = name;
    }
}

void RefWindow::listClick()
{
    Guarded(ErrorForm::Icon, m_spec.clickError, [this] {
        Cursor::busy();
        strOldName.clear();
        const int row = chosenRow(m_listView, *m_model);
        if (row < 0)
            return;
        // m_shown keeps the record as read, for writes and deletes that take the shown values.
        lblID->setText(m_model->key(row));
        m_shown = m_model->record(row);
        for (const RefField& field : m_spec.fields) {
            const QString text = m_model->text(row, columnOf(field.column));
            if (auto* list = qobject_cast<QComboBox*>(control(field.control))) {
                SelectComboText(list, text); // a name no longer listed leaves the list as it was
            } else if (auto* box = qobject_cast<QLineEdit*>(control(field.control))) {
                // The leading blank goes again at Save; a text that fills the
                // limit goes in without it, and a longer one whole.
                const int limit = typingLimit(field);
                // With a limit of 10, "ABC" shows as " ABC"; a 10-character text shows unchanged.
                showStoredText(box, text.size() < limit ? QLatin1Char(' ') + text : text, limit);
            }
        }
        // The old name joins the oldNameColumns with one blank: values "A" and "B" give "A B".
        QStringList name;
        for (const QString& column : m_spec.oldNameColumns)
            name.append(m_model->text(row, columnOf(column)));
        strOldName = name.join(QLatin1Char(' '));
        Cursor::normal();
    });
}

void RefWindow::save()
{
    // A check that stops a save returns without throwing, so only an exception reaches this
    // cleanup.
    const bool done = guardedOrQuiet(m_spec.saveError, [this] {
        switch (m_spec.kind) {
        case RefKind::Add:
            saveNew();
            break;
        case RefKind::Update:
            saveUpdate();
            break;
        case RefKind::Company:
            saveCompany();
            break;
        }
    });
    if (!done) {
        CloseRecordset();
        if (m_spec.kind == RefKind::Update)
            strOldName.clear();
        Cursor::normal();
    }
}

void RefWindow::saveNew()
{
    // Trimmed first, so the field checks and the record see the trimmed texts.
    trimTextBoxes();
    Cursor::busy();
    // requiredFieldsPresent has already shown its message and reset the cursor.
    if (!requiredFieldsPresent())
        return;
    // The new key comes from allocateKey and takes slot 0 of the record.
    QStringList record = buildArray(allocateKey());
    const bool saved = (jobs().*m_spec.write)(record);
    Cursor::normal();
    if (!saved) {
        Msg(m_spec.notDoneText, MsgIcon::Critical);
        return;
    }
    // The answer defaults to No; the fields are cleared either way, and any answer but Yes closes
    // the window.
    const MsgAnswer another =
        Msg(m_spec.doneText, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
    clear();
    if (another != MsgAnswer::Yes)
        exitWindow();
}

void RefWindow::saveUpdate()
{
    // Save needs a chosen record: lblID is empty until a row is clicked.
    if (lblID->text().isEmpty()) {
        Msg(NoRecordSelected, MsgIcon::Exclamation);
        return;
    }
    trimTextBoxes();
    Cursor::busy();
    if (!requiredFieldsPresent())
        return;
    QStringList record = buildArray(lblID->text());
    // The old name follows the spec's fields, so the write can find a renamed record.
    record.append(strOldName);
    // The shown-values write is used when the spec has one, passing the record as it was read.
    const bool updated = m_spec.writeShown ? (jobs().*m_spec.writeShown)(record, m_shown)
                                           : (jobs().*m_spec.write)(record);
    Cursor::normal();
    // Whatever the outcome, the next Save must not carry a rename again.
    strOldName.clear();
    if (!updated) {
        Msg(m_spec.notDoneText, MsgIcon::Critical);
        // Refreshes the row from storage when the failure was a change made meanwhile.
        showIfChanged(lblID->text());
        return;
    }
    const MsgAnswer another =
        Msg(m_spec.doneText, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
    clear();
    if (another != MsgAnswer::Yes) {
        exitWindow();
        return;
    }
    // After Yes the list is read again and focus goes to the spec's control, when it exists.
    fillListView();
    if (QWidget* next = control(m_spec.focusAfterUpdate))
        next->setFocus();
}

void RefWindow::saveCompany()
{
    trimTextBoxes();
    Cursor::busy();
    if (!requiredFieldsPresent())
        return;
    // The company row has no key, so slot 0 is left to the fields and completeArray.
    QStringList record = buildArray(QString());
    const bool saved = m_spec.writeShown ? (jobs().*m_spec.writeShown)(record, m_shown)
                                         : (jobs().*m_spec.write)(record);
    Cursor::normal();
    if (!saved) {
        Msg(m_spec.notDoneText, MsgIcon::Critical);
        return;
    }
    // What the main window, the splash and the report headings show.
    try {
        // Refreshes the company texts other windows show; any exception from it is ignored.
        Registry::runAction(RegistryName::Action::ReloadCompany);
    } catch (...) {
        // The row is saved; a failed refresh is no failed save.
    }
    Msg(m_spec.doneText, MsgIcon::Information);
    exitWindow();
}

void RefWindow::deleteRecord()
{
    if (lblID->text().isEmpty()) {
        Msg(NoRecordSelected, MsgIcon::Exclamation);
        return;
    }
    try {
        Cursor::busy();
        // The shown-values remove is used when the spec has one, passing m_shown as read.
        const bool deleted = m_spec.removeShown
                                 ? (jobs().*m_spec.removeShown)(lblID->text(), m_shown)
                                 : (jobs().*m_spec.remove)(lblID->text());
        Cursor::normal();
        if (!deleted) {
            Msg(m_spec.notDeletedText, MsgIcon::Exclamation);
            showIfChanged(lblID->text());
            return;
        }
        const MsgAnswer another =
            Msg(m_spec.deletedQuestion, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
        clear();
        if (another != MsgAnswer::Yes) {
            exitWindow();
            return;
        }
        // After Yes the list is read again, painted at once and given the focus.
        fillListView();
        repaint();
        m_listView->setFocus();
    } catch (...) {
        // Any exception ends Delete here with only the cursor reset.
        Cursor::normal();
    }
}

void RefWindow::clear()
{
    // Every field is emptied: text boxes to no text, drop-down lists to no entry.
    for (const RefField& field : m_spec.fields) {
        QWidget* input = control(field.control);
        // setText, not clear(): an emptied box holds nothing typed.
        if (auto* box = qobject_cast<QLineEdit*>(input))
            showStoredText(box, QString(), typingLimit(field));
        else if (auto* list = qobject_cast<QComboBox*>(input))
            list->setCurrentIndex(-1);
    }
    if (lblID)
        lblID->clear();
    strOldName.clear();
    Cursor::normal();
    // Focus goes to the first text box of the spec, if the window has one.
    if (QLineEdit* first = firstTextBox())
        first->setFocus();
}

void RefWindow::readCompany()
{
    // The Company window has a change notice; the null test covers windows without one.
    if (lblChanges)
        lblChanges->listRead();
    Cursor::busy();
    try {
        CloseRecordset();
        rsShared = (jobs().*m_spec.loadList)();
        m_shown.clear();
        if (rsShared) {
            // Every row fills the boxes, so a later row's values overwrite an earlier one's; only
            // the row with ConfigID "C0" is copied whole into m_shown.
            for (rsShared->MoveFirst(); !rsShared->isEOF(); rsShared->MoveNext()) {
                if (rsShared->text(QStringLiteral("ConfigID")) == QLatin1String("C0"))
                    for (const QString& column : rsShared->columns())
                        m_shown.insert(column, rsShared->value(column));
                for (const RefField& field : m_spec.fields) {
                    // Each field has its own try, so a column that cannot be read skips that field
                    // only.
                    try {
                        const QVariant value = rsShared->value(field.column);
                        // A column without a value leaves its box as it was.
                        if (!value.isNull())
                            showStoredText(qobject_cast<QLineEdit*>(control(field.control)),
                                           value.toString(), typingLimit(field));
                    } catch (...) {
                    }
                }
            }
        }
    } catch (...) {
        // A failed read leaves every box as it was.
    }
    CloseRecordset();
    Cursor::normal();
}

void RefWindow::showIfChanged(const QString& key)
{
    // Only a failure numbered ChangedMeanwhile, in a window with a record list, leads to a
    // refresh.
    const AppError* failure = jobs().lastFailure();
    if (!failure || failure->number() != AppError::ChangedMeanwhile || !m_model)
        return;
    // A key not in the model leaves the list unchanged.
    const int row = m_model->findKey(key.trimmed());
    if (row < 0)
        return;
    // The whole list is read again (the reference lists are short) and only
    // this row taken from it, so that the selection and the fields stay.
    const Jobs::List list = (jobs().*m_spec.loadList)();
    if (!list)
        return;
    // The key column is the field of the spec's first column; when the list lacks it the loop does
    // not run.
    const int keyColumn = list->columnIndex(m_spec.columns.value(0).field);
    for (int r = 0; keyColumn >= 0 && r < list->rowCount(); ++r) {
        if (list->at(r, keyColumn).toString() != key.trimmed())
            continue;
        QStringList columns = list->columns();
        // The matching row becomes a one-row Recordset that replaces the model's row in place.
        QList<QVariantList> rows{QVariantList()};
        for (int c = 0; c < list->columnCount(); ++c)
            rows[0].append(list->at(r, c));
        m_model->replaceRow(row, Recordset(columns, rows));
        return;
    }
}

void RefWindow::trimTextBoxes()
{
    // The trim sets texts, which would mark edited boxes as unedited: a Save
    // that stops on a field check or fails has saved nothing of them.
    QList<QLineEdit*> edited;
    // The modified flags are collected before trimming and set again after it.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        if (box->isModified())
            edited.append(box);
    TrimTextBoxes(this);
    for (QLineEdit* box : std::as_const(edited))
        box->setModified(true);
}

void RefWindow::exitWindow()
{
    UnloadWindow(this);
}

bool RefWindow::requiredFieldsPresent()
{
    // Checks run in spec order; the first empty one shows its message, resets the cursor, takes
    // the focus and stops.
    for (const RefRequired& required : m_spec.required) {
        QWidget* input = control(required.control);
        const auto* list = qobject_cast<QComboBox*>(input);
        const auto* box = qobject_cast<QLineEdit*>(input);
        // A control that is neither a drop-down list nor a text box counts as empty.
        const QString text = list ? list->currentText() : box ? box->text() : QString();
        if (text.isEmpty()) {
            Msg(required.message, MsgIcon::Exclamation);
            Cursor::normal();
            input->setFocus();
            return false;
        }
    }
    return true;
}

QString RefWindow::allocateKey()
{
    // sharedList throws when fetchId gives no list, so a new record is never keyed from nothing.
    CloseRecordset();
    rsShared = (jobs().*m_spec.fetchId)();
    Recordset& list = sharedList();
    list.MoveFirst();
    const QVariant highest = list.value(m_spec.fetchColumn);
    CloseRecordset();
    // No value or 0 gives 1, otherwise the highest plus one: prefix "P" with 41 gives "P42".
    const qlonglong number = highest.isNull() ? 0 : highest.toLongLong();
    return m_spec.keyPrefix + QString::number(number == 0 ? 1 : number + 1);
}

QStringList RefWindow::buildArray(const QString& key) const
{
    // Every field's arrayPos must lie below arraySize; unfilled slots stay empty strings.
    QStringList record(m_spec.arraySize);
    if (m_spec.kind != RefKind::Company)
        record[0] = key;
    for (const RefField& field : m_spec.fields)
        record[field.arrayPos] = fieldValue(field);
    // completeArray, when set, may fill or change slots after the fields.
    if (m_spec.completeArray)
        m_spec.completeArray(record);
    return record;
}

QString RefWindow::fieldValue(const RefField& field) const
{
    const QWidget* input = control(field.control);
    // A drop-down list gives its text as shown; a text box gives its text in the field's case.
    if (const auto* list = qobject_cast<const QComboBox*>(input))
        return list->currentText();
    return applyCase(qobject_cast<const QLineEdit*>(input)->text(), field.textCase);
}

QWidget* RefWindow::control(const QString& name) const
{
    // The list view's name gives the list; any other name goes to the map, with null for names not
    // there.
    if (m_listView && name == m_spec.listView)
        return m_listView;
    return m_controls.value(name);
}

QLineEdit* RefWindow::firstTextBox() const
{
    for (const RefField& field : m_spec.fields)
        if (auto* box = qobject_cast<QLineEdit*>(control(field.control)))
            return box;
    return nullptr;
}

int RefWindow::columnOf(const QString& field) const
{
    // Matching ignores case; a field not among the columns gives -1.
    for (int i = 0; i < m_spec.columns.size(); ++i)
        if (m_spec.columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
