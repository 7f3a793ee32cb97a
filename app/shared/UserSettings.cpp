/*
 * Reads and writes the per-user QSettings store, opening a fresh QSettings for each call and
 * checking saved values before callers use them.
 */
#include "UserSettings.h"

#include <QFileInfo>

namespace UserSettings {

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Orrimoor"), QStringLiteral("Corvane"));
}

QVariant value(const QString& key)
{
    const auto settings = open();
    // A store that could not be read gives an invalid QVariant, the same as a missing key.
    if (settings->status() != QSettings::NoError)
        return {};
    return settings->value(key);
}

void setValue(const QString& key, const QVariant& value)
{
    const auto settings = open();
    // QSettings writes the value back when the object is destroyed at the end of this call; the
    // status is not checked.
    settings->setValue(key, value);
}

std::optional<QRect> geometry(const QString& key, const QRect& area, const QSize& smallest)
{
    const QVariant saved = value(key);
    // Only a value stored as a QRect counts; a string or number under the key gives none.
    if (saved.typeId() != QMetaType::QRect)
        return std::nullopt;
    const QRect rect = saved.toRect();
    // Example: an area of 0,0 1920x1080 and a saved rect of 1800,0 400x300 reaching x 2199 lies
    // outside the area, so none is returned.
    if (!rect.isValid() || !area.contains(rect) || rect.width() < smallest.width() ||
        rect.height() < smallest.height())
        return std::nullopt;
    return rect;
}

QString folder(const QString& key)
{
    const QVariant saved = value(key);
    if (saved.typeId() != QMetaType::QString)
        return {};
    const QFileInfo info(saved.toString());
    // A relative path, or one that is no longer a directory, gives empty; a kept folder is
    // returned absolute.
    return info.isAbsolute() && info.isDir() ? info.absoluteFilePath() : QString();
}

} // namespace UserSettings
