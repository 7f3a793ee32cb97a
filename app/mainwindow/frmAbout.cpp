/*
 * Builds the modal About dialog with every control at a fixed place given in twips. The
 * constructor fills it from built-in resources, an icon and a rich-text copy, and then calls
 * Form_Load. Form_Load runs its steps one by one through passOver: it sets the title and header
 * from the version, reloads the icon and the text from the program folder, and fills the company
 * and city labels from the global settings.
 */
#include "frmAbout.h"

#include "Branding.h"
#include "FormHelpers.h"
#include "RtfReader.h"
#include "Services.h"
#include "modGlobal.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

using Branding::px;

namespace {
// Every font in the dialog is bold; the point sizes are fractional, such as 8.25.
QFont makeFont(const char* family, qreal points)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// Used for the company and city labels; the header spells out the same colour in its own style
// sheet.
const QString kDarkBlue = QStringLiteral("color: rgb(0, 0, 192);");
} // namespace

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    // At 15 twips to a pixel this is 307 by 327 pixels. The size is fixed because every control
    // below is placed by absolute geometry and nothing would follow a resize.
    setFixedSize(px(4605), px(4905));
    // px(90) is 6 and px(4425) is 295 pixels, so each full-width control ends at 301, inside the
    // 307-pixel dialog.
    const int left = px(90);
    const int width = px(4425);

    m_header = plainLabel(QString(), this);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_header->setAutoFillBackground(true);
    m_header->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 192); background: white; "
                                           "border: 1px solid black; }"));
    m_header->setFont(makeFont("Arial Black", 14.25));
    m_header->setGeometry(left, px(90), width, px(465));

    // Read-only rich text. It is loaded twice: the built-in copy here, then the program folder's
    // file in Form_Load, which replaces it when that file can be read.
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("rtBox"));
    m_text->setReadOnly(true);
    m_text->setGeometry(left, px(630), width, px(1905));
    // The built-in copy stays when the file cannot be read.
    Rtf::readFile(QStringLiteral(":/builtin/About.rtf"), m_text->document());

    auto* maker = plainLabel(Branding::maker(), this);
    maker->setObjectName(QStringLiteral("Label2"));
    maker->setAlignment(Qt::AlignCenter);
    maker->setFont(makeFont("Lucida Handwriting", 8.25));
    maker->setGeometry(left, px(2610), width, px(285));

    auto* address = plainLabel(Branding::makerAddress(), this);
    address->setObjectName(QStringLiteral("Label3"));
    address->setAlignment(Qt::AlignCenter);
    address->setFont(makeFont("Arial", 8.25));
    address->setGeometry(left, px(2880), width, px(285));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setFont(makeFont("Arial Black", 14.25));
    ok->setGeometry(px(1800), px(3330), px(1005), px(465));
    ok->setDefault(true);
    // Pending events are handled before accept ends the modal loop.
    connect(ok, &QPushButton::clicked, this, [this] {
        QCoreApplication::processEvents();
        accept();
    });

    m_company = plainLabel(QString(), this);
    m_company->setObjectName(QStringLiteral("lblCompany"));
    m_city = plainLabel(QString(), this);
    m_city->setObjectName(QStringLiteral("lblCity"));
    // The first label goes at px(3960), 264 pixels; after it top becomes px(4320), 288 pixels, for
    // the second.
    int top = px(3960);
    for (QLabel* l : {m_company, m_city}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFont(makeFont("Arial Narrow", 9));
        l->setStyleSheet(QStringLiteral("QLabel { ") + kDarkBlue + QStringLiteral(" }"));
        l->setGeometry(left, top, width, px(285));
        top = px(4320);
    }
    setWindowIcon(QIcon(QStringLiteral(":/builtin/orrimoor.svg")));
    // Runs inside the constructor, so the caller gets a filled dialog before it calls exec.
    Form_Load();
}

void frmAbout::Form_Load()
{
    passOver([] { Cursor::normal(); });
    passOver([this] { setWindowIcon(LoadIcon(QStringLiteral("images/orrimoor.ico"))); });
    passOver([this] {
        // The title and the header show the same name and full version; only the title adds
        // "About".
        setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(AppTitle) +
                       QStringLiteral("  ") + versionFull());
        m_header->setText(QString::fromLatin1(AppTitle) + QStringLiteral("  ") + versionFull());
    });
    passOver([this] {
        Rtf::readFile(ProgramPath(QStringLiteral("text/About.rtf")), m_text->document());
        // Puts the cursor at the start so the box shows the top of the newly loaded text.
        m_text->moveCursor(QTextCursor::Start);
    });
    passOver([this] {
        // The labels stay empty until this step.
        m_company->setText(strCompany);
        m_city->setText(strCityLine);
    });
    passOver([] { QCoreApplication::processEvents(); });
}
