#pragma once

#include "Jobs.h"
#include "TicketCommon.h" // also declares the widget classes the fields use

#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QPushButton;
template <typename T> class QFutureWatcher;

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
    // that the window keeps answering; by default the component's
    // SearchProblem. Tests put a slow one here.
    using SearchCall = std::function<Jobs::List(Jobs&, const QString&)>;
    void setSearchCall(SearchCall call) { m_searchCall = std::move(call); }
    // True from the start of a search's read until its results are shown.
    bool searching() const { return m_searching; }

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
    // What a search read gave: the list, or the failure to report.
    struct SearchOutcome
    {
        Jobs::List list;
        std::exception_ptr failure;
    };
    void startSearch(const QString& keyWord);
    void searchDone();
    bool showResults(const std::function<Jobs::List()>& read);
    void resultClick();
    void clearResultPane();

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

    SearchCall m_searchCall;
    // The search's own data component, shared with the read while it runs, so
    // that closing the window mid-search leaves the read its object.
    std::shared_ptr<Jobs> m_searchJobs;
    QFutureWatcher<SearchOutcome>* m_searchWatcher = nullptr;
    bool m_searching = false;
    // Counts the clears: a search that ends after one shows nothing.
    int m_searchGeneration = 0;
    int m_startedGeneration = 0;
};
