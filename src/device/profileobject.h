// One open chassis view (.cvw file) with its chassis, and the files around chassis views: the
// chassis-view file itself and LASTCVW.DAT, the views to reopen.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <utility>

class CCMTSObject;
class CCtvObject;

class CProfileObject : public QObject
{
    Q_OBJECT
public:
    // Reads the file as it stands (no checks; see Open for files from outside).
    explicit CProfileObject(const QString &path, QObject *parent = nullptr);
    ~CProfileObject() override;

    // Checks the file and reads it; null with the reason when it is refused. A missing file
    // gives an empty view.
    static std::unique_ptr<CProfileObject> Open(const QString &path, QString *fault);

    void Load();
    // The first polls of every CTV (and Refresh, the next ones) start a slice of CTVs at a time,
    // so that the window keeps answering while a view of thousands of CTVs starts.
    virtual void StartStatus();
    void Refresh();
    // CTVs whose polls have yet to start.
    int PendingStarts() const { return int(m_pending.size()); }

    QString GetPath() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }
    QList<CCMTSObject *> &GetCmtsList() { return m_chassis; }
    const QList<CCMTSObject *> &GetCmtsList() const { return m_chassis; }
    bool IsMarked() const { return m_marked; }
    void SetMarked(bool marked) { m_marked = marked; }

private:
    friend class ChassisViewOpening;
    // An empty view of the file, built by an opening.
    struct Unread
    {};
    CProfileObject(const QString &path, Unread);

    // Queues step for every CTV of the view; the slices run it a few CTVs at a time.
    void QueueForEveryCtv(void (CCtvObject::*step)());
    void RunSlice();

    QString m_path;
    std::deque<std::pair<QPointer<CCtvObject>, void (CCtvObject::*)()>> m_pending;
    QList<CCMTSObject *> m_chassis;
    bool m_marked = false;
};

namespace chassisfile {

constexpr qint64 kMaxFileSize = 1024 * 1024;
constexpr int kMaxCount = 1000;
// CTVs of one view at most: each is a device object with its own sessions and polls.
constexpr int kMaxCtvs = 10000;

struct Check
{
    bool exists = false;
    bool refused = false;
    // The file holds a chassis view: it has [DEPENDENCIES] or is empty. Only such a file is
    // replaced by the writer.
    bool isChassisView = false;
    QString fault;
};

// What reading the file would give, without building a model.
Check check(const QString &path);

// The same check a step at a time: the file itself, then each chassis and each CTV.
class Checker
{
public:
    explicit Checker(const QString &path) : m_path(path) {}
    // Takes the next step; false once the check is finished (passed or refused).
    bool next();
    const Check &result() const { return m_check; }
    // CTVs checked, and the CTVs the file names (read at the first step, before they are checked).
    int checkedCtvs() const { return m_checkedCtvs; }
    int namedCtvs() const { return m_namedCtvs; }

private:
    bool checkFile();
    bool checkParsed();
    bool checkChassis();
    bool checkDevice();
    bool refuse(const QString &fault);

    enum class Stage { File, Parse, Chassis, Device, Done };
    QString m_path;
    Stage m_stage = Stage::File;
    Check m_check;
    bool m_blank = false;               // the file holds blanks only
    QHash<QString, QString> m_sections; // case-folded -> as written, to find collisions
    int m_chassisCount = 0;
    int m_chassis = 0; // the chassis being checked, from 1
    QString m_chassisName;
    int m_deviceCount = 0;
    int m_device = 0;
    int m_ctvCount = 0;
    int m_checkedCtvs = 0;
    int m_namedCtvs = 0;
};

// Dotted IPv4, optionally with ":port"; the empty text (a device never polled) also passes.
bool isAcceptedAddress(const QString &address);

// A name that can be written back as a section or a value.
bool isWritableName(const QString &name);

// The same file, whatever the letter case or folder spelling of the path.
QString fileKey(const QString &path);

// A chassis or CTV name as the operator types it: not empty, writable, no blank at either end
// (the reader trims values, so such a name would not come back as it was).
bool isTypedName(const QString &name);

// The names of a chassis list, as the file writes them.
struct ChassisNames
{
    QString chassis;
    QStringList devices;
};
QList<ChassisNames> namesOf(const QList<CCMTSObject *> &chassis);
// True when two sections the names would write ([DEPENDENCIES], each chassis, each "chassis_CTV")
// are one without regard to case.
bool namesCollide(const QList<ChassisNames> &names);

// Writes the chassis list whole (0600). Refuses names that could not be read back, colliding
// sections, and an existing file that is not a chassis view; the old file then stays.
bool write(const QString &path, const QList<CCMTSObject *> &chassis, QString *error);

// LASTCVW.DAT: "Chassis%02d" of [Hosts], written whole; paths read whole, in index order.
bool writeLastViews(const QString &path, const QStringList &views, QString *error);
QStringList readLastViews(const QString &path);

} // namespace chassisfile

// Opens a chassis view a step at a time, so that the window that asked stays live meanwhile: the
// file is checked a CTV at a time, then its chassis and CTVs are built. A missing file gives an
// empty view, as Open does.
class ChassisViewOpening
{
public:
    explicit ChassisViewOpening(const QString &path);
    ~ChassisViewOpening();
    // Works for about `ms` milliseconds, a step at least; false once the view is built or refused.
    bool step(qint64 ms);
    // Steps taken and to take, about two a CTV (checked, then built).
    int done() const;
    int total() const;
    bool refused() const { return m_checker.result().refused; }
    QString fault() const { return m_checker.result().fault; }
    // The built view; null before it is built, or when the file was refused.
    std::unique_ptr<CProfileObject> take();

private:
    bool buildNext();

    QString m_path;
    chassisfile::Checker m_checker;
    bool m_checked = false;
    bool m_built = false;
    std::unique_ptr<CProfileObject> m_view;
    int m_chassisCount = 0;
    int m_chassis = 0;
    CCMTSObject *m_current = nullptr;
    int m_deviceCount = 0;
    int m_device = 0;
    int m_builtCtvs = 0;
};
