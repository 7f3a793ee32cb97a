#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class QTextEdit;

// The searched key word marked where it stands in what the windows show: the
// text itself stays plain text (a "<b>" in a problem shows as typed); the
// marks are painted behind it.
namespace KeyWordMarks {

// The colour behind a mark (black letters on it, also in a chosen row).
QColor colour();

struct Run
{
    int start = 0;
    int length = 0;
    bool operator==(const Run&) const = default;
};

// Where the key word stands in text, regardless of letter case, in text
// order, runs that touch or overlap joined. The key word's LIKE wildcards
// ('%' any run, '_' one character) mark the literal parts around them.
QList<Run> runs(const QString& text, const QString& keyWord);

// Marks the key word in a box of plain text with the box's extra selections,
// replacing the marks before; an empty key word takes them away.
void mark(QTextEdit* box, const QString& keyWord);

// Paints the cells of a list column with the key word marked; without a key
// word, or where it does not stand, as the list paints any cell.
class Delegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setKeyWord(const QString& keyWord) { m_keyWord = keyWord; }
    const QString& keyWord() const { return m_keyWord; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QString m_keyWord;
};

} // namespace KeyWordMarks
