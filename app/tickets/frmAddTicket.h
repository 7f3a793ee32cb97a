#pragma once

#include "Jobs.h"
#include "TicketCommon.h" // also declares the widget classes the fields use

#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QPushButton;
class QTimer;
template <typename T> class QFutureWatcher;
namespace KeyWordMarks {
class Delegate;
}

// Takes a call as a new open ticket; its right half searches the solved
// tickets (the knowledge base) while the call goes on.
class frmAddTicket : public QWidget
{
    Q_OBJECT
public:
    explicit frmAddTicket(QWidget* parent = nullptr);
    ~frmAddTicket() override;

    // The knowledge-base list, filled with the closed tickets whose problem
    // holds keyWord. False when none does: the list, the solution and the
    // labels beneath it are then empty, the ticket being typed untouched.
    bool fillResultList(const QString& keyWord);
    const RecordListModel& resultModel() const { return *m_results; }

    // The knowledge-base read that a search runs away from the window, so
    // that the window keeps answering: by default the component's
    // SearchProblem handing its rows over in parts, each shown as it comes.
    // False after a failure, which the object's lastFailure() names. Tests
    // put a slow one here, or one that holds the parts back.
    using SearchStream = std::function<bool(Jobs&, const QString&, RowStream&)>;
    void setSearchStream(SearchStream call) { m_searchCall = std::move(call); }
    // The same with a read that gives the whole list at once.
    using SearchCall = std::function<Jobs::List(Jobs&, const QString&)>;
    void setSearchCall(SearchCall call);
    // True from the start of a search's read until its results are shown.
    bool searching() const { return m_searching; }

    // The closed tickets most like the problem being typed, shown beneath it
    // after a pause in the typing; read away from the window as the search is
    // (by default the component's SuggestTickets). True while a pause or a
    // read is under way; a read for a text typed over since is not shown.
    const RecordListModel& suggestionModel() const { return *m_suggestions; }
    bool suggesting() const;
    void setSuggestCall(SearchCall call) { m_suggestCall = std::move(call); }
    // The words offered after a search that found nothing ("printer (12)").
    QStringList offeredWords() const;

private:
    void buildControls();
    bool load();
    void showNextTicketKey();
    // True when the label holds a key to save under, read again if it holds
    // none; otherwise tells the operator and stores nothing.
    bool haveTicketKey();

    Tickets::TicketFields fields() const;
    void save();
    void clear();
    void exitWindow();
    void search();
    // How a search read ended: its failure to report, if any.
    struct SearchOutcome
    {
        std::exception_ptr failure;
    };
    // The suggestions arrive whole: ten rows at most.
    struct SuggestOutcome
    {
        Jobs::List list;
        std::exception_ptr failure;
    };
    class SearchFeed;
    void startSearch(const QString& keyWord);
    // Shows the parts and orderings the running search handed over so far.
    void showArrivedRows();
    void searchDone();
    bool showResults(const std::function<void()>& last);
    void resultClick();
    void showChosen(const QTreeView* view, const RecordListModel& model, const QString& keyWord);
    void clearResultPane();
    void problemTyped();
    void startSuggest();
    void suggestDone();
    void offerNearWords(const QString& keyWord);
    void hideNearWords();
    void showKeyWord(const QString& keyWord);

    QLabel* lblHeader = nullptr;
    QLabel* lblTicketID = nullptr;
    std::array<QLineEdit*, 4> txtBox{};
    std::array<QComboBox*, 3> cboBox{};
    QDateEdit* datDate = nullptr;
    QTimeEdit* datTime = nullptr;
    std::array<QTextEdit*, 2> rtBox{};
    Tickets::PriorityButtons optBox{};
    QLabel* lblText = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdExit = nullptr;

    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QToolButton* imgBox = nullptr;
    RecordListModel* m_results = nullptr;
    QTreeView* lvTickets = nullptr;
    std::array<QLabel*, 3> lblData{};

    // Suggestions while the problem is typed, and the words offered when a
    // search found nothing.
    RecordListModel* m_suggestions = nullptr;
    QTreeView* lvSuggestions = nullptr;
    QWidget* m_nearRow = nullptr;
    std::array<QPushButton*, 5> cmdNear{};
    KeyWordMarks::Delegate* m_problemMarks = nullptr;
    // The key word of the rows the list shows, and of the search under way.
    QString m_keyWord;
    QString m_searchKeyWord;

    SearchStream m_searchCall;
    std::shared_ptr<SearchFeed> m_feed;
    // The search's own data component, shared with the read while it runs, so
    // that closing the window mid-search leaves the read its object.
    std::shared_ptr<Jobs> m_searchJobs;
    QFutureWatcher<SearchOutcome>* m_searchWatcher = nullptr;
    bool m_searching = false;
    // Counts the clears: a search that ends after one shows nothing.
    int m_searchGeneration = 0;
    int m_startedGeneration = 0;

    SearchCall m_suggestCall;
    // A data component of the suggestions' own: a suggestion may read while a
    // search does.
    std::shared_ptr<Jobs> m_suggestJobs;
    QTimer* m_suggestPause = nullptr;
    QFutureWatcher<SuggestOutcome>* m_suggestWatcher = nullptr;
    bool m_suggestReading = false;
    // Counts the changes of the problem: a read of an older text shows nothing.
    int m_problemGeneration = 0;
    int m_suggestedGeneration = 0;
};
