#pragma once

#include <QRect>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// What the program remembers for each user between runs: the places and sizes
// of windows, the report window's zoom, the folder of the last export. Kept by
// QSettings in the desktop's configuration folder
// ($XDG_CONFIG_HOME/Orrimoor/Corvane.conf), never in corvane.ini, which holds
// the database key. A value that does not read back as what was written (a
// damaged file, an edit by hand) counts as none.
namespace UserSettings {

std::unique_ptr<QSettings> open();

QVariant value(const QString& key);
void setValue(const QString& key, const QVariant& value);

// The geometry saved under `key` when it still fits: wholly inside `area` and
// no smaller than `smallest`. None otherwise (a smaller screen, a damaged value).
std::optional<QRect> geometry(const QString& key, const QRect& area, const QSize& smallest);

// A folder saved under `key` that still exists; empty otherwise.
QString folder(const QString& key);

} // namespace UserSettings
