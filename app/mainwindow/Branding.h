#pragma once

#include <QString>

// The installation's branding, shown on the splash window and the About box.
namespace Branding {
inline QString maker()
{
    return QStringLiteral("Orrimoor");
}
inline QString makerAddress()
{
    return QStringLiteral("Orrimoor Software, 14 Quayside Row, Harlow Bay");
}
inline QString legalNotice()
{
    return QStringLiteral("Warning: this program is protected by copyright law. Copying it "
                          "without permission is prohibited.");
}
// Window positions are laid out in twips, 1/1440 inch; at 96 dots per inch a
// pixel is 15 twips.
constexpr int px(int twips)
{
    return twips / 15;
}
} // namespace Branding
