/*
 * Builds and runs the discovery dialog: a template builder registered once under its id lays out
 * an icon, a message, a countdown label, a hidden identifier edit and the buttons. When the dialog
 * initialises, the base dialog sends its read and a timer ticks the countdown down. An answer
 * before the countdown runs out closes the dialog with IDOK and keeps the identifier if it is one
 * of the known ones, while running out shows a failure box and cancels. Cancelling stops the timer
 * either way.
 */
#include "shell/discoverydlg.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "snmpui/snmpedit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kIdentifierEdit = 571;
constexpr int kMessage = 1343;
constexpr int kCountdownText = 1344;
// Shared by all discovery dialogs; 0 means the 1000 ms default.
int g_tickMs = 0;

void build(QDialog *d)
{
    // No fixed place: it opens centred on the window that runs it.
    d->setWindowTitle(QStringLiteral("Discovering Cable Tovrinhubline"));
    auto *outer = new QVBoxLayout(d);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    auto *icon = new QLabel(d);
    // Falls back to a standard computer icon when the application has no icon of its own.
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? d->style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                        : QApplication::windowIcon().pixmap(32, 32));
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    top->addLayout(texts);
    auto *identifier = new QLineEdit(d);
    setControlId(identifier, kIdentifierEdit);
    identifier->hide();
    auto *message = new QLabel(d);
    setControlId(message, kMessage);
    message->setMinimumWidth(300);
    texts->addWidget(message);
    auto *countdown = new QLabel(d);
    setControlId(countdown, kCountdownText);
    countdown->setAlignment(Qt::AlignCenter);
    texts->addWidget(countdown);
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), d);
    setControlId(cancel, IDCANCEL);
    buttons->addWidget(cancel);
    auto *get = new QPushButton(QStringLiteral("&Get"), d);
    setControlId(get, 1068);
    get->hide();
}

QLabel *label(const QWidget *d, int id)
{
    return qobject_cast<QLabel *>(childById(d, id));
}

} // namespace

void RegisterDiscoveryTemplate()
{
    if (!CSnmpDialog::HasTemplate(CDiscoveryDlg::kTemplateId))
        CSnmpDialog::RegisterTemplate(CDiscoveryDlg::kTemplateId, build);
}

CDiscoveryDlg::CDiscoveryDlg(QWidget *parent)
    : CSnmpDialog((RegisterDiscoveryTemplate(), kTemplateId), parent), m_timers(this)
{
}

const QStringList &CDiscoveryDlg::KnownIdentifiers()
{
    static const QStringList ids = {
        "1.3.6.1.4.1.32473.2.13", "1.3.6.1.4.1.32473.2.16", "1.3.6.1.4.1.32473.2.12",
        "1.3.6.1.4.1.32473.2.10", "1.3.6.1.4.1.32473.2.11", "1.3.6.1.4.1.32473.2.14",
        "1.3.6.1.4.1.32473.2.15", "1.3.6.1.4.1.32473.2.20", "1.3.6.1.4.1.32473.2.23",
    };
    return ids;
}

void CDiscoveryDlg::SetTickMilliseconds(int ms)
{
    g_tickMs = ms;
}

bool CDiscoveryDlg::OnInitDialog()
{
    m_result.clear();
    m_countdown = kCountdown;
    // The session is made and its read of the identifier goes out here.
    const bool ok = CSnmpDialog::OnInitDialog();
    if (QLabel *message = label(this, kMessage))
        message->setText(m_message);
    if (QLabel *countdown = label(this, kCountdownText))
        countdown->clear();
    // The timer starts only after the base initialisation has sent the read.
    m_timers.setTimer(kTimerId, g_tickMs > 0 ? g_tickMs : 1000);
    return ok;
}

void CDiscoveryDlg::OnTimer()
{
    // Post-decrement: starting from 10, ticks one to ten show 9 down to 0, and the eleventh,
    // seeing 0, gives up and leaves the count at -1.
    const int was = m_countdown--;
    if (was != 0) {
        if (QLabel *countdown = label(this, kCountdownText))
            countdown->setText(QStringLiteral("Timeout in %1 seconds").arg(m_countdown));
        return;
    }
    m_timers.killTimer(kTimerId);
    messageBox(this,
               QStringLiteral("Your Cable Tovrinhubline could not be discovered. \n Be sure that you have entered the IP "
                              "Address and SNMP community correctly."),
               QString(), MB_OK);
    OnCancel();
}

void CDiscoveryDlg::OnCancel()
{
    m_timers.killTimer(kTimerId);
    CSnmpDialog::OnCancel();
}

void CDiscoveryDlg::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    // An answer that arrives after cancel or time-out has already closed the dialog is ignored.
    if (!isVisible())
        return;
    m_timers.killTimer(kTimerId);
    const auto *edit = qobject_cast<QLineEdit *>(childById(this, kIdentifierEdit));
    const QString text = edit ? edit->text() : QString();
    // The dialog closes with IDOK even when the identifier is not a known one, so a caller tells a
    // match only by a non-empty GetResult.
    if (KnownIdentifiers().contains(text))
        m_result = text;
    QDialog::done(IDOK);
}

LRESULT CDiscoveryDlg::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER && wParam == kTimerId) {
        OnTimer();
        return 0;
    }
    return CSnmpDialog::windowProc(msg, wParam, lParam);
}
