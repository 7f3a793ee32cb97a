#pragma once

#include "FakeClock.h"
#include "PrintService.h"
#include "ReportModel.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"

#include <QDate>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>

// Print and file dialogs answered by the test: a printer that writes PDF into
// a file, and the file names handed out in order.
class FakePrintService : public PrintService
{
public:
    FakePrintService() { PrintService::install(this); }
    ~FakePrintService() override { PrintService::install(nullptr); }

    bool printerInstalled = true;
    bool acceptDialog = true;
    // Whether the dialog's answer is a PDF file (printFile); else the printer
    // as it came, with no file, as a dialog that has nothing to print to.
    bool dialogPrintsToFile = true;
    QString printFile;     // where the "printer" writes
    QStringList saveNames; // answers of the save dialog, first first
    int printDialogs = 0;
    // What the windows offered: the print dialog's preset file and the save
    // dialog's suggested paths.
    QPrinter::OutputFormat offeredFormat = QPrinter::NativeFormat;
    QString offeredPrintFile;
    QStringList suggested;

    bool hasPrinter() const override { return printerInstalled; }
    bool setUpPrinter(QPrinter& printer, QWidget*) override
    {
        ++printDialogs;
        offeredFormat = printer.outputFormat();
        offeredPrintFile = printer.outputFileName();
        if (dialogPrintsToFile) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printFile);
        } else {
            printer.setOutputFileName(QString());
            printer.setOutputFormat(QPrinter::NativeFormat);
        }
        return acceptDialog;
    }
    QString saveFileName(QWidget*, const QString&, const QString& suggestedPath,
                         const QString&) override
    {
        suggested.append(suggestedPath);
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
};

struct TicketRow
{
    QString caller{};
    QString status = QStringLiteral("OPEN");
    QString priority = QStringLiteral("MEDIUM");
    QString dept = QStringLiteral("Accounting");
    QString tech = QStringLiteral("Anna Abbott");
    QDate dateIn = QDate(2025, 3, 5);
    QTime timeIn = QTime(9, 7);
    QDate dateOut{};
    QTime timeOut{};
    QString problem = QStringLiteral("Printer jams on every page");
    QString solution{};
    QDateTime modDate{};
};

// A temporary installation (on the embedded file unless told otherwise) with
// the company name set, recorded message boxes, a fixed clock and the fake
// print service; report windows and the report data environment are released
// after every test.
class ReportTest : public ::testing::Test
{
protected:
    explicit ReportTest(TestEngine engine = TestEngine::Embedded);
    ~ReportTest() override;

    void SetUp() override;

    QString addTicket(const TicketRow& row);
    // Keys of a result's rows, in order.
    static QStringList keys(const report::Result& result, const QString& column = "TicketID");

    TestInstallation install;
    ScriptedMessages messages;
    FakeClock clock{QDateTime(QDate(2026, 3, 9), QTime(8, 5))};
    FakePrintService printing;
    QTemporaryDir out;
};

// The report sets read the same on either engine: every TEST_P of a fixture
// derived from this one runs on the embedded file (Embedded/...) and on a
// server database (Server/...).
class ReportDataTest : public ReportTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    ReportDataTest() : ReportTest(GetParam()) {}
};
