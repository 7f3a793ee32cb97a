#include "RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Fonts for the document's formats need a GUI application.
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Also feed the data behind an RTF header so that most inputs reach the parser.
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& input : {raw, QByteArray("{\\rtf1 ") + raw}) {
        QTextDocument document;
        Rtf::read(input, &document);
        (void)document.toPlainText();
    }
    return 0;
}
