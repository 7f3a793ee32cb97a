/*
 * Keeps the red line beside a list that tells of other desks' changes. A timer asks the owned
 * ChangeNotice every PollMs and rewrites the text only when its wording differs. listRead, after a
 * read of the list, polls once more, acknowledges and empties the line. refresh, which F5 in the
 * window runs, does the same and then calls the window's reread. Two small helpers re-choose the
 * row a window had chosen after a read, and put the row count and the notice on one line.
 */
#include "ChangeNoticeLabel.h"

#include "ListFill.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

ChangeNoticeLabel::ChangeNoticeLabel(unsigned kinds, const QString& many,
                                     std::function<void()> reread, QWidget* window)
    : QLabel(window), m_notice(std::make_unique<ChangeNotice>(kinds)), m_many(many),
      m_reread(std::move(reread)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("lblChanges"));
    setTextFormat(Qt::PlainText);
    // Only WindowText changes, so just the letters turn dark red and the rest of the window's
    // palette stays.
    QPalette red = palette();
    red.setColor(QPalette::WindowText, QColor(0x99, 0x00, 0x00));
    setPalette(red);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), window);
    // With this context F5 works only while the focus is in window or one of its children, so each
    // window's notice takes its own key.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ChangeNoticeLabel::refresh);
    connect(m_timer, &QTimer::timeout, this, &ChangeNoticeLabel::check);
    // The first check comes one PollMs after construction, not at once.
    m_timer->start(PollMs);
}

ChangeNoticeLabel::~ChangeNoticeLabel() = default;

// For example, 3 counted writes with many "tickets" give "3 changes to tickets at other desks: F5
// refreshes". Nothing changed gives the empty text, which is what empties the line.
QString ChangeNoticeLabel::wording(const Changes::Count& count, const QString& many)
{
    if (!count.changed)
        return {};
    // The file tells only that another desk committed something.
    if (!count.counted)
        return QStringLiteral("Another desk changed the database: F5 refreshes");
    if (count.writes == 1)
        return QStringLiteral("1 change to %1 at another desk: F5 refreshes").arg(many);
    return QStringLiteral("%1 changes to %2 at other desks: F5 refreshes")
        .arg(count.writes)
        .arg(many);
}

void ChangeNoticeLabel::check()
{
    const QString now = wording(m_notice->poll(), m_many);
    // The text is compared first, so an unchanged line is not set again on every tick.
    if (now != QLabel::text())
        setText(now);
}

void ChangeNoticeLabel::listRead()
{
    // What arrived before the read is in the list now.
    m_notice->poll();
    // Acknowledging right after that poll takes what it saw as seen; clear empties the line at
    // once instead of at the next tick.
    m_notice->acknowledge();
    clear();
}

void ChangeNoticeLabel::refresh()
{
    // The line is emptied and the changes acknowledged before reread runs; with no reread, F5 only
    // empties the line.
    listRead();
    if (m_reread)
        m_reread();
}

bool keepChosenRow(QTreeView* view, const RecordListModel& model, const QString& key)
{
    // An empty key is never looked up; findKey compares it with each row's shown text in column 0.
    const int row = key.isEmpty() ? -1 : model.findKey(key);
    if (row < 0)
        return false;
    QItemSelectionModel* selection = view->selectionModel();
    {
        // With the selection model's signals blocked, the RowWatcher hears no selection change, so
        // the window's row handler does not run. The blocker ends at the brace, before the scroll.
        const QSignalBlocker quiet(selection);
        const QModelIndex index = model.index(row, 0);
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    view->scrollTo(model.index(row, 0));
    // The view did not hear the blocked signals either, so it is asked to repaint to show the new
    // chosen row.
    view->viewport()->update();
    return true;
}

QHBoxLayout* countAndChanges(QLabel* count, ChangeNoticeLabel* changes)
{
    auto* line = new QHBoxLayout;
    // count may be null; the stretch then still pushes the notice to the right.
    if (count)
        line->addWidget(count);
    line->addStretch(1);
    line->addWidget(changes);
    return line;
}
