/*
 * Builds the splash window's fixed layout in the constructor and fills it in Load. The constructor
 * places an inner frame with a status label, a progress bar, the built-in logo and five empty
 * labels, and sets a wait cursor. Load then runs its steps one after another through passOver:
 * NewJobs first, then the logo picture, the label texts and their positions, then showing the
 * window centred, and last the progress run. Each label that Load moves or sizes must already
 * exist, so the constructor has to run first.
 */
#include "frmSplash.h"

#include "Branding.h"
#include "FormHelpers.h"
#include "Services.h"
#include "modGlobal.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

using Branding::px;

namespace {
// Bold unless told otherwise; the family name is read as Latin-1 text.
QFont makeFont(const char* family, qreal points, bool bold = true)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
} // namespace

frmSplash::frmSplash(QWidget* parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // The splash keeps one size; every geometry below goes through px in the same layout units as
    // this size.
    setFixedSize(px(7380), px(4245));
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(px(150), px(60), px(7080), px(4050));

    // Starts empty; Load sets its text.
    m_status = plainLabel(QString(), frame);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setFont(makeFont("Arial Narrow", 8.25));
    m_status->setGeometry(px(90), px(180), px(735), px(285));

    m_progress = new QProgressBar(frame);
    m_progress->setObjectName(QStringLiteral("proBar"));
    m_progress->setTextVisible(false);
    m_progress->setGeometry(px(900), px(180), px(6045), px(300));

    m_logo = new QLabel(frame);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setScaledContents(true);
    m_logo->setGeometry(px(180), px(720), px(1725), px(2745));
    // The built-in logo shows until Load replaces it with the picture read from images/cv00.gif.
    m_logo->setPixmap(QPixmap(QStringLiteral(":/builtin/cv00.svg")));

    auto label = [frame](const char* name, const QFont& f) {
        // Stored text is shown as it is, never read as markup.
        auto* l = plainLabel(QString(), frame);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(f);
        return l;
    };
    m_company = label("lblCompany", makeFont("Arial", 12));
    m_city = label("lblCity", makeFont("Arial", 12));
    m_product = label("lblProductName", makeFont("Arial", 26.25));
    m_version = label("lblVersion", makeFont("Arial", 11.25));
    m_warning = label("lblWarning", makeFont("Arial Narrow", 8.25));
    m_warning->setGeometry(px(150), px(3660), px(6735), px(285));
    m_warning->setWordWrap(true);
    // The wait cursor holds from construction until the end of Load.
    setCursor(Qt::WaitCursor);
}

void frmSplash::Load()
{
    // NewJobs runs before the step that reads strCompany and strCityLine into the labels.
    passOver([] { NewJobs(); });
    passOver([this] { m_logo->setPixmap(LoadPicture(QStringLiteral("images/cv00.gif"))); });
    passOver([this] {
        m_status->setText(QStringLiteral("Initalizing: "));
        m_company->setText(strCompany);
        m_city->setText(strCityLine);
        m_version->setText(QStringLiteral("Version ") + versionFull());
        m_product->setText(QString::fromLatin1(AppTitle));
        m_warning->setText(Branding::legalNotice());
        // Labels sized to their texts, from the left edges of the layout; the
        // version label keeps its right edge.
        m_company->move(px(2160), px(630));
        m_company->adjustSize();
        m_city->move(px(2160), px(990));
        m_city->adjustSize();
        // The product label is sized before it is moved, so its left edge stays at px(3765)
        // whatever its text.
        m_product->adjustSize();
        m_product->move(px(3765), px(1530));
        m_version->adjustSize();
        // The right edge stays put: a label 120 px wide goes to px(6810) - 120, so it ends at
        // px(6810).
        m_version->move(px(6810) - m_version->width(), px(2430));
    });
    passOver([this] {
        setCursor(Qt::WaitCursor);
        // With no primary screen the window shows wherever it is.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
        raise();
    });
    passOver([this] {
        m_progress->setRange(0, 8);
        // The bar takes 0, 2, 4, 6 and 8; Pause(0) follows the first four only, so the bar reaches
        // 8 with no pause after it.
        for (int value = 0; value <= 8; value += 2) {
            m_progress->setValue(value);
            if (value < 8)
                Pause(0);
        }
    });
    // Drops the wait cursor set in the constructor and again before showing.
    unsetCursor();
}
