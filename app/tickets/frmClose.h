#pragma once

#include "Jobs.h"

#include <QWidget>
#include <array>

class ChangeNoticeLabel;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QTreeView;
class RecordListModel;

// Closes open tickets with their solution and the technician who solved them.
class frmClose : public QWidget
{
    Q_OBJECT
public:
    explicit frmClose(QWidget* parent = nullptr);

    // Refills the list with every open ticket.
    void fillTicketList();
    const RecordListModel& ticketModel() const { return *m_tickets; }

private:
    void buildControls();
    void load();

    void rowClick();
    // F5: the list read again, the chosen ticket still chosen, the input kept.
    void refreshList();
    void closeTicket();
    void clear();
    void exitWindow();

    QLabel* lblHeader = nullptr;
    RecordListModel* m_tickets = nullptr;
    // The selected ticket's row as the list showed it; the close acts on it only.
    Jobs::Shown m_shown;
    QTreeView* lvTickets = nullptr;
    ChangeNoticeLabel* lblChanges = nullptr;
    std::array<QLabel*, 6> lblData{};
    QTextEdit* rtBox = nullptr;
    QComboBox* cboBox = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdHistory = nullptr;
    QPushButton* cmdExit = nullptr;
};
