#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The print and file dialogs of the report windows, behind a seam that tests
// replace.
class PrintService
{
public:
    virtual ~PrintService() = default;

    // Whether the system has any printer to print to.
    virtual bool hasPrinter() const;
    // The system's print dialog, which also offers printing into a PDF file
    // (the printer comes preset to one when no printer is installed); false
    // when the operator cancels.
    virtual bool setUpPrinter(QPrinter& printer, QWidget* parent);
    // A file to export to, starting from a suggested path; empty when the
    // operator cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedPath, const QString& filter);

    static void install(PrintService* service); // not owned; nullptr restores the system's
    static PrintService& current();
};
