// The company window: Read at opening and on Reload, Save, Clear.

#include "RefdataFixture.h"
#include "RegistryNames.h"

#include <QLabel>

namespace {

// The order matches the box indexes, txtBox(0) to txtBox(8), so stored() and shown() compare
// position by position; for example, index 7 is Email in both.
const QStringList companyColumns = {"Company", "Add1",   "Add2",  "City", "State",
                                    "Zip",     "Phone1", "Email", "URL"};

class CompanyWindow : public RefdataTest
{
protected:
    // Reads the row with ConfigID 'C0' in companyColumns order, or returns an empty list when no
    // such row exists.
    QVariantList stored() const
    {
        const auto rows = inst.query("SELECT " + companyColumns.join(", ") +
                                     " FROM tblConfig WHERE ConfigID = 'C0'");
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    // Returns the raw text of all nine boxes without trimming, in the same order as stored().
    QStringList shown() const
    {
        QStringList texts;
        for (int i = 0; i < companyColumns.size(); ++i)
            texts << box(QString("txtBox(%1)").arg(i))->text();
        return texts;
    }
    // Types into as many boxes as there are texts, starting at box 0; with a shorter list, for
    // example the six texts given later, boxes 6 to 8 are left untouched.
    void typeAll(const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            type(QString("txtBox(%1)").arg(i), texts[i]);
    }
};

} // namespace

TEST_F(CompanyWindow, SavingOnAFreshDatabaseCreatesTheRowAndCloses)
{
    // A fresh database has no company row, so the Save below has to insert one.
    ASSERT_TRUE(stored().isEmpty());
    open(RegistryName::Window::Config);
    EXPECT_EQ(shown(), QStringList(9, QString()));
    // Opening the window with no stored row must show no message at all.
    EXPECT_TRUE(boxes.boxes().isEmpty());

    typeAll({"Orrimoor Trust", "1 High St", "", "Leeds", "wy", "ls1 4ab", "0113",
             "Desk@Orrimoor.ORG", "WWW.Orrimoor.ORG"});
    click("cmdSave");

    // Exactly one message box: the saved notice, with no earlier check complaint.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().text, "Company information saved. ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Information);
    EXPECT_TRUE(closed());
    // State upper case, postal code as typed, addresses lower case.
    EXPECT_EQ(stored(), (QVariantList{"Orrimoor Trust", "1 High St", "", "Leeds", "WY", "ls1 4ab",
                                      "0113", "desk@orrimoor.org", "www.orrimoor.org"}));

    open(RegistryName::Window::Config);
    EXPECT_EQ(shown(), (QStringList{"Orrimoor Trust", "1 High St", "", "Leeds", "WY", "ls1 4ab",
                                    "0113", "desk@orrimoor.org", "www.orrimoor.org"}));
}

TEST_F(CompanyWindow, ClearThenReloadBringsTheStoredValuesBackAndExitWritesNothing)
{
    // Sets name, city, state and postal code; the address line stays as the installation leaves
    // it.
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    const QVariantList before = stored();
    open(RegistryName::Window::Config);
    const QStringList opened = shown();
    EXPECT_EQ(opened[0], "Orrimoor Trust");

    // Clear empties every box and puts the focus on the company name box.
    click("cmdClear");
    EXPECT_EQ(shown(), QStringList(9, QString()));
    EXPECT_EQ(focused(), box("txtBox(0)"));
    click("cmdReload");
    EXPECT_EQ(shown(), opened);

    click("cmdClear");
    // Exit after Clear closes the window without writing the emptied boxes.
    click("cmdExit");
    EXPECT_TRUE(closed());
    EXPECT_EQ(stored(), before);
}

TEST_F(CompanyWindow, AColumnWithoutAValueLeavesItsBoxAsItWasOnReload)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    // With Add2 NULL, Reload restores box 0 but leaves the typed text in box 2, because a column
    // without a value does not overwrite its box.
    inst.exec("UPDATE tblConfig SET Add2 = NULL");
    open(RegistryName::Window::Config);
    EXPECT_EQ(box("txtBox(2)")->text(), "");
    type("txtBox(0)", "Edited name");
    type("txtBox(2)", "Edited line");
    click("cmdReload");
    EXPECT_EQ(box("txtBox(0)")->text(), "Orrimoor Trust");
    EXPECT_EQ(box("txtBox(2)")->text(), "Edited line");
}

TEST_F(CompanyWindow, AFailedSaveKeepsTheWindowAndItsContents)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    // An address is stored so that the required-field checks pass and the trigger is the only
    // thing that stops the save.
    inst.exec("UPDATE tblConfig SET Add1 = '1 High St'");
    // The trigger aborts every UPDATE of tblConfig, which makes the Save fail inside the database.
    inst.exec("CREATE TRIGGER hold BEFORE UPDATE ON tblConfig "
              "BEGIN SELECT RAISE(ABORT, 'company is held'); END;");
    open(RegistryName::Window::Config);
    type("txtBox(0)", "New Name");
    click("cmdSave");
    EXPECT_EQ(boxes.last().text, "Company information was NOT saved. ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(closed());
    EXPECT_EQ(box("txtBox(0)")->text(), "New Name");
    // The failed save wrote nothing, so the stored name is still the one set above.
    EXPECT_EQ(cell("SELECT Company FROM tblConfig"), "Orrimoor Trust");
}

// Values stored longer than the boxes' typing limits are shown whole, and Save
// and Reload keep them whole.
TEST_F(CompanyWindow, StoredValuesLongerThanTheirBoxesAreShownWholeAndSavedUnchanged)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    const QString email = "helpdesk.escalations@orrimoor-trust.example.org";
    const QString url = "https://www.orrimoor-trust.example.org/helpdesk/";
    const QString phone = "+44 113 496 0000";
    inst.exec("UPDATE tblConfig SET Add1 = '1 High St', Email = ?, URL = ?, Phone1 = ?",
              {email, url, phone});
    open(RegistryName::Window::Config);
    EXPECT_EQ(box("txtBox(6)")->text(), phone);
    EXPECT_EQ(box("txtBox(7)")->text(), email);
    EXPECT_EQ(box("txtBox(8)")->text(), url);
    click("cmdReload");
    EXPECT_EQ(box("txtBox(7)")->text(), email);

    // Saving without editing must write the long values back exactly as they were read.
    click("cmdSave");
    EXPECT_EQ(boxes.last().text, "Company information saved. ");
    EXPECT_EQ(stored()[6], phone);
    EXPECT_EQ(stored()[7], email);
    EXPECT_EQ(stored()[8], url);

    open(RegistryName::Window::Config);
    click("cmdClear");
    type("txtBox(7)", email);
    // Typed by keys, only the first 35 characters of the email are accepted.
    EXPECT_EQ(box("txtBox(7)")->text(), email.left(35)) << "typing keeps the limit";
}

TEST_F(CompanyWindow, StoredMarkupShowsAsPlainText)
{
    // Each markup string is stored as both the company name and the city, and must come back in
    // the box character for character.
    for (const QString& markup : {QString("<img src=/dev/zero>"), QString("<b>x</b>")}) {
        SCOPED_TRACE(markup.toStdString());
        inst.setCompany(markup, markup, "WY", "LS1");
        open(RegistryName::Window::Config);
        // grab() lays out and paints the window, so every label has received its text before its
        // format is checked.
        window->grab();
        EXPECT_EQ(box("txtBox(0)")->text(), markup);
        for (QLabel* label : window->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        // Deleting the window makes the next loop pass open a fresh window that reads the next
        // value.
        delete window.data();
    }
}

// Filling and Reload leave nothing counted as typed; a Save stopped by a check
// keeps what was typed marked as unsaved.
TEST_F(CompanyWindow, BoxesCountAsTypedOnlyUntilReadOrCleared)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    inst.exec("UPDATE tblConfig SET Add1 = '1 High St', Add2 = 'Floor 2', Phone1 = '0113', "
              "Email = 'desk@orrimoor.org', URL = 'www.orrimoor.org'");
    open(RegistryName::Window::Config);
    // Counts the line edits whose modified flag is set, which is the flag Qt sets when the user
    // types in a box.
    const auto typedBoxes = [this] {
        int typed = 0;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>())
            typed += edit->isModified() ? 1 : 0;
        return typed;
    };
    EXPECT_EQ(typedBoxes(), 0);
    // A name with spaces around it and an address of spaces only: the address trims to empty, so
    // the Save is stopped at the address check.
    type("txtBox(0)", "  New Name ");
    type("txtBox(1)", " ");
    EXPECT_EQ(typedBoxes(), 2);
    click("cmdSave");
    ASSERT_EQ(boxes.last().text, "Company address is missing! ");
    // The stopped Save leaves both boxes still marked as typed.
    EXPECT_EQ(typedBoxes(), 2);
    click("cmdReload");
    EXPECT_EQ(typedBoxes(), 0);
    type("txtBox(0)", "New Name");
    click("cmdClear");
    EXPECT_EQ(typedBoxes(), 0);
}

// A saved company reaches what the rest of the program shows (the main
// caption, the splash, the report headings) through "company.reload".
TEST_F(CompanyWindow, ASuccessfulSaveReloadsTheCompanyValues)
{
    QStringList seen; // the stored name at each reload
    // Each call of the reload action records the stored company name at that moment; `seen` is
    // captured by reference.
    Registry::addAction(RegistryName::Action::ReloadCompany, [this, &seen](const QString&) {
        seen << cell("SELECT Company FROM tblConfig");
    });
    open(RegistryName::Window::Config);
    // Six values reach box 5, the postal code, so every required field is filled and only the
    // trigger can stop the save.
    typeAll({"Orrimoor Trust", "1 High St", "", "Leeds", "WY", "LS1"});
    // The trigger is on INSERT because no company row exists yet, so this Save inserts.
    inst.exec("CREATE TRIGGER hold BEFORE INSERT ON tblConfig "
              "BEGIN SELECT RAISE(ABORT, 'company is held'); END;");
    click("cmdSave");
    ASSERT_EQ(boxes.last().text, "Company information was NOT saved. ");
    EXPECT_TRUE(seen.isEmpty()) << "nothing saved, nothing to reload";

    inst.exec("DROP TRIGGER hold");
    click("cmdSave");
    EXPECT_EQ(boxes.last().text, "Company information saved. ");
    EXPECT_EQ(seen, QStringList{"Orrimoor Trust"});
    // Replaces the recording action with an empty one, so that no later call reaches `seen`, a
    // local that ends with this test.
    Registry::addAction(RegistryName::Action::ReloadCompany, [](const QString&) {});
}

// Another desk saved the company row after this window read it: the save is
// refused naming the field, the other desk's row stays, the typed input stays;
// Reload shows the row as it is now, which then saves.
TEST_F(CompanyWindow, ASaveOfTheRowChangedMeanwhileIsRefusedAndKeepsTheInput)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    open(RegistryName::Window::Config);
    type("txtBox(6)", "0113 496000");
    // A change made behind the window with a new ModDate; the refusal message shows that time to
    // the minute, together with the changed field, City.
    inst.exec("UPDATE tblConfig SET City = 'York', ModDate = '2026-12-15 13:58:12'");
    click("cmdSave");

    // Two boxes: first the explanation of the conflict, then the generic not-saved message.
    ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.boxes()[0].text,
              "The company information was changed at another desk since you opened it (at "
              "2026-12-15 13:58: City). Your changes are still in the window; Reload shows it as "
              "it is now.");
    EXPECT_EQ(boxes.last().text, "Company information was NOT saved. ");
    EXPECT_FALSE(closed());
    EXPECT_EQ(box("txtBox(6)")->text(), "0113 496000");
    EXPECT_EQ(cell("SELECT City FROM tblConfig"), "York");

    // Reload reads the current row, City "York", so the phone typed again saves on top of it and
    // York stays.
    click("cmdReload");
    EXPECT_EQ(box("txtBox(3)")->text(), "York");
    type("txtBox(6)", "0113 496000");
    click("cmdSave");
    EXPECT_TRUE(closed());
    EXPECT_EQ(cell("SELECT Phone1 FROM tblConfig"), "0113 496000");
    EXPECT_EQ(cell("SELECT City FROM tblConfig"), "York");
}
