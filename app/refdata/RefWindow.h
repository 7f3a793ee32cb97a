#pragma once

#include "RefWindowSpec.h"

#include <QHash>
#include <QWidget>

class ChangeNoticeLabel;
class QLabel;
class QLineEdit;
class QTreeView;
class RecordListModel;

// The one reference window: technicians, departments, locations (add and
// update) and the company information, each shaped by its RefWindowSpec.
class RefWindow : public QWidget
{
    Q_OBJECT
public:
    explicit RefWindow(const RefWindowSpec& spec, QWidget* parent = nullptr);

    const RefWindowSpec& spec() const { return m_spec; }
    // The selected record's name as stored; empty when nothing is selected.
    const QString& oldName() const { return strOldName; }

private:
    void buildControls();
    void load();
    void fillList(const RefField& field, const QString& errorText);
    void fillListView();
    void listClick();
    // F5: the list read again, the chosen record still chosen, the input kept.
    void refreshList();
    void save();
    void saveNew();
    void saveUpdate();
    void saveCompany();
    void deleteRecord();
    void clear();
    void readCompany();
    void exitWindow();
    void trimTextBoxes();

    bool requiredFieldsPresent();
    QString allocateKey();
    QStringList buildArray(const QString& key) const;
    QString fieldValue(const RefField& field) const;
    QWidget* control(const QString& name) const;
    QLineEdit* firstTextBox() const;
    int columnOf(const QString& field) const;

    // After a write refused because another desk changed the record since:
    // its row shows the record as it is now; the fields keep what was typed.
    void showIfChanged(const QString& key);

    const RefWindowSpec m_spec;
    QString strOldName;
    // The selected record (the company row as read), as the window showed it.
    Jobs::Shown m_shown;
    QHash<QString, QWidget*> m_controls;
    QLabel* lblID = nullptr;
    QTreeView* m_listView = nullptr;
    RecordListModel* m_model = nullptr;
    ChangeNoticeLabel* lblChanges = nullptr;
};
