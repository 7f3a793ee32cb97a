#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

class QTextDocument;

// The project's own small RTF reader, for About.rtf and for any rich-text box
// that loads a file. It keeps paragraphs, alignment, bold, italic, underline,
// font sizes, escaped and Unicode characters, and skips everything else. Any
// byte string is safe to give it: it never crashes or hangs and reads each
// byte at most once.
namespace Rtf {

struct Run
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24; // font size in half points, as RTF writes it
};

struct Paragraph
{
    Qt::Alignment alignment = Qt::AlignLeft;
    QList<Run> runs;
    QString plainText() const;
};

struct Content
{
    QList<Paragraph> paragraphs;
    QString plainText() const; // paragraphs joined with '\n'
};

// The largest input read: About.rtf and its kind are a few kilobytes; anything
// past this is refused whole rather than shown cut.
inline constexpr qsizetype MaxInputBytes = qsizetype(1) << 20;

// True when the data begins like RTF ("{\rtf", after leading blanks).
bool looksLikeRtf(const QByteArray& data);

// The text of the data. Data that does not look like RTF, or is larger than
// MaxInputBytes, gives no paragraphs.
Content parse(const QByteArray& data);

// Replaces the document's content, in time linear in the data. False (document
// left as it was) when the data does not look like RTF or is too large.
bool read(const QByteArray& data, QTextDocument* document);

// Reads a file into the document; false when it cannot be read, is no RTF or
// is larger than MaxInputBytes.
bool readFile(const QString& path, QTextDocument* document);

} // namespace Rtf
