#include "frmAddTicket.h"

#include "KeyWordMarks.h"
#include "ListFill.h"
#include "RegistryNames.h"
#include "Services.h"
#include "modGlobal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

using namespace Tickets;

namespace {
const QString SheetQuestion =
    QStringLiteral("Do you want to review or print this Open Ticket Record?");
const QString LoadProblemError = QStringLiteral("LoadProblem Load Error ");

// The pause in the typing of a problem after which the suggestions are read.
constexpr int SuggestPauseMs = 600;

enum ResultColumn
{
    ColKey,
    ColProblem,
    ColSolution,
    ColDept,
    ColCaller,
    ColLocation = 8
};

QList<ListColumn> resultColumns()
{
    return {
        {QStringLiteral("TICKET NO."), QStringLiteral("TicketID"), ColumnFormat::Text,
         ColumnSort::Number},
        {QStringLiteral("PROBLEM"), QStringLiteral("Problem")},
        {QStringLiteral("SOLUTION"), QStringLiteral("Solution")},
        {QStringLiteral("DEPARTMENT"), QStringLiteral("Dept"), ColumnFormat::Text,
         ColumnSort::Name},
        {QStringLiteral("CALLER"), QStringLiteral("Caller"), ColumnFormat::Text, ColumnSort::Name},
        {QStringLiteral("CALL DATE"), QStringLiteral("DateIn"), ColumnFormat::ShortDate},
        {QStringLiteral("CALL TIME"), QStringLiteral("TimeIn"), ColumnFormat::ShortTime},
        {QStringLiteral("TECHNICIAN"), QStringLiteral("Tech"), ColumnFormat::Text,
         ColumnSort::Name},
        {QStringLiteral("LOCATION"), QStringLiteral("Location"), ColumnFormat::Text,
         ColumnSort::Name},
    };
}

} // namespace

// A search's rows on their way from the read's thread to the window: what
// the read hands over is queued under a lock, and the window is woken once
// for whatever has queued up by the time it looks.
class frmAddTicket::SearchFeed final : public RowStream
{
public:
    struct Step
    {
        enum Kind
        {
            Rows,
            Reverse,
            Order
        };
        Kind kind = Rows;
        std::unique_ptr<Recordset> part;
        int first = 0;
        int column = 0;
    };

    explicit SearchFeed(std::function<void()> wake) : m_wake(std::move(wake)) {}

    void rows(std::unique_ptr<Recordset> part) override
    {
        push({Step::Rows, std::move(part), 0, 0});
    }
    void reverse(int first) override { push({Step::Reverse, nullptr, first, 0}); }
    void order(int first, int column) override { push({Step::Order, nullptr, first, column}); }

    std::vector<Step> take()
    {
        const std::lock_guard lock(m_mutex);
        m_woken = false;
        return std::exchange(m_steps, {});
    }

private:
    void push(Step step)
    {
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            m_steps.push_back(std::move(step));
            wake = !std::exchange(m_woken, true);
        }
        if (wake)
            m_wake();
    }

    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::vector<Step> m_steps;
    bool m_woken = false;
};

frmAddTicket::frmAddTicket(QWidget* parent)
    : QWidget(parent), m_searchCall([](Jobs& component, const QString& keyWord, RowStream& out) {
          return component.SearchProblem(keyWord, out);
      }),
      m_suggestCall(
          [](Jobs& component, const QString& problem) { return component.SuggestTickets(problem); })
{
    prepareWindow(this, RegistryName::Window::AddTicket);
    buildControls();
    if (load()) {
        showNextTicketKey();
        fillTicketLists(fields(), true);
    }
}

void frmAddTicket::buildControls()
{
    lblHeader = headerLabel(this);

    // Left half: the ticket being entered.
    lblTicketID = keyLabel(this);
    txtBox = callerBoxes(this);
    const QString callerTip = QStringLiteral(" Name of individual calling in the problem ");
    const QString phoneTip = QStringLiteral(" Telephone number of individual calling ");
    const QString emailTip = QStringLiteral(" Email address of individual calling ");
    txtBox[0]->setToolTip(callerTip);
    txtBox[1]->setToolTip(phoneTip);
    txtBox[3]->setToolTip(emailTip);

    cboBox = ticketLists(this);
    cboBox[1]->setToolTip(QStringLiteral(" Technician assigned to work this ticket  "));

    datDate = datePicker(QStringLiteral("datBox(0)"), this);
    datTime = timePicker(QStringLiteral("datBox(1)"), this);

    rtBox[0] = richTextBox(
        QStringLiteral("rtBox(0)"),
        QStringLiteral(" Description of problem limited to 250 characters max! "), this);

    const QString priorityTip = QStringLiteral(" Select the Priority of this ticket ");
    lblText = priorityChoice(this, priorityTip, optBox);

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClear = new QPushButton(QStringLiteral("&Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdClear->setToolTip(
        QStringLiteral(" Clears all fields on this form except the Ticket Number "));
    cmdExit = new QPushButton(QStringLiteral("e&Xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    // Solved tickets like the problem being typed. The list is an aid beside
    // the form: it never takes the focus by itself, and Tab passes it by.
    m_suggestions = new RecordListModel(resultColumns(), this);
    lvSuggestions = ::makeListView(
        m_suggestions, QStringLiteral("lvSuggestions"), {80, 190, 200},
        [this] { showChosen(lvSuggestions, *m_suggestions, QString()); }, this);
    for (int column = ColDept; column < m_suggestions->columnCount(); ++column)
        lvSuggestions->setColumnHidden(column, true);
    lvSuggestions->setFocusPolicy(Qt::ClickFocus);
    // A narrow pane: no scroll bar takes a row; long texts end in an ellipsis.
    lvSuggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its room comes out of the problem box's: the window opens at the size
    // it had without it.
    lvSuggestions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    lvSuggestions->setMinimumHeight(std::max(lvSuggestions->fontMetrics().height() * 4,
                                             lvSuggestions->minimumSizeHint().height()));
    lvSuggestions->setToolTip(
        QStringLiteral(" Solved tickets like the problem typed: click to see the solution "));

    int row = 0;
    QGridLayout* form = callerGrid(fields(),
                                   {QStringLiteral("TICKET NO."), QStringLiteral("CALLED IN BY"),
                                    callerTip, phoneTip, emailTip},
                                   row, this);
    form->addWidget(caption(QStringLiteral("CALL DATE"), this), row, 0);
    form->addWidget(datDate, row++, 1, Qt::AlignLeft);
    form->addWidget(caption(QStringLiteral("CALL TIME"), this), row, 0);
    form->addWidget(datTime, row++, 1, Qt::AlignLeft);
    form->addWidget(caption(QStringLiteral("ASSIGNED TO"), this), row, 0);
    form->addWidget(cboBox[1], row++, 1, 1, 3);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(cmdSave);
    buttonRow->addWidget(cmdClear);
    buttonRow->addWidget(cmdExit);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addLayout(form);
    left->addSpacing(6);
    left->addWidget(heading(QStringLiteral("PROBLEM  DESCRIPTION"), this));
    left->addWidget(rtBox[0], 1);
    left->addWidget(heading(QStringLiteral("SUGGESTIONS"), this));
    left->addWidget(lvSuggestions, 1);
    // The suggestions' room is taken from the gaps, so that the window still
    // fits a 1024 by 768 screen.
    left->addSpacing(2);
    left->addWidget(lblText);
    left->addLayout(priorityRow(optBox));
    left->addSpacing(2);
    left->addLayout(buttonRow);

    // Right half: the knowledge base.
    txtSearch = textBox(QStringLiteral("txtSearch"), 25, this);
    txtSearch->setToolTip(QStringLiteral(
        " Enter keyword or phrase to search closed tickets related to current ticket . Minimum "
        "of 3 characters and maximum of 25 characters "));
    cmdSearch = new QPushButton(QStringLiteral("Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    imgBox = makeHelpIcon(this);

    m_results = new RecordListModel(resultColumns(), this);
    lvTickets = makeListView(
        m_results, {96, 260, 260, 130, 130, 90, 80, 130, 130}, [this] { resultClick(); }, this);
    lvTickets->setToolTip(QStringLiteral(" Click to see solution for highlighted ticket "));
    m_problemMarks = new KeyWordMarks::Delegate(lvTickets);
    lvTickets->setItemDelegateForColumn(ColProblem, m_problemMarks);

    for (int i = 0; i < 3; ++i)
        lblData[i] = valueLabel(QStringLiteral("lblData(%1)").arg(i), this);

    rtBox[1] = richTextBox(QStringLiteral("rtBox(1)"),
                           QStringLiteral(" Solutions of closed tickets "), this);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(caption(QStringLiteral("KEY WORD OR PHRASE:"), this));
    searchRow->addWidget(txtSearch, 1);
    searchRow->addWidget(cmdSearch);
    searchRow->addWidget(imgBox);

    // Offered after a search that found nothing: words of the closed tickets
    // near the key word; choosing one searches for it.
    m_nearRow = new QWidget(this);
    m_nearRow->setObjectName(QStringLiteral("nearWords"));
    auto* nearRow = new QHBoxLayout(m_nearRow);
    nearRow->setContentsMargins(0, 0, 0, 0);
    nearRow->addWidget(caption(QStringLiteral("DID YOU MEAN:"), m_nearRow));
    for (int i = 0; i < int(cmdNear.size()); ++i) {
        cmdNear[i] = new QPushButton(m_nearRow);
        cmdNear[i]->setObjectName(QStringLiteral("cmdNear(%1)").arg(i));
        cmdNear[i]->setFlat(true);
        cmdNear[i]->setCursor(Qt::PointingHandCursor);
        // Flat and underlined, as a link: the word is what is chosen.
        QFont linkFont = cmdNear[i]->font();
        linkFont.setUnderline(true);
        cmdNear[i]->setFont(linkFont);
        nearRow->addWidget(cmdNear[i]);
        connect(cmdNear[i], &QPushButton::clicked, this, [this, i] {
            const QString word = cmdNear[i]->property("word").toString();
            txtSearch->setText(word);
            search();
        });
    }
    nearRow->addStretch(1);
    m_nearRow->hide();

    auto* details = new QGridLayout;
    details->setSpacing(4);
    const std::array<const char*, 3> detailHeadings = {"CALLED IN BY", "DEPARTMENT", "LOCATION"};
    for (int i = 0; i < 3; ++i) {
        details->addWidget(heading(QString::fromLatin1(detailHeadings[i]), this), 0, i);
        details->addWidget(lblData[i], 1, i);
        details->setColumnStretch(i, 1);
    }

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addLayout(searchRow);
    right->addWidget(m_nearRow);
    right->addSpacing(6);
    right->addWidget(heading(QStringLiteral("KNOWLEDGE  BASE"), this));
    right->addWidget(lvTickets, 3);
    right->addWidget(
        makeRowCountLabel(m_results, QStringLiteral("ticket"), QStringLiteral("tickets"), this));
    right->addSpacing(6);
    right->addLayout(details);
    right->addSpacing(6);
    right->addWidget(heading(QStringLiteral("SOLUTION"), this));
    right->addWidget(rtBox[1], 2);

    auto* halves = new QHBoxLayout;
    halves->setSpacing(18);
    halves->addLayout(left, 2);
    halves->addLayout(right, 3);

    auto* top = new QVBoxLayout(this);
    top->addWidget(lblHeader);
    top->addSpacing(4);
    top->addLayout(halves, 1);

    keepDesignedSize(this, DesignedSize);

    setTabChain({txtBox[0], cboBox[2], cboBox[0], txtBox[1], txtBox[2], txtBox[3], datDate,
                 datTime,   cboBox[1], rtBox[0],  optBox[0], optBox[1], optBox[2], cmdSave,
                 cmdClear,  cmdExit,   txtSearch, cmdSearch, imgBox,    lvTickets, rtBox[1]});

    connect(cmdSave, &QPushButton::clicked, this, &frmAddTicket::save);
    connect(cmdClear, &QPushButton::clicked, this, &frmAddTicket::clear);
    connect(cmdExit, &QPushButton::clicked, this, &frmAddTicket::exitWindow);
    connect(cmdSearch, &QPushButton::clicked, this, &frmAddTicket::search);
    connect(txtSearch, &QLineEdit::returnPressed, this, &frmAddTicket::search);
    exitOnEscape(this, [this] { exitWindow(); });
    // A heading clicked while the rows arrive sorts under its own busy
    // pointer and then lets it go: the search's pointer comes back after it.
    connect(
        m_results, &QAbstractItemModel::layoutChanged, this,
        [this] {
            if (m_searching)
                Cursor::busy();
        },
        Qt::QueuedConnection);
    m_searchWatcher = new QFutureWatcher<SearchOutcome>(this);
    connect(m_searchWatcher, &QFutureWatcher<SearchOutcome>::finished, this,
            &frmAddTicket::searchDone);
    m_suggestPause = new QTimer(this);
    m_suggestPause->setSingleShot(true);
    m_suggestPause->setInterval(SuggestPauseMs);
    connect(m_suggestPause, &QTimer::timeout, this, &frmAddTicket::startSuggest);
    m_suggestWatcher = new QFutureWatcher<SuggestOutcome>(this);
    connect(m_suggestWatcher, &QFutureWatcher<SuggestOutcome>::finished, this,
            &frmAddTicket::suggestDone);
    connect(rtBox[0], &QTextEdit::textChanged, this, &frmAddTicket::problemTyped);
    connect(imgBox, &QToolButton::clicked, this,
            [] { HelpLauncher::show(QStringLiteral("Knowledge_Base.htm")); });
}

void frmAddTicket::setSearchCall(SearchCall call)
{
    m_searchCall = [call = std::move(call)](Jobs& component, const QString& keyWord,
                                            RowStream& out) {
        Jobs::List list = call(component, keyWord);
        if (!list)
            return false;
        out.rows(std::move(list));
        return true;
    };
}

frmAddTicket::~frmAddTicket()
{
    // Closed mid-search: the read finishes on its own; the pointer must not
    // stay busy.
    if (m_searching)
        Cursor::normal();
}

bool frmAddTicket::load()
{
    return Guarded(ErrorForm::Icon, QStringLiteral("Form Load Error "), [this] {
        beginOpening(this, QStringLiteral("Open New Ticket     ") + QLatin1String(AppTitle) +
                               QStringLiteral("  ") + versionFull());
        // Made while the database is known to be there, so that a search
        // never shows the component's missing-database box of its own.
        if (jobs().conDataBase) {
            m_searchJobs = std::make_shared<Jobs>();
            m_suggestJobs = std::make_shared<Jobs>();
        }
        setHelpPicture(imgBox);
        lblHeader->setText(QStringLiteral("ADD  NEW  TICKET"));
        const QDateTime now = Clock::current().now();
        datDate->setDate(now.date());
        datTime->setTime(now.time());
        Cursor::normal();
    });
}

void frmAddTicket::showNextTicketKey()
{
    const qint64 number = nextTicketNumber();
    // Without a number the label stays empty: Save never stores a made-up key.
    lblTicketID->setText(number > 0 ? QStringLiteral("T-") + QString::number(number) : QString());
}

bool frmAddTicket::haveTicketKey()
{
    if (lblTicketID->text().isEmpty())
        showNextTicketKey(); // the look-up may work again by now
    if (!lblTicketID->text().isEmpty())
        return true;
    Cursor::normal();
    Msg(QStringLiteral("The next Ticket number could not be read, so this ticket was NOT saved. "
                       "Everything typed is kept; please try Save again. "),
        MsgIcon::Critical);
    return false;
}

TicketFields frmAddTicket::fields() const
{
    return {lblTicketID, txtBox, cboBox, rtBox[0], datDate, optBox};
}

void frmAddTicket::save()
{
    Guarded(ErrorForm::Plain, QStringLiteral("New Open Ticket Save Error: "), [this] {
        TrimTextBoxes(this);

        if (!ticketIsComplete(fields(),
                              QStringLiteral("Call Date can't be later then the current date. ")))
            return;
        if (!haveTicketKey())
            return;

        const QTime typed = datTime->time();
        const QDate callDate = datDate->date();
        QStringList strText = ticketTexts(fields());
        QList<QDateTime> callTimes = {
            QDateTime(callDate, QTime(0, 0)),
            QDateTime(callDate, QTime(typed.hour(), typed.minute())),
            QDateTime(),
        };
        const QString shownKey = strText.at(0);

        Cursor::busy();
        const bool saved = jobs().AddTicket(strText, callTimes);
        // Another desk may have saved under the key shown first: the ticket
        // then has the next free key, and everything after Save uses that.
        const QString ticketKey = strText.value(0, shownKey);
        strText.clear();
        if (!saved) {
            Cursor::normal();
            Msg(QStringLiteral("Ticket record was NOT saved! "), MsgIcon::Critical);
            return;
        }
        Cursor::normal();
        if (ticketKey != shownKey)
            Msg(QStringLiteral("Ticket number %1 was taken by another desk meanwhile, so this "
                               "ticket was saved as %2.")
                    .arg(shownKey, ticketKey),
                MsgIcon::Information);
        const MsgAnswer another =
            Msg(QStringLiteral("New Ticket record opened. Do you want to open another Ticket?"),
                MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
        clear();
        if (another == MsgAnswer::Yes) {
            txtBox[0]->setFocus();
            QCoreApplication::processEvents();
            offerTicketSheet(SheetQuestion, ticketKey);
        } else {
            QCoreApplication::processEvents();
            offerTicketSheet(SheetQuestion, ticketKey);
            UnloadWindow(this);
        }
    });
}

void frmAddTicket::clear()
{
    showNextTicketKey();
    clearTicketFields(fields());
    clearResultPane();
    hideNearWords();
    ++m_searchGeneration;
    // A search still running shows nothing: neither the rows it showed so far
    // nor the rest.
    if (m_searching)
        m_results->clear();
    const QDateTime now = Clock::current().now();
    datDate->setDate(now.date());
    datTime->setTime(now.time());
    // setText, unlike clear(), also marks the box as holding nothing typed.
    txtSearch->setText(QString());
    txtBox[0]->setFocus();
}

void frmAddTicket::exitWindow()
{
    QCoreApplication::processEvents();
    UnloadWindow(this);
}

void frmAddTicket::search()
{
    // One search at a time; Enter or Search again while it runs does nothing.
    if (m_searching)
        return;
    TrimTextBoxes(this);
    Cursor::busy();
    // A check that cannot be answered says why in the search's own form and
    // goes no further: it is no "none exist", and no second box follows.
    bool anyClosed = false;
    if (!Guarded(ErrorForm::Icon, LoadProblemError, [&] { anyClosed = RecordsExist(2); })) {
        Cursor::normal();
        return;
    }
    Cursor::normal();
    if (!anyClosed) {
        Msg(QStringLiteral("No Closed tickets exist! You must have Closed tickets with Solutions "
                           "before the Knowledge Base can be loaded. "),
            MsgIcon::Exclamation);
        return;
    }
    const QString keyWord = txtSearch->text();
    if (keyWord.size() <= 2) {
        Msg(QStringLiteral("Key word or phrase must be 3 to 25 characters. "),
            MsgIcon::Exclamation);
        txtSearch->setFocus();
        return;
    }
    Cursor::busy();
    startSearch(keyWord);
}

void frmAddTicket::startSearch(const QString& keyWord)
{
    // A search may read for seconds: it runs on a pool thread with a data
    // component of its own, while this window keeps painting and answering
    // and shows the rows as they arrive.
    m_searching = true;
    m_startedGeneration = m_searchGeneration;
    m_searchKeyWord = keyWord;
    hideNearWords();
    cmdSearch->setEnabled(false);
    m_results->clear();
    // Woken from the read's thread; the window may be gone by the time the
    // call comes round.
    m_feed = std::make_shared<SearchFeed>([window = QPointer<frmAddTicket>(this)] {
        QMetaObject::invokeMethod(
            qApp,
            [window] {
                if (window)
                    window->showArrivedRows();
            },
            Qt::QueuedConnection);
    });
    auto promise = std::make_shared<QPromise<SearchOutcome>>();
    m_searchWatcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, data = m_searchJobs, call = m_searchCall,
                                          feed = m_feed, keyWord] {
        promise->start();
        SearchOutcome outcome;
        try {
            // Without an object the read gives no list, as the shared
            // object would.
            if (!data)
                throw AppError(AppError::ObjectNotSet,
                               QStringLiteral("Object variable or With block variable not set"));
            if (!call(*data, keyWord, *feed))
                ListOrFailure(*data, nullptr);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
}

void frmAddTicket::showArrivedRows()
{
    if (!m_feed)
        return;
    std::vector<SearchFeed::Step> steps = m_feed->take();
    // Rows of a search the window was cleared under belong to no one.
    if (m_startedGeneration != m_searchGeneration)
        return;
    for (SearchFeed::Step& step : steps) {
        switch (step.kind) {
        case SearchFeed::Step::Rows:
            m_results->append(std::move(step.part));
            break;
        case SearchFeed::Step::Reverse:
            m_results->reverseFrom(step.first);
            break;
        case SearchFeed::Step::Order:
            m_results->orderFrom(step.first, step.column);
            break;
        }
    }
}

void frmAddTicket::searchDone()
{
    showArrivedRows();
    if (m_startedGeneration == m_searchGeneration)
        m_results->appendingDone();
    m_feed.reset();
    m_searching = false;
    cmdSearch->setEnabled(true);
    QFuture<SearchOutcome> future = m_searchWatcher->future();
    if (future.resultCount() == 0 || m_startedGeneration != m_searchGeneration) {
        // The window was cleared meanwhile: those results belong to no one.
        Cursor::normal();
        return;
    }
    const SearchOutcome outcome = future.takeResult();
    const bool failed = outcome.failure != nullptr;
    const bool found = showResults([&outcome] {
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
    });
    showKeyWord(found ? m_searchKeyWord : QString());
    Cursor::normal();
    if (found) {
        lvTickets->setFocus();
    } else {
        txtSearch->setFocus();
        if (!failed)
            offerNearWords(m_searchKeyWord);
    }
}

// The rows handed to a stream go straight into the list, on this thread.
namespace {
class ModelFeed final : public RowStream
{
public:
    explicit ModelFeed(RecordListModel& model) : m_model(model) {}
    void rows(std::unique_ptr<Recordset> part) override { m_model.append(std::move(part)); }
    void reverse(int first) override { m_model.reverseFrom(first); }
    void order(int first, int column) override { m_model.orderFrom(first, column); }

private:
    RecordListModel& m_model;
};
} // namespace

bool frmAddTicket::fillResultList(const QString& keyWord)
{
    Cursor::busy();
    m_results->clear();
    const bool found = showResults([this, &keyWord] {
        Jobs& component = jobs();
        ModelFeed feed(*m_results);
        const bool done = component.SearchProblem(keyWord, feed);
        m_results->appendingDone();
        if (!done)
            ListOrFailure(component, nullptr);
    });
    showKeyWord(found ? keyWord : QString());
    return found;
}

bool frmAddTicket::showResults(const std::function<void()>& last)
{
    if (endListFill(m_results, last, LoadProblemError,
                    QStringLiteral("No Problem descriptions containing that key word or phrase "
                                   "were found! ")))
        return true;
    // Only the knowledge-base side is emptied: the ticket being typed stays.
    clearResultPane();
    return false;
}

void frmAddTicket::clearResultPane()
{
    lvSuggestions->clearSelection();
    rtBox[1]->clear();
    for (QLabel* label : lblData)
        label->clear();
}

void frmAddTicket::resultClick()
{
    showChosen(lvTickets, *m_results, m_keyWord);
}

void frmAddTicket::showChosen(const QTreeView* view, const RecordListModel& model,
                              const QString& keyWord)
{
    // A row chosen while the rest still arrives: the pointer stays busy
    // until the search ends.
    const struct Busy
    {
        const bool& searching;
        ~Busy()
        {
            if (searching)
                Cursor::busy();
        }
    } busy{m_searching};
    Guarded(ErrorForm::Icon, QStringLiteral("Solutions Click Error "), [&] {
        Cursor::busy();
        for (QLabel* label : lblData)
            label->clear();
        const int row = chosenRow(view, model);
        if (row < 0)
            return;
        // One chosen row across both lists: the one whose solution shows.
        (view == lvTickets ? lvSuggestions : lvTickets)->clearSelection();
        rtBox[1]->setPlainText(model.text(row, ColSolution));
        KeyWordMarks::mark(rtBox[1], keyWord);
        lblData[0]->setText(model.text(row, ColCaller));
        lblData[1]->setText(model.text(row, ColDept));
        lblData[2]->setText(model.text(row, ColLocation));
        Cursor::normal();
    });
}

void frmAddTicket::showKeyWord(const QString& keyWord)
{
    m_keyWord = keyWord;
    m_problemMarks->setKeyWord(keyWord);
    lvTickets->viewport()->update();
    KeyWordMarks::mark(rtBox[0], keyWord);
}

bool frmAddTicket::suggesting() const
{
    return m_suggestPause->isActive() || m_suggestReading;
}

QStringList frmAddTicket::offeredWords() const
{
    QStringList words;
    if (m_nearRow->isHidden())
        return words;
    for (const QPushButton* button : cmdNear)
        if (!button->isHidden())
            words << button->text();
    return words;
}

void frmAddTicket::problemTyped()
{
    ++m_problemGeneration;
    m_suggestPause->start(); // from the last key on
    KeyWordMarks::mark(rtBox[0], m_keyWord);
}

void frmAddTicket::startSuggest()
{
    // One read at a time: one begun while another runs starts when it ends.
    if (m_suggestReading)
        return;
    const QString problem = rtBox[0]->toPlainText();
    m_suggestedGeneration = m_problemGeneration;
    if (!m_suggestJobs || problem.trimmed().isEmpty()) {
        m_suggestions->clear();
        return;
    }
    m_suggestReading = true;
    auto promise = std::make_shared<QPromise<SuggestOutcome>>();
    m_suggestWatcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, data = m_suggestJobs, call = m_suggestCall, problem] {
            promise->start();
            SuggestOutcome outcome;
            try {
                outcome.list = call(*data, problem);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        });
}

void frmAddTicket::suggestDone()
{
    m_suggestReading = false;
    QFuture<SuggestOutcome> future = m_suggestWatcher->future();
    if (m_suggestedGeneration != m_problemGeneration) {
        // Typed over meanwhile: the pause that followed asks again.
        if (!m_suggestPause->isActive())
            startSuggest();
        return;
    }
    if (future.resultCount() == 0)
        return;
    const SuggestOutcome outcome = future.takeResult();
    // An aid, not an answer: a read that fails shows none and says nothing,
    // and the next pause tries again.
    if (outcome.failure || !outcome.list) {
        m_suggestions->clear();
        return;
    }
    m_suggestions->fill(*outcome.list);
}

void frmAddTicket::offerNearWords(const QString& keyWord)
{
    if (!m_searchJobs)
        return;
    Cursor::busy();
    const Jobs::List words = m_searchJobs->NearWords(keyWord);
    Cursor::normal();
    if (!words || words->isEmpty())
        return;
    int shown = 0;
    for (words->MoveFirst(); !words->isEOF() && shown < int(cmdNear.size()); words->MoveNext()) {
        const QString word = words->value(QStringLiteral("Word")).toString();
        const qint64 tickets = words->value(QStringLiteral("Tickets")).toLongLong();
        QPushButton* button = cmdNear[shown++];
        button->setProperty("word", word);
        // A word is letters and digits only: no '&' to take for an access key.
        button->setText(QStringLiteral("%1 (%2)").arg(word).arg(tickets));
        button->setToolTip(
            QStringLiteral(" Search for \"%1\": in %2 closed %3 ")
                .arg(word)
                .arg(tickets)
                .arg(tickets == 1 ? QStringLiteral("ticket") : QStringLiteral("tickets")));
        button->show();
    }
    for (int i = shown; i < int(cmdNear.size()); ++i)
        cmdNear[i]->hide();
    m_nearRow->show();
}

void frmAddTicket::hideNearWords()
{
    m_nearRow->hide();
}
