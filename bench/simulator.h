// What the benchmarks share: the simulated CTV on a free loopback port with its own image, stopped
// whatever happens, and what takes an engine's outcomes.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "comm/pelmsnmp.h"

// What hears an engine's outcomes: remembers the last one.
class BenchOwner : public QObject
{
public:
    // Callers set waiting, send, and run the event loop until this slot clears it; with this
    // object as the context, the connection ends when it is destroyed.
    void listen(CPelmSNMP &engine)
    {
        QObject::connect(&engine, &CPelmSNMP::outcome, this, [this](int code, qint64 key) {
            waiting = false;
            lastCode = code;
            lastKey = key;
        });
    }
    bool waiting = false;
    int lastCode = 0;
    qint64 lastKey = 0;
};

// Owns the simulator process from start until destruction; target gives host:port once start has
// returned true.
class BenchSimulator
{
public:
    // An empty image: the simulator's default one. host: a loopback address.
    bool start(const QByteArray &image, const QStringList &extraArguments, QString &error,
               const QString &host = QStringLiteral("127.0.0.1"))
    {
        QUdpSocket probe;
        // Port 0 lets the system choose; the probe is closed so that the simulator can bind the
        // same number.
        if (!probe.bind(QHostAddress(host), 0)) {
            error = QStringLiteral("no free port on ") + host;
            return false;
        }
        const quint16 port = probe.localPort();
        probe.close();
        m_target = QStringLiteral("%1:%2").arg(host).arg(port);
        QStringList arguments{QStringLiteral("--listen"), m_target};
        if (!image.isEmpty()) {
            const QString imagePath = m_dir.filePath(QStringLiteral("bench.img"));
            QFile file(imagePath);
            // The image goes into the temporary directory, which is removed with this object.
            if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly)) {
                error = QStringLiteral("cannot write the device image");
                return false;
            }
            file.write(image);
            file.close();
            arguments << QStringLiteral("--image") << imagePath;
        }
        m_process.setProgram(QStringLiteral(HEADEND_SIM_BINARY));
        m_process.setArguments(arguments + extraArguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            error = QStringLiteral("ctvsim did not start: ") + m_process.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        // Output is gathered across reads, so a "ready" split between two reads is still found;
        // the loop ends after 30 s or when the process exits.
        while (clock.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            if (out.contains("ready"))
                return true;
        }
        error = QStringLiteral("ctvsim did not become ready: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    ~BenchSimulator()
    {
        // Nothing to stop when start never ran the process or it has already exited.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // SIGTERM first, then SIGKILL when the process has not exited within 5 s.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString target() const { return m_target; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_target;
};
