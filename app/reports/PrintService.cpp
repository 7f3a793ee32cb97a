/*
 * Routes the report windows' printer check, print dialog and save-file dialog to Qt's standard
 * dialogs, and lets another PrintService be installed in their place. current() hands out the
 * installed service when there is one and otherwise a built-in instance of this class.
 */
#include "PrintService.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
PrintService* g_service = nullptr;
}

bool PrintService::hasPrinter() const
{
    // True as soon as Qt lists at least one printer name.
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PrintService::setUpPrinter(QPrinter& printer, QWidget* parent)
{
    // Printing into a PDF file stays on offer, also when no printer is installed.
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

QString PrintService::saveFileName(QWidget* parent, const QString& caption,
                                   const QString& suggestedPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

void PrintService::install(PrintService* service)
{
    g_service = service;
}

PrintService& PrintService::current()
{
    static PrintService system;
    // The built-in instance is created on the first call; install(nullptr) makes current() return
    // it again.
    return g_service ? *g_service : system;
}
