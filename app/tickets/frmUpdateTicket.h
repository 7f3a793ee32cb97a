#pragma once

#include "Jobs.h"
#include "TicketCommon.h" // also declares the widget classes the fields use

#include <QWidget>
#include <array>

class ChangeNoticeLabel;
class QPushButton;

// Changes or deletes open tickets picked from the list of all open tickets.
class frmUpdateTicket : public QWidget
{
    Q_OBJECT
public:
    explicit frmUpdateTicket(QWidget* parent = nullptr);

    // Refills the list with every open ticket.
    void fillTicketList();
    const RecordListModel& ticketModel() const { return *m_tickets; }

private:
    void buildControls();
    void load();

    void rowClick();
    // F5: the list read again, the chosen ticket still chosen, the input kept.
    void refreshList();
    Tickets::TicketFields fields() const;
    void save();
    void deleteTicket();
    void clear();
    void exitWindow();

    QLabel* lblHeader = nullptr;
    RecordListModel* m_tickets = nullptr;
    QTreeView* lvTickets = nullptr;
    ChangeNoticeLabel* lblChanges = nullptr;

    QLabel* lblTicketID = nullptr;
    std::array<QLineEdit*, 4> txtBox{};
    std::array<QComboBox*, 3> cboBox{};
    // Department, technician and location stored with the selected ticket.
    std::array<QString, 3> m_stored;
    // The selected ticket's row as the list showed it; the writes act on it only.
    Jobs::Shown m_shown;
    QTextEdit* rtBox = nullptr;
    QDateEdit* datDate = nullptr;
    QTimeEdit* datTime = nullptr;
    QLabel* lblCallTime = nullptr;
    Tickets::PriorityButtons optBox{};
    QLabel* lblText = nullptr;
    QToolButton* imgBox = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdHistory = nullptr;
    QPushButton* cmdExit = nullptr;
};
