#include "DateEntry.h"

#include <QLineEdit>
#include "FieldTable.h"
#include "ProcessPhoto.h"

namespace {

bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }

// The last character, both halves of a surrogate pair.
void DropLast(QString& text)
{
    const qsizetype n = text.size();
    text.chop(n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate() ? 2 : 1);
}

}  // namespace

DateStep NextDateText(QString text, const QString& lastText)
{
    DateStep step;
    const QChar c = text.back();
    const qsizetype n = text.size();
    if (n > 10 || (!IsDigit(c) && c != '-')) {
        DropLast(text);
    } else if (n == 6 && c == '-') {
        DropLast(text);  // a month digit belongs here
    } else if (n == 6 && c > '1') {
        text = text.left(5) + '0' + c + '-';  // 1995-7 is 1995-07-
    } else if (n == 7 && text[5] == '1' && (c > '2' || c == '-')) {
        DropLast(text);  // months 13 to 19
    } else if (n == 9 && (c > '3' || c == '-')) {
        DropLast(text);  // day tens 4 to 9
    } else if (n == 10 && (!IsDigit(text[8]) || !IsDigit(c) || text.mid(8, 2).toInt() > 31)) {
        DropLast(text);
    } else if (n == 4 || n == 7) {
        if (lastText.size() < text.size()) {
            text += '-';
        } else {
            DropLast(text);
            step.DashDeleted = true;
        }
    }
    step.Text = text;
    return step;
}

// Each date box keeps its own last text, so typing in one never changes the rules of the other.
void TPhotoForm::DateChange(int field)
{
    EntryBox& box = EntryOf(field);
    if (box.text().isEmpty()) return;
    const DateStep step = NextDateText(box.text(), lastDateText_[field]);
    if (step.DashDeleted) SetFieldText(field, ToAnsi(step.Text));
    box.setText(step.Text);
    box.lineEdit()->end(false);
    lastDateText_[field] = step.Text;
}
