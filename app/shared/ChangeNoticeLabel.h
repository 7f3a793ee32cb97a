#pragma once

#include "ChangeNotice.h"

#include <QLabel>
#include <QString>
#include <functional>
#include <memory>

class QHBoxLayout;
class QTimer;
class QTreeView;
class RecordListModel;

// The line beside a window's list that says when other desks changed what the
// list shows ("3 changes to tickets at other desks: F5 refreshes"), asked
// every second without reading the list. Nothing is read again until the
// operator presses F5 (or the window's own Reload): then `reread` runs and the
// line empties. A window's own writes, and its own fills of the list, say
// nothing. Plain text, empty while nothing is pending.
class ChangeNoticeLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int PollMs = 1000;

    // `kinds` of Changes::Kind; `many` names the records ("tickets"). The
    // notice starts watching now, so it must be made before the list is
    // first read. F5 anywhere in `window` runs refresh().
    ChangeNoticeLabel(unsigned kinds, const QString& many, std::function<void()> reread,
                      QWidget* window);
    ~ChangeNoticeLabel() override;

    // What F5 does: the list read again, the line emptied.
    void refresh();
    // The list was read again by the window itself (after its own save): what
    // came before is seen.
    void listRead();
    // One poll now, as the timer's.
    void check();

    // The texts, for the help page and the tests.
    static QString wording(const Changes::Count& count, const QString& many);

private:
    std::unique_ptr<ChangeNotice> m_notice;
    QString m_many;
    std::function<void()> m_reread;
    QTimer* m_timer = nullptr;
};

// After a list was read again: the row of `key` chosen again where it still
// is, quietly (the window's row handler does not run, so what the operator
// typed stays). False when the row is gone.
bool keepChosenRow(QTreeView* view, const RecordListModel& model, const QString& key);

// The row under a list: its row count on the left, the change notice on the
// right, so that the notice takes no height of its own.
QHBoxLayout* countAndChanges(QLabel* count, ChangeNoticeLabel* changes);
