// The company window: Read at opening and on Reload, Save, Clear.

#include "RefdataFixture.h"

namespace {

const QStringList companyColumns = {"Company", "Add1",   "Add2",  "City", "State",
                                    "Zip",     "Phone1", "Email", "URL"};

class CompanyWindow : public RefdataTest
{
protected:
    QVariantList stored() const
    {
        const auto rows = inst.query("SELECT " + companyColumns.join(", ") +
                                     " FROM tblConfig WHERE ConfigID = 'C0'");
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    QStringList shown() const
    {
        QStringList texts;
        for (int i = 0; i < companyColumns.size(); ++i)
            texts << box(QString("txtBox(%1)").arg(i))->text();
        return texts;
    }
    void typeAll(const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            type(QString("txtBox(%1)").arg(i), texts[i]);
    }
};

} // namespace

TEST_F(CompanyWindow, SavingOnAFreshDatabaseCreatesTheRowAndCloses)
{
    ASSERT_TRUE(stored().isEmpty());
    open("frmConfig");
    EXPECT_EQ(shown(), QStringList(9, QString()));
    EXPECT_TRUE(boxes.boxes().isEmpty());

    typeAll({"Orrimoor Trust", "1 High St", "", "Leeds", "wy", "ls1 4ab", "0113",
             "Desk@Orrimoor.ORG", "WWW.Orrimoor.ORG"});
    click("cmdSave");

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().text, "Company information saved. ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Information);
    EXPECT_TRUE(closed());
    // State upper case, postal code as typed, addresses lower case.
    EXPECT_EQ(stored(), (QVariantList{"Orrimoor Trust", "1 High St", "", "Leeds", "WY", "ls1 4ab",
                                      "0113", "desk@orrimoor.org", "www.orrimoor.org"}));

    open("frmConfig");
    EXPECT_EQ(shown(), (QStringList{"Orrimoor Trust", "1 High St", "", "Leeds", "WY", "ls1 4ab",
                                    "0113", "desk@orrimoor.org", "www.orrimoor.org"}));
}

TEST_F(CompanyWindow, ClearThenReloadBringsTheStoredValuesBackAndExitWritesNothing)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    const QVariantList before = stored();
    open("frmConfig");
    const QStringList opened = shown();
    EXPECT_EQ(opened[0], "Orrimoor Trust");

    click("cmdClear");
    EXPECT_EQ(shown(), QStringList(9, QString()));
    EXPECT_EQ(focused(), box("txtBox(0)"));
    click("cmdReload");
    EXPECT_EQ(shown(), opened);

    click("cmdClear");
    click("cmdExit");
    EXPECT_TRUE(closed());
    EXPECT_EQ(stored(), before);
}

TEST_F(CompanyWindow, AColumnWithoutAValueLeavesItsBoxAsItWasOnReload)
{
    inst.setCompany("Orrimoor Trust", "Leeds", "WY", "LS1 4AB");
    inst.exec("UPDATE tblConfig SET Add2 = NULL");
    open("frmConfig");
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
    inst.exec("UPDATE tblConfig SET Add1 = '1 High St'");
    inst.exec("CREATE TRIGGER hold BEFORE UPDATE ON tblConfig "
              "BEGIN SELECT RAISE(ABORT, 'company is held'); END;");
    open("frmConfig");
    type("txtBox(0)", "New Name");
    click("cmdSave");
    EXPECT_EQ(boxes.last().text, "Company information was NOT saved. ");
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(closed());
    EXPECT_EQ(box("txtBox(0)")->text(), "New Name");
    EXPECT_EQ(cell("SELECT Company FROM tblConfig"), "Orrimoor Trust");
}
