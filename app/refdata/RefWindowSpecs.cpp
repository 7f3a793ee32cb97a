// The seven reference windows side by side. Everything in which they differ is
// a value here; RefWindow holds the one behaviour they share.

#include "RefWindowSpec.h"
#include "RegistryNames.h"

namespace {

using enum TextCase;

// Builds a text box field from the values shared by every box. The centring, row-sharing and
// list-source members keep their defaults until centred(), besidePrevious() or dropDown() change
// them. For example, box("EMAIL", "txtBox(5)", 35, 7, "Email", Lower) gives a box of at most 35
// characters, lowercased, written to position 7 of the record array and filled from the list
// column Email.
RefField box(const QString& label, const QString& control, int maxLength, int arrayPos,
             const QString& column, TextCase textCase = AsTyped)
{
    RefField field;
    field.label = label;
    field.control = control;
    field.maxLength = maxLength;
    field.textCase = textCase;
    field.arrayPos = arrayPos;
    field.column = column;
    return field;
}

// A drop-down is a box with no length limit (maxLength 0) plus the operation that fills its list.
// It shows the same column that fills it on selection. The technicians' LOCATION list is filled by
// LoadLocations, shows the Location column and is written to position 4.
RefField dropDown(const QString& label, const QString& control, int arrayPos, const QString& column,
                  ListOperation source)
{
    RefField field = box(label, control, 0, arrayPos, column);
    field.source = source;
    field.sourceColumn = column;
    return field;
}

// Takes the field by value and returns the changed copy, so it can wrap a box() call inside a list
// initializer; besidePrevious works the same way.
RefField centred(RefField field)
{
    field.centred = true;
    return field;
}

RefField besidePrevious(RefField field)
{
    field.besidePrevious = true;
    return field;
}

// ---- Technicians ----------------------------------------------------------

const QList<RefField> techFields = {
    box("FIRST NAME", "txtBox(0)", 35, 1, "FName"),
    box("LAST NAME", "txtBox(1)", 35, 2, "LName"),
    dropDown("LOCATION", "cboBox(1)", 4, "Location", &Jobs::LoadLocations),
    box("TELEPHONE", "txtBox(3)", 25, 5, "Phone1"),
    box("EXTENSION", "txtBox(4)", 5, 6, "Ext1"),
    box("EMAIL", "txtBox(5)", 35, 7, "Email", Lower),
    dropDown("DEPARTMENT", "cboBox(0)", 8, "Dept", &Jobs::LoadDepartments),
};

// Both technician windows use these checks, each naming a control from techFields by its
// objectName and giving the message that belongs to it.
const QList<RefRequired> techRequired = {
    {"txtBox(0)", "Please enter First Name for this Technician. "},
    {"txtBox(1)", "Please enter Last Name for this Technician. "},
    {"cboBox(0)", "Please select a Department for this Technician. "},
    {"cboBox(1)", "Please select a Location for this Technician. "},
};

// Keys and extensions sort as numbers; names as a person reads them.
constexpr ColumnFormat Plain = ColumnFormat::Text;
// These short names keep each column on one line. A column given only a heading and a field, such
// as TELEPHONE or EMAIL, keeps ListColumn's default format and sort.
constexpr ColumnSort Number = ColumnSort::Number;
constexpr ColumnSort Name = ColumnSort::Name;

// The first column, TechID, is the record key the update window works from. The stored old name is
// FName and LName joined by one blank, as oldNameColumns says below.
const QList<ListColumn> techColumns = {
    {"ID", "TechID", Plain, Number},
    {"LAST NAME", "LName", Plain, Name},
    {"FIRST NAME", "FName", Plain, Name},
    {"LOCATION", "Location", Plain, Name},
    {"TELEPHONE", "Phone1"},
    {"EXT", "Ext1", Plain, Number},
    {"EMAIL", "Email"},
    {"DEPARTMENT", "Dept", Plain, Name},
};

// The display name the tickets carry: first name, one blank, last name.
void techDisplayName(QStringList& record)
{
    // No field in techFields writes position 3, so completeArray fills it from positions 1 and 2.
    // First name "Ann" and last name "Lee" give "Ann Lee". The record needs at least four strings;
    // arraySize 9 provides them.
    record[3] = record[1] + ' ' + record[2];
}

// ---- Departments ----------------------------------------------------------

const QList<RefField> deptFields = {
    box("DEPT NAME", "txtBox(0)", 35, 1, "Dept"),
    box("DEPT NUMBER", "txtBox(1)", 35, 2, "DeptNo"),
    dropDown("LOCATION", "cboBox", 3, "Location", &Jobs::LoadLocations),
    box("TELEPHONE", "txtBox(3)", 25, 4, "Phone1"),
    box("EXTENSION", "txtBox(4)", 5, 5, "Ext1"),
    box("EMAIL", "txtBox(5)", 35, 6, "Email", Lower),
    box("CONTACT", "txtBox(6)", 35, 7, "Contact"),
};

// The two department checks are separate values because the add window needs both, while the
// update window takes only deptName.
const RefRequired deptName = {"txtBox(0)", "Please enter a name for this department. "};
const RefRequired deptLocation = {"cboBox", "Please select a location for this department. "};

// DEPT NO sorts as a number, not as text, even though it is typed into a plain 35-character box.
const QList<ListColumn> deptColumns = {
    {"ID", "DeptID", Plain, Number},
    {"DEPT NAME", "Dept", Plain, Name},
    {"DEPT NO", "DeptNo", Plain, Number},
    {"LOCATION", "Location", Plain, Name},
    {"TELEPHONE", "Phone1"},
    {"EXT", "Ext1", Plain, Number},
    {"EMAIL", "Email"},
    {"CONTACT", "Contact", Plain, Name},
};

// ---- Locations ------------------------------------------------------------

const QList<RefField> locationFields = {
    box("LOCATION NAME", "txtBox(0)", 35, 1, "Location"),
    box("ADDRESS", "txtBox(1)", 35, 2, "Add1"),
    box("ADDRESS", "txtBox(2)", 35, 3, "Add2"),
    box("CITY", "txtBox(3)", 35, 4, "City"),
    box("STATE / PROV", "txtBox(4)", 10, 5, "State", Upper),
    box("POSTAL CODE", "txtBox(5)", 10, 6, "Zip", Upper),
    box("TELEPHONE", "txtBox(6)", 25, 7, "Phone1"),
    besidePrevious(box("EXT", "txtBox(7)", 5, 8, "Ext1")),
    box("CONTACT", "txtBox(8)", 35, 9, "Contact"),
    box("EMAIL", "txtBox(9)", 35, 10, "Email", Lower),
    box("WEB SITE URL", "txtBox(10)", 35, 11, "URL", Lower),
};

// The city and telephone checks name txtBox(3) and txtBox(6), the CITY and TELEPHONE boxes of
// locationFields. Both location windows share these checks.
const QList<RefRequired> locationRequired = {
    {"txtBox(0)", "Please enter a name for this location. "},
    {"txtBox(3)", "Please enter a city name for this location. "},
    {"txtBox(6)", "Please enter a telephone number for this location. "},
};

const QList<ListColumn> locationColumns = {
    {"ID", "LocationID", Plain, Number},
    {"LOCATION", "Location", Plain, Name},
    {"ADDRESS", "Add1"},
    {"ADDRESS", "Add2"},
    {"CITY", "City", Plain, Name},
    {"STATE/PROV", "State"},
    {"POSTAL CODE", "Zip"},
    {"TELEPHONE", "Phone1"},
    {"EXT", "Ext1", Plain, Number},
    {"CONTACT", "Contact", Plain, Name},
    {"EMAIL", "Email"},
    {"URL", "URL"},
};

// ---- Company --------------------------------------------------------------

const QList<RefField> companyFields = {
    box(" COMPANY NAME", "txtBox(0)", 0, 0, "Company"),
    box(" ADDRESS", "txtBox(1)", 0, 1, "Add1"),
    box(" ADDRESS", "txtBox(2)", 0, 2, "Add2"),
    box(" CITY", "txtBox(3)", 0, 3, "City"),
    centred(box(" STATE / PROV", "txtBox(4)", 5, 4, "State", Upper)),
    box(" POSTAL CODE", "txtBox(5)", 10, 5, "Zip"),
    box(" TELEPHONE", "txtBox(6)", 12, 6, "Phone1"),
    box(" EMAIL", "txtBox(7)", 35, 7, "EMail", Lower),
    box(" WEB URL", "txtBox(8)", 35, 8, "URL", Lower),
};

// The company fields start at array position 0, not 1, and take positions 0 to 8, which matches
// arraySize 9. Name, addresses and city have maxLength 0, so no limit is set on them.
const QList<RefRequired> companyRequired = {
    {"txtBox(0)", "Company name is missing! "}, {"txtBox(1)", "Company address is missing! "},
    {"txtBox(3)", "City name is missing! "},    {"txtBox(4)", "State / Prov is missing! "},
    {"txtBox(5)", "Postal Code is missing! "},
};

// Designated initializers must follow the member order of RefWindowSpec, and any member left out
// keeps its default. So add windows have no list view, and only update windows have delete texts.
// Update windows set write and writeShown to the same name, such as &Jobs::UpdateTech. The target
// pointer type (WriteOperation or ShownWriteOperation) picks a different Jobs overload for each.
// The same happens for remove and removeShown.
QList<RefWindowSpec> makeSpecs()
{
    // Fills run in the order given, so each update window fills its list view before its
    // drop-downs. Only the technician window's department list carries an error text; every other
    // fill passes its failures over. The department and location add windows set saveError empty,
    // so an unexpected failure ends their Save without a message. The company window has no list
    // view but still reads its row through loadList (LoadConfig).
    return {
        {
            .name = RegistryName::Window::AddTech,
            .kind = RefKind::Add,
            .captionText = "Add New Technician     ",
            .separator = "  ",
            .heading = "ADD  TECHNICIAN",
            .loadError = "AddTech Load Error: ",
            .fields = techFields,
            // Only this list reports its own failures.
            .fills = {{"cboBox(0)", "Load Departments Error: "}, {"cboBox(1)"}},
            .required = techRequired,
            .keyPrefix = "T-",
            .fetchId = &Jobs::FetchTechID,
            .fetchColumn = "NewTechID",
            .arraySize = 9,
            .write = &Jobs::AddTech,
            .completeArray = techDisplayName,
            .doneText = "Technician record Saved. Do you want to add another Technician?",
            .notDoneText = "Technician record was NOT saved! ",
            .saveError = "AddTech Save Error: ",
        },
        {
            .name = RegistryName::Window::UpdateTech,
            .kind = RefKind::Update,
            .captionText = "Update Technician     ",
            .separator = "  ",
            .heading = "UPDATE  TECHNICIAN",
            .loadError = "UpdateTech Load Error: ",
            .fields = techFields,
            .fills = {{"lvTechs"}, {"cboBox(0)"}, {"cboBox(1)"}},
            .required = techRequired,
            .listView = "lvTechs",
            .columns = techColumns,
            .loadList = &Jobs::LoadTechs,
            .listError = "LoadTechs Error ",
            .clickError = "UpdateTechs Load Techs Click Error ",
            .oldNameColumns = {"FName", "LName"},
            .arraySize = 9,
            .write = &Jobs::UpdateTech,
            .remove = &Jobs::DeleteTech,
            .writeShown = &Jobs::UpdateTech,
            .removeShown = &Jobs::DeleteTech,
            .completeArray = techDisplayName,
            .doneText = "Technician record updated. Do you want to update another Technician?",
            .notDoneText = "Technician record was NOT updated! ",
            .deletedQuestion = "Technician Deleted. Do you want to delete another Technician? ",
            .notDeletedText = "Technician record was NOT deleted! ",
            .saveError = "UpdateTech Save Error: ",
            .focusAfterUpdate = "txtBox(0)",
        },
        {
            .name = RegistryName::Window::AddDept,
            .kind = RefKind::Add,
            .captionText = "Add New Department     ",
            .separator = " ",
            .heading = "ADD  DEPARTMENT",
            .loadError = "AddDept Load Error: ",
            .fields = deptFields,
            .fills = {{"cboBox"}},
            .required = {deptName, deptLocation},
            .keyPrefix = "D-",
            .fetchId = &Jobs::FetchDeptID,
            .fetchColumn = "NewDeptID",
            .arraySize = 8,
            .write = &Jobs::AddDept,
            .doneText = "Department record Saved. Do you want to add another Department?",
            .notDoneText = "Department record was NOT saved! ",
            .saveError = "",
        },
        {
            .name = RegistryName::Window::UpdateDept,
            .kind = RefKind::Update,
            .captionText = "Update Department     ",
            .separator = "  ",
            .heading = "UPDATE  DEPARTMENT",
            .loadError = "UpdateDept Load Error: ",
            .fields = deptFields,
            .fills = {{"lvDepts"}, {"cboBox"}},
            // A department may be changed with no location selected.
            .required = {deptName},
            .listView = "lvDepts",
            .columns = deptColumns,
            .loadList = &Jobs::LoadDepartments,
            .listError = "LoadDept Error ",
            .clickError = "Disposition Load Cases Click Error ",
            .oldNameColumns = {"Dept"},
            .arraySize = 8,
            .write = &Jobs::UpdateDept,
            .remove = &Jobs::DeleteDept,
            .writeShown = &Jobs::UpdateDept,
            .removeShown = &Jobs::DeleteDept,
            .doneText = "Department record updated. Do you want to update another Department?",
            .notDoneText = "Department record was NOT updated! ",
            .deletedQuestion = "Department Deleted. Do you want to delete another Department? ",
            .notDeletedText = "Department record was NOT deleted! ",
            .saveError = "UpdateDept Save Error: ",
            .focusAfterUpdate = "txtBox(0)",
        },
        {
            .name = RegistryName::Window::AddLocation,
            .kind = RefKind::Add,
            .captionText = "Add New Location     ",
            .separator = " ",
            .heading = "ADD  LOCATION",
            .loadError = "AddLocation Load Error: ",
            .fields = locationFields,
            .fills = {},
            .required = locationRequired,
            .keyPrefix = "L-",
            .fetchId = &Jobs::FetchLocationID,
            .fetchColumn = "NewLocationID",
            .arraySize = 12,
            .write = &Jobs::AddLocation,
            .doneText = "Location record Saved. Do you want to add another Location?",
            .notDoneText = "Location record was NOT saved! ",
            .saveError = "",
        },
        {
            .name = RegistryName::Window::UpdateLocation,
            .kind = RefKind::Update,
            // The update window opens with the add window's caption and load error.
            .captionText = "Add New Location     ",
            .separator = " ",
            .heading = "UPDATE  LOCATION",
            .loadError = "AddLocation Load Error: ",
            .fields = locationFields,
            .fills = {{"lvLocations"}},
            .required = locationRequired,
            .listView = "lvLocations",
            .columns = locationColumns,
            .loadList = &Jobs::LoadLocations,
            .listError = "LoadLocation Error ",
            .clickError = "LoadLocations Click Error ",
            .oldNameColumns = {"Location"},
            .arraySize = 12,
            .write = &Jobs::UpdateLocation,
            .remove = &Jobs::DeleteLocation,
            .writeShown = &Jobs::UpdateLocation,
            .removeShown = &Jobs::DeleteLocation,
            .doneText = "Location record updated. Do you want to update another Location?",
            .notDoneText = "Location record was NOT updated! ",
            .deletedQuestion = "Location Deleted. Do you want to delete another Location? ",
            .notDeletedText = "Location record was NOT deleted! ",
            .saveError = "UpdateLocation save Error: ",
            .focusAfterUpdate = "lvLocations",
        },
        {
            .name = RegistryName::Window::Config,
            .kind = RefKind::Company,
            .captionText = "Update Company Information     ",
            .separator = "    Version ",
            .heading = "COMPANY  INFORMATION",
            .loadError = "Company Information Load Error: ",
            .fields = companyFields,
            .fills = {},
            .required = companyRequired,
            .loadList = &Jobs::LoadConfig,
            .arraySize = 9,
            .write = &Jobs::UpdateConfig,
            .writeShown = &Jobs::UpdateConfig,
            .doneText = "Company information saved. ",
            .notDoneText = "Company information was NOT saved. ",
            .saveError = "Company Information Save Error: ",
        },
    };
}

} // namespace

// The list is built once, on the first call; C++ makes the initialization of a function-local
// static thread-safe. It lives until the program ends, which registerRefdata relies on when its
// lambdas capture each spec by reference.
const QList<RefWindowSpec>& refWindowSpecs()
{
    static const QList<RefWindowSpec> specs = makeSpecs();
    return specs;
}

// Linear search over the seven specs, returning the first whose name matches. The pointer points
// into the static list and stays valid.
const RefWindowSpec* findRefWindowSpec(const QString& name)
{
    for (const RefWindowSpec& spec : refWindowSpecs())
        if (spec.name == name)
            return &spec;
    return nullptr;
}
