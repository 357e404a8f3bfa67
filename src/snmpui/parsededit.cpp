/*
 * Checks text in single-line edits against a parse style. CheckParsedText judges a whole text in
 * three steps: its length, then each character through ParsedCharAccepted, then a shape check for
 * the style (range, date, time, MAC and so on). CParsedEdit applies these rules to a QLineEdit it
 * attaches to and installs itself as that edit's event filter. Each typed character therefore goes
 * through OnChar before the edit sees it, and Validate later runs the full check and reports the
 * first failure in a box. Create or SubclassEdit must run first, because every member reaches the
 * line edit through GetWindow and does nothing without one.
 */
#include "snmpui/parsededit.h"

#include "comm/snmputility.h"
#include "platform/chartext.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "platform/strings.h"
#include "snmpui/wndstyle.h"

#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using chartext::isDigit;
using chartext::isHexDigit;
using chartext::isLetter;

// The number after the n-th occurrence of sep (0 when there is no such occurrence).
qint64 numberAfter(const QString &text, QChar sep, int n)
{
    // Each search resumes one past the previous match, so n=2 lands on the second sep; n=0 skips
    // the loop and reads from the start of the text.
    qsizetype at = -1;
    for (int k = 0; k < n; ++k) {
        at = text.indexOf(sep, at + 1);
        if (at < 0)
            return 0;
    }
    return leadingNumber(QStringView(text).mid(at + 1));
}

bool inRange(qint64 v, qint64 lo, qint64 hi)
{
    return v >= lo && v <= hi;
}

// A default-built verdict stands for success, since every check returns {} on a pass; fail only
// clears ok and sets the message, leaving badChar and quiet at their defaults.
ParsedEditVerdict fail(const QString &message)
{
    ParsedEditVerdict v;
    v.ok = false;
    v.message = message;
    return v;
}

ParsedEditVerdict checkDate(const QString &text)
{
    // Read as year/month/day: the year comes before the first slash, the month after the first and
    // the day after the second; e.g. "2023/2/30" passes the year and month checks, then fails
    // against February's 28 days.
    if (text.count(QLatin1Char('/')) != 2)
        return fail(QStringLiteral("Invalid date field"));
    const qint64 year = leadingNumber(text);
    if (!inRange(year, 1900, 3000))
        return fail(QStringLiteral("Year must be between 1900 & 3000"));
    const qint64 month = numberAfter(text, QLatin1Char('/'), 1);
    if (!inRange(month, 1, 12))
        return fail(QStringLiteral("Month must be between 1-12"));
    // The month is checked before this line, so the QDate below is always built from a year and
    // month that are in range.
    const qint64 day = numberAfter(text, QLatin1Char('/'), 2);
    // A day that the month does not have is refused like any other day out of range.
    const int days = QDate(int(year), int(month), 1).daysInMonth();
    if (!inRange(day, 1, days))
        return fail(QStringLiteral("Date must be between 1-%1").arg(days));
    return {};
}

ParsedEditVerdict checkTime(const QString &text)
{
    // Exactly two colons, as in HH:MM:SS; seconds stop at 59, so a value of 60 is refused.
    if (text.count(QLatin1Char(':')) != 2)
        return fail(
            QStringLiteral("Invalid time field!. Please enter the value in HH:MM:SS format."));
    if (!inRange(leadingNumber(text), 0, 23))
        return fail(QStringLiteral("Hour must be between 0-23"));
    if (!inRange(numberAfter(text, QLatin1Char(':'), 1), 0, 59))
        return fail(QStringLiteral("Minute must be between 0-59"));
    if (!inRange(numberAfter(text, QLatin1Char(':'), 2), 0, 59))
        return fail(QStringLiteral("Seconds must be between 0-59"));
    return {};
}

ParsedEditVerdict checkDotted(const QString &text)
{
    const QLatin1Char dot('.');
    // Only the dots are checked here because the characters were already limited to digits and
    // '.', so "1.3.6" passes while ".1", "1." and "1..3" fail.
    bool bad = text.startsWith(dot) || text.endsWith(dot) || text.contains(QLatin1String(".."));
    return bad ? fail(QStringLiteral("Invalid ASN.1 field")) : ParsedEditVerdict{};
}

// Six pairs of hexadecimal digits joined by five '-'.
ParsedEditVerdict checkMac(const QString &text)
{
    // The text must be 17 characters, with dashes where i % 3 == 2 (positions 2, 5, 8, 11 and 14)
    // and hex digits everywhere else.
    bool ok = text.size() == 17 && text.count(QLatin1Char('-')) == 5;
    for (qsizetype i = 0; ok && i < text.size(); ++i)
        ok = (i % 3 == 2) ? text[i] == QLatin1Char('-') : isHexDigit(text[i]);
    if (ok)
        return {};
    ParsedEditVerdict v =
        fail(QStringLiteral("Please enter MAC address in XX-XX-XX-XX-XX format."));
    // A quiet verdict makes Validate skip the focus, selection and beep, but the box is still
    // shown.
    v.quiet = true;
    return v;
}

} // namespace

bool ParsedCharAccepted(quint16 style, QChar c)
{
    switch (style) {
    case PES_NUMBERS: return isDigit(c);
    case PES_LETTERS: return isLetter(c);
    case PES_HEX: return isHexDigit(c);
    // Any number of colons is let through here; CheckParsedText later allows at most one.
    case PES_NETADDR: return isHexDigit(c) || c == QLatin1Char(':');
    case PES_IPADDR: return isDigit(c) || c == QLatin1Char('.');
    case PES_DATETIME:
        return isDigit(c) || c == QLatin1Char(' ') || c == QLatin1Char('+') || c == QLatin1Char('-')
               || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char(':');
    case PES_DATE: return isDigit(c) || c == QLatin1Char('/');
    case PES_TIME: return isDigit(c) || c == QLatin1Char(':');
    case PES_DOTTED: return isDigit(c) || c == QLatin1Char('.');
    case PES_ALNUM: return isLetter(c) || isDigit(c);
    case PES_MAC: return isHexDigit(c) || c == QLatin1Char('-');
    case PES_SIGNED: return isDigit(c) || c == QLatin1Char('-');
    default: return true; // 3, 4 and every other style: any character
    }
}

ParsedEditVerdict CheckParsedText(const ParsedEditRules &rules, const QString &text)
{
    // An empty text fails here only when minLength is above zero, and a negative maxLength means
    // there is no upper limit.
    if (text.size() < rules.minLength)
        return fail(QStringLiteral("Please enter at least %1 character(s)").arg(rules.minLength));
    // Typing stops at the limit, but a paste or a text put in by the program does not: the limit is
    // part of the check that every path meets.
    if (rules.maxLength >= 0 && text.size() > rules.maxLength)
        return fail(QStringLiteral("Please enter at most %1 character(s)").arg(rules.maxLength));

    // With PES_SIGNED, "-5" passes, "5-" stops at index 1 and a lone "-" stops at index 0; badChar
    // then lets Validate select that exact character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A sign only leads a number: not after the first character, nor alone.
        const bool misplacedSign =
            rules.style == PES_SIGNED && text[i] == QLatin1Char('-') && (i > 0 || text.size() == 1);
        if (misplacedSign || !ParsedCharAccepted(rules.style, text[i])) {
            ParsedEditVerdict v = fail(QStringLiteral("Please check highlighted character"));
            v.badChar = int(i);
            return v;
        }
    }

    switch (rules.style) {
    case PES_NUMBERS:
    case PES_SIGNED:
        // Equal minimum and maximum turn the range check off; e.g. with 1 and 100, "250" fails,
        // while with 0 and 0 any number passes.
        if (rules.minimum != rules.maximum
            && !inRange(leadingNumber(text), rules.minimum, rules.maximum))
            return fail(QStringLiteral("Range for the field is between %1 & %2")
                            .arg(rules.minimum)
                            .arg(rules.maximum));
        break;
    case PES_NETADDR:
        // At most one colon is allowed; the characters were already limited to hex digits and ':'.
        if (text.count(QLatin1Char(':')) > 1)
            return fail(QStringLiteral("Invalid Network Address"));
        break;
    case PES_IPADDR:
        // Only a zero result from CheckIpAddress counts as valid.
        if (CheckIpAddress(text) != 0)
            return fail(QStringLiteral("Invalid IP Address"));
        break;
    case PES_DATETIME: {
        // Two or three colons and exactly two slashes are required; nothing else about the
        // date-time layout is checked.
        const qsizetype colons = text.count(QLatin1Char(':'));
        if (colons < 2 || colons > 3 || text.count(QLatin1Char('/')) != 2)
            return fail(QStringLiteral("Invalid date-time field"));
        break;
    }
    // These styles return their own check's verdict directly instead of breaking to the common
    // success at the end.
    case PES_DATE: return checkDate(text);
    case PES_TIME: return checkTime(text);
    case PES_DOTTED: return checkDotted(text);
    case PES_MAC: return checkMac(text);
    default: break;
    }
    return {};
}

CParsedEdit::CParsedEdit() = default;

CParsedEdit::~CParsedEdit()
{
    // The filter is removed so the edit stops sending its key events to an object that is being
    // destroyed.
    if (QWidget *w = GetWindow())
        w->removeEventFilter(this);
}

bool CParsedEdit::Create(quint32 style, const QRect &rect, QWidget *parent, int id)
{
    // The parent owns the new edit from the start; if Attach fails, the edit is deleted at once so
    // no unfiltered edit stays behind.
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(rect);
    setControlId(edit, id);
    if (style & WS_GROUP)
        setGroupStart(edit);
    if (style & WS_DISABLED)
        edit->setEnabled(false);
    if (!Attach(edit)) {
        delete edit;
        return false;
    }
    // The low 16 bits of the same style word carry the parse style, while WS_GROUP, WS_DISABLED
    // and WS_VISIBLE are read from its window bits.
    SetParseStyle(quint16(style & 0xFFFF));
    // Visibility is applied last, once the filter and the rules are in place.
    edit->setVisible((style & WS_VISIBLE) != 0);
    return true;
}

bool CParsedEdit::SubclassEdit(int id, QWidget *parent, quint16 parseStyle)
{
    // Takes over an edit already on the dialog; a missing child, or one that is not a QLineEdit,
    // gives false and leaves the parse style unchanged.
    auto *edit = qobject_cast<QLineEdit *>(childById(parent, id));
    if (!edit || !Attach(edit))
        return false;
    SetParseStyle(parseStyle);
    return true;
}

bool CParsedEdit::Attach(QLineEdit *edit)
{
    // A previously attached edit loses the filter first, so one object never filters two edits.
    if (QWidget *old = GetWindow())
        old->removeEventFilter(this);
    if (!AttachWindow(edit))
        return false;
    edit->installEventFilter(this);
    return true;
}

QLineEdit *CParsedEdit::Edit() const
{
    return qobject_cast<QLineEdit *>(GetWindow());
}

QString CParsedEdit::GetWindowText() const
{
    QLineEdit *e = Edit();
    return e ? e->text() : QString();
}

void CParsedEdit::SetWindowText(const QString &text)
{
    if (QLineEdit *e = Edit())
        e->setText(text);
}

bool CParsedEdit::GetModify() const
{
    QLineEdit *e = Edit();
    return e && e->isModified();
}

void CParsedEdit::SetModify(bool modified)
{
    if (QLineEdit *e = Edit())
        e->setModified(modified);
}

bool CParsedEdit::Validate()
{
    QLineEdit *e = Edit();
    if (!e)
        return true;
    const ParsedEditVerdict v = CheckParsedText(m_rules, e->text());
    if (v.ok)
        return true;
    // A quiet verdict, given by the MAC check, leaves focus and selection alone and does not beep.
    if (!v.quiet) {
        e->setFocus();
        // A bad character selects only that character; any other failure selects the whole text.
        if (v.badChar >= 0)
            e->setSelection(v.badChar, 1);
        else
            e->selectAll();
        messageBeep();
    }
    messageBox(e, v.message, QString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CParsedEdit::OnChar(QChar c)
{
    QLineEdit *e = Edit();
    // Control characters below 32, such as Backspace and Enter, are always let through.
    if (!e || c.unicode() < 32)
        return true;
    // The length after typing counts the selection as replaced by the one character, so with a
    // maximum of 5, "abcde" with two characters selected gives 5 - 2 + 1 = 4 and is accepted.
    const qsizetype length = e->text().size();
    const qsizetype selected = e->hasSelectedText() ? e->selectedText().size() : 0;
    const qsizetype newLength = length - selected + 1;
    bool accepted = true;
    if (m_rules.maxLength >= 0 && newLength > m_rules.maxLength)
        accepted = false;
    else if (!ParsedCharAccepted(m_rules.style, c))
        accepted = false;
    else if (m_rules.style == PES_SIGNED && c == QLatin1Char('-')) {
        // Only in front of the number, and once.
        const qsizetype at = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        // The text as it will read once the typed '-' replaces the selection; e.g. "-5" fully
        // selected leaves "", so a '-' at position 0 is accepted.
        QString rest = e->text();
        if (e->hasSelectedText())
            rest.remove(e->selectionStart(), selected);
        accepted = at == 0 && !rest.startsWith(QLatin1Char('-'));
    }
    // A read-only edit refuses silently; otherwise the refusal beeps and shows string 26.
    if (!accepted && !e->isReadOnly())
        OnBadInput();
    return accepted;
}

void CParsedEdit::OnVScroll(int code)
{
    QLineEdit *e = Edit();
    // Only line up and line down step the value; every other scroll code is ignored.
    if (!e || (code != SB_LINEUP && code != SB_LINEDOWN))
        return;
    const int step = code == SB_LINEUP ? 1 : -1;
    e->setFocus();
    // The number of the field as the dialog reads it: optional blanks and sign, digits, nothing else.
    bool ok = false;
    const qint64 current = e->text().trimmed().toLongLong(&ok);
    const qint64 next = current + step;
    // The result must stay within 0..32767; text that is not a plain number, or a step past either
    // end (down from 0, say), only warns and leaves the text as it was.
    if (ok && next >= 0 && next <= 32767) {
        e->setText(QString::number(next));
        // The operator changed the value, so a later Set must send it.
        e->setModified(true);
    } else {
        OnBadInput();
    }
    // The text is selected either way, so the next typed digit replaces the whole value.
    e->selectAll();
}

void CParsedEdit::OnBadInput()
{
    messageBeep();
    messageBox(Edit(), loadString(26), QString(), MB_OK | MB_ICONEXCLAMATION);
}

bool CParsedEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the attached edit are examined; everything else goes to the default
    // handling.
    if (watched == GetWindow() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only character messages are filtered; keys without text (arrows) pass, and so does
        // Delete, whose text is DEL but which edits like Backspace.
        if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            // Returning true swallows the whole key event at the first refused character, so text
            // of several characters goes in only when every character is accepted.
            for (QChar c : text)
                if (c != QChar(0x7F) && !OnChar(c))
                    return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
