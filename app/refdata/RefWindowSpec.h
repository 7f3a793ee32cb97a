#pragma once

#include "Jobs.h"
#include "ListFill.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What one reference window is: the seven windows share one implementation
// (RefWindow) and differ only in these values. The table of all seven lives in
// RefWindowSpecs.cpp.

enum class RefKind
{
    Add,     // adds records one after another
    Update,  // lists the records; change or delete one
    Company, // the single company row: Read, Reload, Save
};

enum class TextCase
{
    AsTyped,
    Lower,
    Upper
};

using ListOperation = Jobs::List (Jobs::*)();
using WriteOperation = bool (Jobs::*)(QStringList&);
using DeleteOperation = bool (Jobs::*)(const QString&);
// The same, handed the record as the window showed it.
using ShownWriteOperation = bool (Jobs::*)(QStringList&, const Jobs::Shown&);
using ShownDeleteOperation = bool (Jobs::*)(const QString&, const Jobs::Shown&);

struct RefField
{
    QString label = {};
    QString control = {}; // objectName: "txtBox(3)", "cboBox(1)", "cboBox"
    int maxLength = 0;    // longest input; 0 sets no limit
    TextCase textCase = TextCase::AsTyped;
    int arrayPos = -1;              // position in the record array
    QString column = {};            // list column that fills it on selection / on Read
    bool centred = false;           // text centred in its box
    ListOperation source = nullptr; // drop-down lists: the operation that fills them
    QString sourceColumn = {};      // ... and the column they show
    bool besidePrevious = false;    // shares the row of the field before it

    bool isList() const { return control.startsWith(QLatin1String("cbo")); }
};

// A drop-down list or the list view, filled at opening.
struct RefFill
{
    QString control = {};
    // Drop-down lists only: a failure other than a missing list shows this
    // plain error box and ends the filling; empty passes every failure over.
    QString errorText = {};
};

struct RefRequired
{
    QString control = {};
    QString message = {};
};

struct RefWindowSpec
{
    QString name = {}; // objectName and registry name, "frmAddTech"
    RefKind kind = RefKind::Add;
    QString captionText = {}; // caption before the program's title
    QString separator = {};   // between the title and the version
    QString heading = {};
    QString loadError = {};
    QList<RefField> fields = {}; // top to bottom
    QList<RefFill> fills = {};   // at opening, in this order
    QList<RefRequired> required = {};

    // Update windows: the list view; the company window reads its row with
    // loadList as well.
    QString listView = {};
    QList<ListColumn> columns = {}; // first column: the record key
    ListOperation loadList = nullptr;
    QString listError = {};
    QString clickError = {};
    QStringList oldNameColumns = {}; // the stored name: these columns joined by one blank

    // Add windows: the new key.
    QString keyPrefix = {};
    ListOperation fetchId = nullptr;
    QString fetchColumn = {};

    int arraySize = 0; // strings of the record array, the old name not counted
    WriteOperation write = nullptr;
    DeleteOperation remove = nullptr;
    // Update and company windows write the record as they showed it.
    ShownWriteOperation writeShown = nullptr;
    ShownDeleteOperation removeShown = nullptr;
    // Positions computed from others (the technician's display name).
    std::function<void(QStringList&)> completeArray = {};

    QString doneText = {};    // saved / updated question, or the company's information box
    QString notDoneText = {}; // not saved / not updated
    QString deletedQuestion = {};
    QString notDeletedText = {};
    QString saveError = {};        // empty: an unexpected failure ends Save without a message
    QString focusAfterUpdate = {}; // control that gets the focus after Yes to the updated question
};

// The seven reference windows, in menu order.
const QList<RefWindowSpec>& refWindowSpecs();
// nullptr for an unknown name.
const RefWindowSpec* findRefWindowSpec(const QString& name);
