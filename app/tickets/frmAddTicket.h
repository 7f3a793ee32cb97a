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
    // holds keyWord.
    void fillResultList(const QString& keyWord);
    const RecordListModel& resultModel() const { return *m_results; }

private:
    void buildControls();
    bool load();
    void showNextTicketKey();

    Tickets::TicketFields fields() const;
    void save();
    void clear();
    void exitWindow();
    void search();
    void resultClick();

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
