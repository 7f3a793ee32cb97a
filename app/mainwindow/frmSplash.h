#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

// The splash window start-up shows while it prepares the main window.
class frmSplash : public QFrame
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Sets the texts, shows the window and runs its progress to the end
    // (0, 2, 4, 6, 8 with a pause after the first four).
    void Load();

private:
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_company = nullptr;
    QLabel* m_city = nullptr;
    QLabel* m_product = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_warning = nullptr;
};
