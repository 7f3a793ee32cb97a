#pragma once

#include "TicketCommon.h" // also declares the widget classes the fields use

#include <QWidget>
#include <array>

class QPushButton;

// Takes a call as a new open ticket; its right half searches the solved
// tickets (the knowledge base) while the call goes on.
class frmAddTicket : public QWidget
{
    Q_OBJECT
public:
    explicit frmAddTicket(QWidget* parent = nullptr);

    // The knowledge-base list, filled with the closed tickets whose problem
    // holds keyWord. False when none does: the list, the solution and the
    // labels beneath it are then empty, the ticket being typed untouched.
    bool fillResultList(const QString& keyWord);
    const RecordListModel& resultModel() const { return *m_results; }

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
};
