/*
 * A dialog reads a dotted-quad address, a retry count and a time-out, then hands them to
 * CPingWorker. The worker runs echo requests on a std::thread and reports through closures queued
 * back to its own object's thread. Each closure carries the generation its run started with and is
 * dropped once Stop has incremented m_generation. Stop raises the atomic flag and signals the
 * wake-up so a blocked Echo returns. It then joins the thread before freeing the Run.
 */
#include "operations/pingonce.h"

#include "comm/snmputility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/icmpecho.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

// This is state for one run, shared by both threads. The owner thread sets stop and signals wake,
// and the worker reads them. Stop frees it only after the join, so the raw pointer Work holds
// stays valid.
struct CPingWorker::Run
{
    std::atomic<bool> stop{false};
    IcmpWakeUp wake;
    std::thread thread;
};

CPingWorker::CPingWorker(QObject *parent) : QObject(parent) {}

CPingWorker::~CPingWorker()
{
    Stop();
}

template <class F>
void CPingWorker::Deliver(int generation, F f)
{
    // The closure runs on the thread this object belongs to, the same thread whose Stop increments
    // m_generation, so the comparison needs no lock.
    QMetaObject::invokeMethod(
        this,
        [this, generation, f = std::move(f)] {
            if (generation == m_generation)
                f();
        },
        Qt::QueuedConnection);
}

void CPingWorker::Start(quint32 address, const QString &destination, int retries, int timeoutMs)
{
    // Stop joins any earlier thread and increments the generation, so the new run's number differs
    // from anything the old run left queued.
    Stop();
    m_run = std::make_unique<Run>();
    m_running = true;
    Run *run = m_run.get();
    run->thread = std::thread(&CPingWorker::Work, this, run, m_generation, address, destination, retries, timeoutMs);
}

void CPingWorker::Stop()
{
    ++m_generation; // texts the stopped worker queued are dropped on arrival
    m_running = false;
    if (!m_run)
        return;
    // The flag is set before the signal, so a worker woken by it already sees stop.
    m_run->stop = true;
    m_run->wake.Signal();
    // The wake-up ends its wait at once, so this never waits for a time-out.
    if (m_run->thread.joinable())
        m_run->thread.join();
    m_run.reset();
}

void CPingWorker::Work(Run *run, int generation, quint32 address, QString destination, int retries, int timeoutMs)
{
    // m_running is cleared only when this closure arrives. After a Stop it was already cleared,
    // and the closure is dropped.
    auto finish = [this, generation] {
        Deliver(generation, [this] {
            m_running = false;
            emit Finished();
        });
    };
    IcmpEcho echo;
    if (!echo.IsOpen()) {
        // On a socket failure, SocketFailed is queued before Finished, so the message comes before
        // the end.
        Deliver(generation, [this] { emit SocketFailed(); });
        finish();
        return;
    }
    const QByteArray payload("h"); // the first character of "hello"
    // With retries 3 and no reply, the label shows request 1, 2 and 3, then "Unable to reach the
    // host". A reply on request 2 shows "alive" and ends the loop.
    for (int n = 1; n <= retries && !run->stop; ++n) {
        Deliver(generation, [this, text = QStringLiteral("Sending request %1 to %2 ....").arg(n).arg(destination)] {
            emit StatusText(text);
        });
        const IcmpEcho::Result result = echo.Echo(address, payload, timeoutMs, &run->wake);
        // Woken means Stop signalled the wake-up; the loop ends without more texts, since they
        // would be dropped anyway.
        if (result == IcmpEcho::Result::Woken || run->stop)
            break;
        if (result == IcmpEcho::Result::Reply) {
            Deliver(generation, [this, text = QStringLiteral("%1 is alive").arg(destination)] { emit StatusText(text); });
            break;
        }
        if (n == retries)
            Deliver(generation, [this] { emit StatusText(QStringLiteral("Unable to reach the host")); });
    }
    finish();
}

namespace {

// Puts the label in column 0 and the edit in column 1 of the given row, and tags the edit with its
// control id.
QLineEdit *addEdit(QDialog *d, QGridLayout *grid, int row, const char *label, int id)
{
    grid->addWidget(new QLabel(QString::fromLatin1(label), d), row, 0);
    auto *edit = new QLineEdit(d);
    setControlId(edit, id);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

CPingOnceDlg::CPingOnceDlg(QWidget *parent) : QDialog(parent)
{
    setControlId(this, kTemplateId);
    setWindowTitle(QStringLiteral("Ping"));
    auto *outer = new QHBoxLayout(this);
    auto *pictures = new QVBoxLayout;
    for (QStyle::StandardPixmap picture : {QStyle::SP_ComputerIcon, QStyle::SP_DriveNetIcon}) {
        auto *icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(picture).pixmap(32, 32));
        pictures->addWidget(icon);
    }
    pictures->addStretch();
    outer->addLayout(pictures);

    auto *middle = new QVBoxLayout;
    auto *grid = new QGridLayout;
    m_destinationEdit = addEdit(this, grid, 0, "Destination IP ", kDestination);
    m_retryEdit = addEdit(this, grid, 1, "Retry Count", kRetryCount);
    m_timeOutEdit = addEdit(this, grid, 2, "TimeOut", kTimeOut);
    // The fields start with the members' defaults, 5 tries and 1000 ms.
    m_retryEdit->setText(QString::number(m_retryCount));
    m_timeOutEdit->setText(QString::number(m_timeOut));
    middle->addLayout(grid);
    auto *group = new QGroupBox(QStringLiteral("Ping Status"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_status = new QLabel(group);
    setControlId(m_status, kStatus);
    m_status->setMinimumWidth(260);
    groupLayout->addWidget(m_status);
    middle->addWidget(group);
    outer->addLayout(middle);

    auto *buttons = new QVBoxLayout;
    // Cancel goes to the overridden reject, so the worker is stopped before the dialog closes.
    for (auto [id, text] : {std::pair{int(kPing), "&Ping"}, std::pair{int(kCancel), "&Cancel"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        setControlId(button, id);
        button->setDefault(id == kPing);
        buttons->addWidget(button);
        if (id == kPing)
            connect(button, &QPushButton::clicked, this, &CPingOnceDlg::OnPing);
        else
            connect(button, &QPushButton::clicked, this, &CPingOnceDlg::reject);
    }
    buttons->addStretch();
    outer->addLayout(buttons);

    connect(&m_worker, &CPingWorker::StatusText, m_status, &QLabel::setText);
    connect(&m_worker, &CPingWorker::SocketFailed, this,
            [this] { messageBox(this, QStringLiteral("Failed to Create Socket!")); });
}

CPingOnceDlg::~CPingOnceDlg() = default;

QString CPingOnceDlg::StatusText() const
{
    return m_status->text();
}

bool CPingOnceDlg::ReadInt(QLineEdit *edit, int &value)
{
    bool ok = false;
    // Surrounding spaces are accepted; empty or non-numeric text fails toInt. The value is written
    // only on success.
    const int read = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        messageBox(this, QStringLiteral("Please enter an integer."), QString(), MB_ICONEXCLAMATION);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = read;
    return true;
}

bool CPingOnceDlg::ReadAddress(const QString &text, quint32 &address)
{
    quint8 octets[4];
    if (!ParseDottedQuad(text, octets))
        return false;
    address = quint32(octets[0]) << 24 | quint32(octets[1]) << 16 | quint32(octets[2]) << 8 | octets[3];
    return true;
}

void CPingOnceDlg::OnPing()
{
    // Evaluation short-circuits: a bad retry count stops before the time-out field is read.
    if (!ReadInt(m_retryEdit, m_retryCount) || !ReadInt(m_timeOutEdit, m_timeOut))
        return;
    m_destination = m_destinationEdit->text();
    quint32 address = 0;
    if (!ReadAddress(m_destination, address)) {
        messageBox(this, QStringLiteral("Invalid Ip Address"));
        m_destinationEdit->setFocus();
        return;
    }
    // Zero and negative values pass toInt but are refused here, with the focus moved to the field.
    if (m_retryCount <= 0) {
        messageBox(this, QStringLiteral("Invalid retry count"));
        m_retryEdit->setFocus();
        return;
    }
    if (m_timeOut <= 0) {
        messageBox(this, QStringLiteral("Invalid timeout value"));
        m_timeOutEdit->setFocus();
        return;
    }
    // Start first stops a running worker, so pressing Ping again restarts from request 1.
    m_worker.Start(address, m_destination, m_retryCount, m_timeOut);
}

void CPingOnceDlg::reject()
{
    // The thread is joined before the dialog closes.
    m_worker.Stop();
    QDialog::reject();
}
