// The seven windows' captions, headings, fields, limits, buttons and columns,
// checked as one table against the running windows.

#include "RefdataFixture.h"
#include "RegistryNames.h"
#include "modGlobal.h"

#include <QDir>
#include <QHeaderView>

namespace {

// Marks a field that must be a QComboBox that cannot be edited; for these the length check is
// replaced by isEditable() being false.
constexpr int List = -1;   // a drop-down list: choice from the list only
// A limit of 0 stands for QLineEdit's own default, so the test compares with 32767, Qt's built-in
// maximum length.
constexpr int NoLimit = 0; // a text box without a limit

// One control of a window: the exact label text, in which leading blanks count (as in the company
// fields), the control's object name, and List, NoLimit or the line edit's length limit.
struct FieldExpect
{
    const char* label;
    const char* control;
    int maxLength;
};

// One row of the parameter table. Fields run top to bottom, and button rows run top to bottom with
// their buttons left to right. A null listView means the window has no list, its headers stay
// empty and it may have no lblID.
struct WindowExpect
{
    const char* name;
    const char* captionBeforeVersion;
    const char* heading;
    std::vector<FieldExpect> fields;
    std::vector<std::vector<std::pair<const char*, const char*>>> buttonRows;
    const char* listView;
    QStringList headers;
};

// Shared by the add and update technician windows, so both must show the same controls in this
// order.
const std::vector<FieldExpect> techFields = {
    {"FIRST NAME", "txtBox(0)", 35},   {"LAST NAME", "txtBox(1)", 35},
    {"LOCATION", "cboBox(1)", List},   {"TELEPHONE", "txtBox(3)", 25},
    {"EXTENSION", "txtBox(4)", 5},     {"EMAIL", "txtBox(5)", 35},
    {"DEPARTMENT", "cboBox(0)", List},
};
const std::vector<FieldExpect> deptFields = {
    {"DEPT NAME", "txtBox(0)", 35}, {"DEPT NUMBER", "txtBox(1)", 35}, {"LOCATION", "cboBox", List},
    {"TELEPHONE", "txtBox(3)", 25}, {"EXTENSION", "txtBox(4)", 5},    {"EMAIL", "txtBox(5)", 35},
    {"CONTACT", "txtBox(6)", 35},
};
const std::vector<FieldExpect> locationFields = {
    {"LOCATION NAME", "txtBox(0)", 35}, {"ADDRESS", "txtBox(1)", 35},
    {"ADDRESS", "txtBox(2)", 35},       {"CITY", "txtBox(3)", 35},
    {"STATE / PROV", "txtBox(4)", 10},  {"POSTAL CODE", "txtBox(5)", 10},
    {"TELEPHONE", "txtBox(6)", 25},     {"EXT", "txtBox(7)", 5},
    {"CONTACT", "txtBox(8)", 35},       {"EMAIL", "txtBox(9)", 35},
    {"WEB SITE URL", "txtBox(10)", 35},
};
const std::vector<FieldExpect> companyFields = {
    {" COMPANY NAME", "txtBox(0)", NoLimit}, {" ADDRESS", "txtBox(1)", NoLimit},
    {" ADDRESS", "txtBox(2)", NoLimit},      {" CITY", "txtBox(3)", NoLimit},
    {" STATE / PROV", "txtBox(4)", 5},       {" POSTAL CODE", "txtBox(5)", 10},
    {" TELEPHONE", "txtBox(6)", 12},         {" EMAIL", "txtBox(7)", 35},
    {" WEB URL", "txtBox(8)", 35},
};

// Each inner vector is one row of (object name, text) pairs; the & before the mnemonic letter is
// part of the compared text.
const std::vector<std::vector<std::pair<const char*, const char*>>> addButtons = {
    {{"cmdSave", "&Save"}, {"cmdClear", "&Clear"}, {"cmdExit", "e&Xit"}}};
// Update windows put Exit alone on a second row beneath Save, Clear and Delete.
const std::vector<std::vector<std::pair<const char*, const char*>>> updateButtons = {
    {{"cmdSave", "&Save"}, {"cmdClear", "&Clear"}, {"cmdDelete", "&Delete"}},
    {{"cmdExit", "e&Xit"}}};
const std::vector<std::vector<std::pair<const char*, const char*>>> companyButtons = {
    {{"cmdSave", "&Save"}, {"cmdReload", "&Reload"}, {"cmdClear", "&Clear"}, {"cmdExit", "e&Xit"}}};

const QStringList techHeaders = {"ID",        "LAST NAME", "FIRST NAME", "LOCATION",
                                 "TELEPHONE", "EXT",       "EMAIL",      "DEPARTMENT"};
const QStringList deptHeaders = {"ID",        "DEPT NAME", "DEPT NO", "LOCATION",
                                 "TELEPHONE", "EXT",       "EMAIL",   "CONTACT"};
const QStringList locationHeaders = {"ID",   "LOCATION",   "ADDRESS",     "ADDRESS",
                                     "CITY", "STATE/PROV", "POSTAL CODE", "TELEPHONE",
                                     "EXT",  "CONTACT",    "EMAIL",       "URL"};

// One case per window. Each caption is compared with versionFull() appended, so the string must
// end exactly where the version begins, trailing blanks included.
const std::vector<WindowExpect> windows = {
    {RegistryName::Window::AddTech,
     "Add New Technician     Corvane  ",
     "ADD  TECHNICIAN",
     techFields,
     addButtons,
     nullptr,
     {}},
    {RegistryName::Window::UpdateTech, "Update Technician     Corvane  ", "UPDATE  TECHNICIAN",
     techFields, updateButtons, "lvTechs", techHeaders},
    {RegistryName::Window::AddDept,
     "Add New Department     Corvane ",
     "ADD  DEPARTMENT",
     deptFields,
     addButtons,
     nullptr,
     {}},
    {RegistryName::Window::UpdateDept, "Update Department     Corvane  ", "UPDATE  DEPARTMENT",
     deptFields, updateButtons, "lvDepts", deptHeaders},
    {RegistryName::Window::AddLocation,
     "Add New Location     Corvane ",
     "ADD  LOCATION",
     locationFields,
     addButtons,
     nullptr,
     {}},
    {RegistryName::Window::UpdateLocation, "Add New Location     Corvane ", "UPDATE  LOCATION",
     locationFields, updateButtons, "lvLocations", locationHeaders},
    {RegistryName::Window::Config,
     "Update Company Information     Corvane    Version ",
     "COMPANY  INFORMATION",
     companyFields,
     companyButtons,
     nullptr,
     {}},
};

// GoogleTest finds this overload by argument-dependent lookup, so failure messages print only the
// window name rather than the raw bytes of the struct.
void PrintTo(const WindowExpect& expect, std::ostream* os)
{
    *os << expect.name;
}

class WindowTable : public RefdataTest, public ::testing::WithParamInterface<WindowExpect>
{
};

// Finds the label that names the control as its buddy, which ties the caption to the field;
// returns null when no label does.
QLabel* labelFor(QWidget* window, QWidget* control)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == control)
            return label;
    return nullptr;
}

// Gives the widget's offset within its top-level window, so controls with different parents
// compare on one scale.
int top(QWidget* w)
{
    return w->mapTo(w->window(), QPoint(0, 0)).y();
}
int left(QWidget* w)
{
    return w->mapTo(w->window(), QPoint(0, 0)).x();
}

} // namespace

TEST_P(WindowTable, ShowsItsCaptionFieldsButtonsAndColumns)
{
    const WindowExpect& expect = GetParam();
    QWidget* w = open(expect.name);
    ASSERT_NE(w, nullptr);
    // Runs pending events before titles, positions and visibility are read.
    QCoreApplication::processEvents();

    EXPECT_EQ(w->objectName(), expect.name);
    // The window must free itself when it is closed.
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(expect.captionBeforeVersion) + versionFull());
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(child<QLabel>("lblHeading")->text(), expect.heading);

    // -1 lets the first field pass the top-to-bottom check wherever it sits; previous stays null
    // until a field has been seen.
    int previousTop = -1;
    QWidget* previous = nullptr;
    for (const FieldExpect& field : expect.fields) {
        SCOPED_TRACE(field.control);
        QWidget* control = child<QWidget>(field.control);
        ASSERT_NE(control, nullptr);
        QLabel* label = labelFor(w, control);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), field.label);
        EXPECT_LT(left(label), left(control)) << "label on the left";
        if (field.maxLength == List) {
            auto* combo = qobject_cast<QComboBox*>(control);
            ASSERT_NE(combo, nullptr);
            EXPECT_FALSE(combo->isEditable());
        } else {
            auto* edit = qobject_cast<QLineEdit*>(control);
            ASSERT_NE(edit, nullptr);
            // A NoLimit field such as a company address expects 32767; EXTENSION expects exactly
            // 5.
            EXPECT_EQ(edit->maxLength(), field.maxLength == NoLimit ? 32767 : field.maxLength);
        }
        // Top to bottom; the location windows' extension sits beside the telephone.
        if (QString(field.control) == "txtBox(7)" && QString(expect.name).contains("Location")) {
            // For txtBox(7) in a location window, the EXT box shares the telephone box's row, and
            // its label must start to the right of the telephone box.
            EXPECT_EQ(top(control), top(previous));
            EXPECT_GT(left(label), left(previous));
        } else {
            // Every other field must sit strictly lower than the one before it.
            EXPECT_GT(top(control), previousTop);
        }
        // Both values are updated after either branch, so the next field is measured against this
        // one.
        previousTop = top(control);
        previous = control;
    }

    int rowTop = -1;
    for (const auto& buttonRow : expect.buttonRows) {
        int x = -1;
        // The row's top is taken from its first button, and every later button in the row must
        // match it exactly.
        const int thisTop = top(child<QPushButton>(buttonRow.front().first));
        // Each row must lie below the previous row and below the top of the last field left by the
        // field loop.
        EXPECT_GT(thisTop, rowTop);
        EXPECT_GT(thisTop, previousTop) << "buttons beneath the fields";
        for (const auto& [name, text] : buttonRow) {
            auto* button = child<QPushButton>(name);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), text);
            EXPECT_EQ(top(button), thisTop) << name;
            // Strictly rising left edges enforce the table's left-to-right order.
            EXPECT_GT(left(button), x) << name;
            x = left(button);
        }
        rowTop = thisTop;
    }

    if (expect.listView) {
        auto* view = child<QTreeView>(expect.listView);
        ASSERT_NE(view, nullptr);
        QStringList headers;
        // Headers are read from the model, so the number of columns must match as well as their
        // texts.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            headers << view->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(headers, expect.headers);
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        // The list must sit above the first field.
        EXPECT_LT(top(view), top(child<QWidget>(expect.fields.front().control)));
        auto* id = child<QLabel>("lblID");
        ASSERT_NE(id, nullptr);
        // On update windows lblID exists but stays hidden.
        EXPECT_FALSE(id->isVisible());
    } else {
        // Add windows and the company window must have no lblID at all.
        EXPECT_EQ(w->findChild<QLabel*>("lblID"), nullptr);
    }
}

// Each generated test is named after its window's name field.
INSTANTIATE_TEST_SUITE_P(AllSeven, WindowTable, ::testing::ValuesIn(windows),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RefdataTest, CompanyStateBoxIsCentred)
{
    open(RegistryName::Window::Config);
    // Only the horizontal-centre bit is tested, so a vertical alignment flag set alongside it
    // still passes.
    EXPECT_TRUE(box("txtBox(4)")->alignment() & Qt::AlignHCenter);
}

// Pictures of all seven windows with a few records, for a person to look at:
// CORVANE_SCREENSHOT_DIR=/tmp/shots test_refdata --gtest_filter=*Screenshots*
TEST_F(RefdataTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    // Without the variable the test is skipped, so ordinary runs write no files.
    if (folder.isEmpty())
        GTEST_SKIP() << "set CORVANE_SCREENSHOT_DIR to write the pictures";
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    QDir().mkpath(folder);
    // Two records of each kind give the update windows' lists rows to show.
    inst.addLocation("North Campus");
    inst.addLocation("Riverside Clinic");
    inst.addDepartment("Accounts", "North Campus");
    inst.addDepartment("Women's Health", "Riverside Clinic");
    inst.addTechnician("Ada", "Lovelace", "Accounts", "North Campus");
    inst.addTechnician("Alan", "Turing", "Women's Health", "Riverside Clinic");
    inst.setCompany("Orrimoor Health Trust", "Leeds", "WY", "LS1 4AB");
    for (const char* name : {RegistryName::Window::AddTech, RegistryName::Window::UpdateTech,
                             RegistryName::Window::AddDept, RegistryName::Window::UpdateDept,
                             RegistryName::Window::AddLocation,
                             RegistryName::Window::UpdateLocation, RegistryName::Window::Config}) {
        QWidget* w = open(name);
        // Each window is sized to its size hint, so the picture shows its natural layout.
        w->resize(w->sizeHint());
        QCoreApplication::processEvents();
        // findChild returns the first QTreeView, if there is one; clicking row 0 fills the update
        // window's fields from that record.
        if (auto* view = w->findChild<QTreeView*>())
            clickRow(view->objectName(), 0);
        QCoreApplication::processEvents();
        // The PNG is named after the window, and save() must succeed.
        EXPECT_TRUE(w->grab().save(folder + "/" + name + ".png"));
        delete w;
    }
}
