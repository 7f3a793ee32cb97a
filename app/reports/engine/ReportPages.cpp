/*
 * Turns a definition's margins into a Letter page set-up in points, and measures that set-up's
 * printable area back in twips.
 */
#include "ReportPages.h"

#include <QPageSize>

namespace report {

QPageLayout pageLayoutOf(const Definition& definition)
{
    // Twips become points by dividing by 20: a 500-twip margin is 25 points.
    const QMarginsF margins(
        definition.marginLeft / TwipsPerPoint, definition.marginTop / TwipsPerPoint,
        definition.marginRight / TwipsPerPoint, definition.marginBottom / TwipsPerPoint);
    return QPageLayout(QPageSize(QPageSize::Letter), definition.orientation, margins,
                       QPageLayout::Point);
}

QSizeF printableTwips(const QPageLayout& layout)
{
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    return paint.size() * TwipsPerPoint;
}

} // namespace report
