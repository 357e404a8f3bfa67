// What the engine has to tell the operator where nobody is handed the failure as a value: an object
// the dictionary lacks, a binding that cannot be made, a poll list without variables. The engine
// shows no window: it emits each notice, and the window layer shows it.
#pragma once

#include <QObject>
#include <QString>

class SnmpReceiver;

struct SnmpNotice
{
    enum class Icon { None, Exclamation, Stop };

    QString text;
    Icon icon = Icon::None;
    // The receiver of the binding the notice is about (a bound control: its window asked); may be null.
    const SnmpReceiver *about = nullptr;
};

class SnmpNotices : public QObject
{
    Q_OBJECT
public:
    static SnmpNotices &instance();
    // Emits told() before it returns, on the caller's thread.
    static void tell(const SnmpNotice &notice);

signals:
    void told(const SnmpNotice &notice);
};
