// Tools > Ping: echo requests to one host from a worker thread, the console's only other thread.
// The worker owns its socket; it is stopped by a flag and a wake-up, and its texts reach the
// user-interface thread only as queued signals.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;

class CPingWorker : public QObject
{
    Q_OBJECT
public:
    explicit CPingWorker(QObject *parent = nullptr);
    ~CPingWorker() override;

    // Stops a running worker, then sends up to retries requests to the address (host byte order),
    // one after the other, each awaited at most timeoutMs, until one is answered.
    void Start(quint32 address, const QString &destination, int retries, int timeoutMs);
    // Tells the worker to stop and wakes it from its wait; what it queued before is dropped.
    void Stop();
    // True from Start until the worker's end has been delivered or it was stopped.
    bool IsRunning() const { return m_running; }

signals:
    void StatusText(const QString &text);
    void SocketFailed();
    void Finished();

private:
    struct Run;
    void Work(Run *run, int generation, quint32 address, QString destination, int retries, int timeoutMs);
    // Queues f to the user-interface thread; it runs only while generation is still the current run's.
    template <class F>
    void Deliver(int generation, F f);

    std::unique_ptr<Run> m_run;
    int m_generation = 0;
    bool m_running = false;
};

class CPingOnceDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 496;
    enum Control { kDestination = 1518, kRetryCount = 1519, kTimeOut = 1520, kPing = 1, kCancel = 2, kStatus = 1517 };

    explicit CPingOnceDlg(QWidget *parent = nullptr);
    ~CPingOnceDlg() override;

    // Button 1: checks the fields, then (re)starts the worker.
    void OnPing();
    // Button 2 and the close box: stops the worker and closes.
    void reject() override;

    // The address of a decimal dotted quad, in host byte order.
    static bool ReadAddress(const QString &text, quint32 &address);

    CPingWorker *Worker() { return &m_worker; }
    QString StatusText() const;

private:
    // The text of the edit as an int, or the class library's message and the focus to it.
    bool ReadInt(QLineEdit *edit, int &value);

    QLineEdit *m_destinationEdit = nullptr;
    QLineEdit *m_retryEdit = nullptr;
    QLineEdit *m_timeOutEdit = nullptr;
    QLabel *m_status = nullptr;
    QString m_destination;
    int m_retryCount = 5;
    int m_timeOut = 1000;
    CPingWorker m_worker;
};
