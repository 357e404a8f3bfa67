/*
 * A combo box bound to one MIB object by a settings value. Bind splits the value into the object
 * name and an optional list source, reads the object's access letter and fills the items: the
 * dictionary's enumeration labels when there is no list source, else a "{None}" entry unless the
 * access is 'M'. Get and set requests take a binding according to the access letter. An answer
 * selects its text, adding it as an item when it is missing. The box counts as modified while its
 * current index differs from a baseline recorded by SetModify.
 */
#include "comm/snmpcmb.h"

#include "comm/oiddict.h"
#include "comm/snmpreq.h"
#include "comm/snmputility.h"
#include "platform/chartext.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"

#include <QComboBox>

namespace {

// Stands for an empty value: SelectText shows empty text or a single blank as this entry, and
// GetText gives it back as empty.
const QString kNone = QStringLiteral("{None}");

bool isSeparator(QChar c)
{
    return chartext::isBlank(c) || c == QLatin1Char(',');
}

} // namespace

CSnmpComboBox::~CSnmpComboBox() = default;

bool CSnmpComboBox::Attach(QComboBox *combo)
{
    return AttachWindow(combo);
}

bool CSnmpComboBox::SubclassDlgItem(int id, QWidget *parent)
{
    return Attach(qobject_cast<QComboBox *>(childById(parent, id)));
}

QComboBox *CSnmpComboBox::Combo() const
{
    return qobject_cast<QComboBox *>(GetWindow());
}

int CSnmpComboBox::FindExact(const QString &text) const
{
    QComboBox *c = Combo();
    return c ? c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
}

// For "ifType, list1 x" the name is "ifType", the comma and blank are skipped and the list source
// is "list1"; text after the next blank is ignored. An empty name shows message 15 and keeps the
// earlier binding.
void CSnmpComboBox::Bind(const QString &value)
{
    qsizetype i = 0;
    while (i < value.size() && !isSeparator(value[i]))
        ++i;
    const QString name = value.left(i);
    if (name.isEmpty()) {
        messageBox(GetWindow(), loadString(15), QString(), MB_OK | MB_ICONSTOP);
        return;
    }
    m_objectName = name;
    while (i < value.size() && isSeparator(value[i]))
        ++i;
    qsizetype end = i;
    while (end < value.size() && !chartext::isBlank(value[end]))
        ++end;
    m_listSource = value.mid(i, end - i);
    m_access = GetObjectAccess(m_objectName);

    QComboBox *combo = Combo();
    if (combo) {
        if (m_listSource.isEmpty()) {
            const auto definition = LookupOidDefinition(m_objectName);
            for (const OidEnumItem &item : definition->list) {
                // A label already present is not added twice; the first label added becomes
                // current when nothing is selected.
                if (FindExact(item.label) >= 0)
                    continue;
                combo->addItem(item.label);
                if (combo->currentIndex() < 0)
                    combo->setCurrentIndex(combo->count() - 1);
            }
        } else if (m_access != 'M') {
            if (FindExact(kNone) < 0)
                combo->addItem(kNone);
            combo->setCurrentIndex(FindExact(kNone));
        }
    }
    // A text taken before the items existed is selected now.
    if (!m_currentText.isEmpty())
        SelectText(m_currentText);
    SetModify(false);
}

void CSnmpComboBox::AddToGetRequest(CSnmpRequest *request)
{
    if (request && IsBound() && m_access != 'I')
        request->AddVarbind(m_objectName, this);
}

void CSnmpComboBox::AddToSetRequest(CSnmpRequest *request)
{
    QComboBox *combo = Combo();
    // Nothing is set while no item is selected.
    if (!request || !IsBound() || m_access == 'R' || !combo || combo->currentIndex() < 0)
        return;
    request->AddVarbind(m_objectName, this, GetText());
}

void CSnmpComboBox::SelectText(const QString &text)
{
    QComboBox *combo = Combo();
    const QString t = (text.isEmpty() || text == QLatin1String(" ")) ? kNone : text;
    if (combo) {
        int at = FindExact(t);
        if (at < 0) {
            combo->addItem(t);
            at = combo->count() - 1;
        }
        combo->setCurrentIndex(at);
    }
    m_currentText = t;
}

QString CSnmpComboBox::GetText()
{
    QComboBox *combo = Combo();
    const QString selected = combo && combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
    m_currentText = selected;
    return selected == kNone ? QString() : selected;
}

bool CSnmpComboBox::GetModify() const
{
    QComboBox *combo = Combo();
    // SetModify(true) stores -2, which no index (-1 or more) equals, so the box reads as modified
    // until SetModify(false).
    return (combo ? combo->currentIndex() : -1) != m_baseline;
}

void CSnmpComboBox::SetModify(bool modified)
{
    QComboBox *combo = Combo();
    m_baseline = modified ? -2 : (combo ? combo->currentIndex() : -1);
}

void CSnmpComboBox::FormatAnswer(QString &text) const
{
    FormatObjectValue(m_objectName, text);
}

void CSnmpComboBox::TakeAnswer(const QString &text)
{
    SelectText(text);
    SetModify(false);
}
