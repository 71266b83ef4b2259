#include <cstdint>
#include <QCoreApplication>
#include <QRegularExpression>
#include <sqlite3.h>
#include "ClampedProgressBar.h"
#include "PerlPattern.h"
#include "Wait.h"
#include "Web.h"

namespace {

bool IsTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

// Blanks and control characters off both ends, as the row tokeniser trims.
QStringView Trim(QStringView text)
{
    while (!text.isEmpty() && IsTrimmed(text.front())) text = text.mid(1);
    while (!text.isEmpty() && IsTrimmed(text.back())) text.chop(1);
    return text;
}

bool ParseLiteral(QStringView text, SqlValues& values)
{
    text = Trim(text);
    if (text.isEmpty()) return false;
    const QChar quote = text.front();
    if (quote == '\'' || quote == '"') {
        if (text.size() < 2 || text.back() != quote) return false;
        QString value;
        const QStringView inner = text.mid(1, text.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == quote) {
                // Inside quotes only a doubled quote stands for one.
                if (i + 1 >= inner.size() || inner[i + 1] != quote) return false;
                ++i;
            }
            value += inner[i];
        }
        values.emplace_back(value);
        return true;
    }
    if (text.compare(u"NULL", Qt::CaseInsensitive) == 0) {
        values.emplace_back(nullptr);
        return true;
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(text).hasMatch()) return false;
    bool whole = false;
    const qlonglong integer = text.toLongLong(&whole);
    if (whole) {
        values.emplace_back(static_cast<long long>(integer));
        return true;
    }
    values.emplace_back(text.toDouble());
    return true;
}

}  // namespace

QString RootMarkup(const QString& page)
{
    QString markup = page;
    const qsizetype open = markup.indexOf(QStringLiteral("<html"), 0, Qt::CaseInsensitive);
    const qsizetype close = markup.lastIndexOf(QStringLiteral("</html>"), -1, Qt::CaseInsensitive);
    if (open >= 0 && close > open) markup = markup.mid(open, close + 7 - open);
    else if (open > 0) markup = markup.mid(open);
    // Tag names in capitals, as the old browser control gave them back.
    for (qsizetype at = markup.indexOf('<'); at >= 0; at = markup.indexOf('<', at + 1)) {
        qsizetype name = at + 1;
        if (name < markup.size() && markup[name] == '/') ++name;
        if (name >= markup.size() || !markup[name].isLetter()) continue;
        for (; name < markup.size() && markup[name].isLetterOrNumber(); ++name) markup[name] = markup[name].toUpper();
    }
    return markup;
}

QString CleanCountriesText(const QString& markup)
{
    static const PerlPattern tag("</*[A-Z]{4,4}>");
    const std::string text = markup.toStdString();
    std::string kept;
    kept.reserve(text.size());
    std::size_t from = 0;
    PerlPattern::Match match;
    while (from <= text.size() && tag.find(text, from, match)) {
        kept.append(text, from, match.start() - from);
        from = match.end();
    }
    kept.append(text, from, std::string::npos);
    return QString::fromStdString(kept).replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
}

bool ParseCountryRow(QStringView row, SqlValues& values)
{
    values.clear();
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= row.size(); ++i) {
        if (i < row.size()) {
            const QChar c = row[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();  // a doubled quote closes and reopens
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
            if (c != ',') continue;
        }
        if (values.size() == 3 || !ParseLiteral(row.mid(start, i - start), values)) return false;
        start = i + 1;
    }
    return values.size() == 3;
}

CountriesImport ImportCountryRows(TSQLConnection& db, const QString& text)
{
    CountriesImport result;
    SqlTransaction import(db);
    db.ExecuteDirect("DELETE FROM Countries");
    const QStringView all(text);
    const qsizetype total = all.size();
    SqlValues values;
    // Rows are walked with an index; what is left after the last "<BR>" counts when longer than 5.
    for (qsizetype at = 0; total - at > 5;) {
        const qsizetype separator = all.indexOf(u"<BR>", at);
        QStringView row;
        if (separator < 0) {
            row = all.mid(at);
            at = total;
        } else {
            row = Trim(all.mid(at, separator - at));
            at = separator + 4;
        }
        if (Trim(row).isEmpty()) {
            // Nothing between two separators, or blank lines at the end: no row, nothing lost.
        } else if (ParseCountryRow(row, values)) {
            try {
                db.ExecuteDirect("INSERT INTO Countries (Country, State, County) VALUES (?, ?, ?)", values);
                ++result.stored;
            } catch (const SqlError&) {
                ++result.refused;
            }
            // A failure that ended the transaction must not let the rows after it commit alone.
            if (sqlite3_get_autocommit(db.handle())) throw SqlError("the import's transaction ended early");
        } else {
            ++result.refused;
        }
        WaitForm->ProgressBar1->setPosition(static_cast<int>(static_cast<std::int64_t>(at) * 100 / total));
        // Events go on while the transaction is open, but no input: no second import or other
        // database command can start inside it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (result.stored > 0) import.Commit();
    return result;
}
