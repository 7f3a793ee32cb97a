#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One ticket by its key, whatever its state (open, closed, or as it was when
// deleted), and its history, newest first. Everything shows as plain text.
class frmTicketHistory : public QWidget
{
    Q_OBJECT
public:
    explicit frmTicketHistory(QWidget* parent = nullptr);

    // Shows the ticket of `key` at once.
    void showTicket(const QString& key);

    // The history of `key` in a window of its own by `from` (the update and
    // close windows' History button); "No record selected! " without a key.
    static void openFor(QWidget* from, const QString& key);

private:
    void lookUp();
    void clearShown();

    QLineEdit* txtKey = nullptr;
    QPushButton* cmdShow = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* lblState = nullptr;
    QPlainTextEdit* txtTicket = nullptr;
    QPlainTextEdit* txtHistory = nullptr;
};
