#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

// The About box: modal, created anew at every opening.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

private:
    void Form_Load();

    QLabel* m_header = nullptr;
    QTextEdit* m_text = nullptr;
    QLabel* m_company = nullptr;
    QLabel* m_city = nullptr;
};
