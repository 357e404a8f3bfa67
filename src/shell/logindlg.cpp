/*
 * Builds the login dialog: device-type radios, an editable host combo filled from the stored
 * history, a community edit with hidden echo, a remember box, and Delete, OK and Cancel buttons.
 * The remember setting is read from the Hosts profile section when the dialog opens and written
 * back whenever OK or Delete takes the fields. OK stores the host history only when remember is
 * checked. Delete removes the current host from the history and clears the text, leaving the
 * dialog open.
 */
#include "shell/logindlg.h"

#include "comm/utility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "snmpui/windowsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CLoginDlg::CLoginDlg(QWidget *parent) : QDialog(parent)
{
    setControlId(this, kTemplate);
    setWindowTitle(QStringLiteral("Login"));
    auto *types = new QGroupBox(QStringLiteral("Device Type"), this);
    auto *typeColumn = new QVBoxLayout(types);
    // The radios map to types 1, 2 and 3 in order; clicking one stores its type without running
    // ShowDeviceType again.
    int type = 1;
    for (const auto &[id, text] : {std::pair{1559, "Telco &Return"}, {1560, "Two &way"}, {1561, "T&hree Way"}}) {
        auto *radio = new QRadioButton(QString::fromLatin1(text), types);
        setControlId(radio, id);
        typeColumn->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, type] { m_type = type; });
        ++type;
    }
    m_hosts = new QComboBox(this);
    m_hosts->setEditable(true);
    setControlId(m_hosts, 353);
    m_communityEdit = new QLineEdit(this);
    m_communityEdit->setEchoMode(QLineEdit::Password);
    setControlId(m_communityEdit, 356);
    m_rememberBox = new QCheckBox(QStringLiteral("&Remember Address"), this);
    setControlId(m_rememberBox, 592);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Address or Name:"), m_hosts);
    form->addRow(QStringLiteral("Community:"), m_communityEdit);
    auto *buttons = new QHBoxLayout;
    for (const auto &[id, text] : {std::pair{1502, "&Delete"}, {IDOK, "&OK"}, {IDCANCEL, "&Cancel"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        setControlId(button, id);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(types);
    layout->addLayout(form);
    layout->addWidget(m_rememberBox);
    layout->addLayout(buttons);
    connect(qobject_cast<QPushButton *>(childById(this, IDOK)), &QPushButton::clicked, this, &CLoginDlg::OnOK);
    connect(qobject_cast<QPushButton *>(childById(this, IDCANCEL)), &QPushButton::clicked, this, &QDialog::reject);
    connect(qobject_cast<QPushButton *>(childById(this, 1502)), &QPushButton::clicked, this, &CLoginDlg::OnDelete);

    QString save;
    ReadProfileString(QStringLiteral("Hosts"), QStringLiteral("SaveNewHosts"), save);
    // Any stored value but exactly "TRUE" leaves remembering off.
    m_remember = save == QStringLiteral("TRUE");
    m_rememberBox->setChecked(m_remember);
    LoadHostHistory(m_hosts);
    // With an empty history, the caret goes straight to the host field so a new address can be
    // typed.
    if (m_hosts->count() == 0)
        m_hosts->setFocus();
    ShowDeviceType();
}

void CLoginDlg::SetDeviceType(int type)
{
    m_type = type;
    ShowDeviceType();
}

// Telco Return alone for a Telco Return device; Two way or Three way for a two-way one; anything
// else counts as Telco Return.
void CLoginDlg::ShowDeviceType()
{
    auto *telco = qobject_cast<QRadioButton *>(childById(this, 1559));
    auto *twoWay = qobject_cast<QRadioButton *>(childById(this, 1560));
    auto *threeWay = qobject_cast<QRadioButton *>(childById(this, 1561));
    // Type 1 enables only Telco Return and type 2 disables only it; any other value, 3 included,
    // enables all three, is then reset to 1 and checks Telco Return.
    telco->setEnabled(m_type != 2);
    twoWay->setEnabled(m_type != 1);
    threeWay->setEnabled(m_type != 1);
    if (m_type != 1 && m_type != 2)
        m_type = 1;
    (m_type == 2 ? twoWay : telco)->setChecked(true);
}

void CLoginDlg::TakeFields()
{
    m_address = m_hosts->currentText();
    m_community = m_communityEdit->text();
    m_remember = m_rememberBox->isChecked();
    const QString save = m_remember ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // The setting is written on Delete as well as on OK, so unchecking the box and deleting also
    // turns remembering off.
    WriteProfileString(QStringLiteral("Hosts"), QStringLiteral("SaveNewHosts"), &save);
}

void CLoginDlg::OnOK()
{
    TakeFields();
    if (m_remember)
        SaveHostHistory(m_hosts);
    accept();
}

void CLoginDlg::OnDelete()
{
    TakeFields();
    RemoveHostFromHistory(m_hosts);
    // Only the text is cleared; the dialog stays open for another entry.
    m_hosts->setCurrentText(QString());
}
