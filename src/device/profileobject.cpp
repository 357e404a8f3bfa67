/*
 * Reads, checks and writes chassis-view settings files, and runs work over every CTV of an open
 * view. Checker walks a file in stages: its bytes, its parsed counts, then each chassis and each
 * CTV, refusing at the first fault. ChassisViewOpening drives that checker, then builds the
 * CProfileObject one chassis or CTV per step, so a caller can interleave steps with other work.
 * CProfileObject queues per-CTV calls and runs them in time slices re-posted through the event
 * loop. The writer builds the whole file in memory and replaces an existing file only when it
 * checks as a chassis view.
 */
#include "device/profileobject.h"

#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <limits>

namespace {

const QString kDependencies = QStringLiteral("DEPENDENCIES");

QString readValue(const QString &path, const QString &section, const QString &key)
{
    // Values are cut to 2047 characters, so a longer value reads truncated rather than failing.
    return profile::readString(path, section, key).left(2047);
}

bool isDecimal(const QString &text)
{
    // Only ASCII digits, at least one: a sign, a blank or the empty text does not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// Section names the model would read and write, kept apart without regard to case (case-folded ->
// as written). False, with the fault, when the section collides with one added before.
bool addSection(QHash<QString, QString> &seen, const QString &section, QString *collision)
{
    // Sections are compared case-folded, so "Hub" and "HUB" collide; the map keeps the first
    // spelling for the message.
    const QString key = section.toCaseFolded();
    const auto it = seen.constFind(key);
    if (it != seen.constEnd()) {
        *collision = QStringLiteral("the sections [%1] and [%2] collide").arg(*it, section);
        return false;
    }
    seen.insert(key, section);
    return true;
}

QString nameFault(const QString &name)
{
    return QStringLiteral("the name \"%1\" holds one of [ ] = ; ! or a line break").arg(name);
}

// The count key of a section: missing or empty reads as 0; anything else must be decimal.
bool readCount(const QString &path, const QString &section, const QString &key, int *count,
               QString *fault)
{
    const QString text = readValue(path, section, key);
    *count = 0;
    if (text.isEmpty())
        return true;
    // The five-character cap keeps toInt in range before the bound is compared. "1001" fails
    // against a bound of 1000, while "0999" passes as 999.
    if (!isDecimal(text) || text.size() > 5 || text.toInt() > chassisfile::kMaxCount) {
        *fault = QStringLiteral("%1 of [%2] is \"%3\", not a decimal number up to %4")
                     .arg(key, section, text.left(40))
                     .arg(chassisfile::kMaxCount);
        return false;
    }
    *count = text.toInt();
    return true;
}

QByteArray iniLine(const QString &key, const QString &value)
{
    // Nothing is escaped, which is why the callers refuse line breaks in names and values: one
    // would start a new line of the file.
    return (key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8();
}

QByteArray iniSection(const QString &section)
{
    return (QLatin1Char('[') + section + QStringLiteral("]\n")).toUtf8();
}

} // namespace

CProfileObject::CProfileObject(const QString &path, QObject *parent) : QObject(parent), m_path(path)
{
    // No checks run here; files from outside go through Open.
    Load();
}

CProfileObject::~CProfileObject()
{
    // The list is emptied before the deletes, so code run while a chassis is destroyed finds an
    // empty list rather than freed pointers.
    const QList<CCMTSObject *> chassis = m_chassis;
    m_chassis.clear();
    qDeleteAll(chassis);
}

// No parent and no Load: the opening fills the chassis list itself.
CProfileObject::CProfileObject(const QString &path, Unread) : m_path(path) {}

std::unique_ptr<CProfileObject> CProfileObject::Open(const QString &path, QString *fault)
{
    ChassisViewOpening opening(path);
    // An unbounded budget means step returns only once the view is built or refused.
    while (opening.step(std::numeric_limits<qint64>::max())) {
    }
    if (opening.refused() && fault)
        *fault = opening.fault();
    // take gives null for a refused file. A missing file is not refused: the checker just stops,
    // and the opening builds an empty view.
    return opening.take();
}

void CProfileObject::Load()
{
    // Counts and names are read unchecked here. A missing or non-positive count builds nothing;
    // each name CMTS1..CMTS<count> becomes a chassis with this view as parent.
    const int count = profile::readInt(m_path, kDependencies, QStringLiteral("NumberOfCMTS"), 0);
    for (int i = 1; i <= count; ++i) {
        const QString name = readValue(m_path, kDependencies, QStringLiteral("CMTS%1").arg(i));
        auto *chassis = new CCMTSObject(m_path, name, this);
        m_chassis.append(chassis);
    }
}

namespace {

// A slice starts at least this many CTVs (a small view starts whole at once), then goes on while
// it has taken less than kSliceMs.
constexpr int kMinSlice = 4;
constexpr qint64 kSliceMs = 10;

} // namespace

void CProfileObject::StartStatus()
{
    QueueForEveryCtv(&CCtvObject::StartStatus);
}

void CProfileObject::Refresh()
{
    QueueForEveryCtv(&CCtvObject::Refresh);
}

void CProfileObject::QueueForEveryCtv(void (CCtvObject::*step)())
{
    // Only an idle queue starts a slice. While a chain of slices is running, new entries join the
    // queue and that chain reaches them, so no second chain starts.
    const bool idle = m_pending.empty();
    for (CCMTSObject *chassis : std::as_const(m_chassis))
        for (CCtvObject *device : chassis->GetCtvList())
            m_pending.emplace_back(device, step);
    if (idle)
        RunSlice();
}

void CProfileObject::RunSlice()
{
    QElapsedTimer clock;
    clock.start();
    // A step may delete this view; self then turns null and the loop must not touch m_pending
    // again.
    const QPointer<CProfileObject> self(this);
    for (int n = 0; !m_pending.empty(); ++n) {
        // If each call takes 3 ms, the first four run regardless (kMinSlice). The check before the
        // fifth sees 12 ms ≥ 10 and re-posts the rest with a zero-delay timer, so the event loop
        // handles input in between.
        if (n >= kMinSlice && clock.elapsed() >= kSliceMs) {
            QTimer::singleShot(0, this, &CProfileObject::RunSlice);
            return;
        }
        // The entry is copied and popped before the call, so a call that queues more work finds
        // the queue consistent.
        const auto [device, op] = m_pending.front();
        m_pending.pop_front();
        if (device)
            (device->*op)();
        if (!self)
            return; // a listener closed the view
    }
}

namespace chassisfile {

namespace {

// A regular text file of at most 1 MiB, read whole.
bool readTextFile(const QString &real, QByteArray *bytes, QString *fault)
{
    const QFileInfo info(real);
    // Folders and other non-files are refused before the open.
    if (!info.isFile()) {
        *fault = QStringLiteral("it is not a regular file");
        return false;
    }
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly)) {
        *fault = QStringLiteral("it cannot be read: %1").arg(file.errorString());
        return false;
    }
    *bytes = file.read(kMaxFileSize + 1);
    if (bytes->size() > kMaxFileSize) {
        *fault = QStringLiteral("it is larger than 1 MiB");
        return false;
    }
    for (const char ch : *bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Control bytes other than tab, CR and LF, and DEL, count as binary. Bytes 0x80 and above
        // pass, so UTF-8 text is accepted.
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7f) {
            *fault = QStringLiteral("it holds binary data");
            return false;
        }
    }
    return true;
}

} // namespace

bool isAcceptedAddress(const QString &address)
{
    if (address.isEmpty())
        return true;
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(address);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (m.captured(i).toInt() > 255)
            return false;
    }
    if (m.hasCaptured(5)) {
        const int port = m.captured(5).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

bool isWritableName(const QString &name)
{
    static const QRegularExpression bad(QStringLiteral("[\\[\\]=;!\\r\\n]"));
    return !bad.match(name).hasMatch();
}

QString fileKey(const QString &path)
{
    const QFileInfo info(resolvePath(path));
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist yet, so a new file falls back to
    // its absolute path.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool isTypedName(const QString &name)
{
    return !name.isEmpty() && isWritableName(name) && name.trimmed() == name;
}

QList<ChassisNames> namesOf(const QList<CCMTSObject *> &chassisList)
{
    QList<ChassisNames> names;
    for (const CCMTSObject *chassis : chassisList) {
        ChassisNames entry{chassis->GetName(), {}};
        for (const CCtvObject *device : chassis->GetCtvList())
            entry.devices << device->GetName();
        names << entry;
    }
    return names;
}

bool namesCollide(const QList<ChassisNames> &names)
{
    QHash<QString, QString> sections;
    QString fault;
    // [DEPENDENCIES] is seeded first, so a chassis named "dependencies" in any case collides with
    // it.
    addSection(sections, kDependencies, &fault);
    for (const ChassisNames &chassis : names) {
        if (!addSection(sections, chassis.chassis, &fault))
            return true;
        for (const QString &device : chassis.devices)
            if (!addSection(sections, chassis.chassis + QLatin1Char('_') + device, &fault))
                return true;
    }
    return false;
}

Check check(const QString &path)
{
    Checker checker(path);
    // next returns false once the check is done, whether it passed or was refused; result then
    // holds the outcome.
    while (checker.next()) {
    }
    return checker.result();
}

bool Checker::refuse(const QString &fault)
{
    m_check.refused = true;
    m_check.fault = fault;
    // The Done stage makes every later next() return false.
    m_stage = Stage::Done;
    return false;
}

bool Checker::next()
{
    switch (m_stage) {
    case Stage::File: return checkFile();
    case Stage::Parse: return checkParsed();
    case Stage::Chassis: return checkChassis();
    case Stage::Device: return checkDevice();
    case Stage::Done: break;
    }
    return false;
}

bool Checker::checkFile()
{
    // Done is set first, so any early return ends the check. A missing file ends it with exists
    // false and not refused. A dangling symlink counts as existing, and the read then refuses it
    // as not a regular file.
    m_stage = Stage::Done;
    const QString real = resolvePath(m_path);
    const QFileInfo info(real);
    if (!info.exists() && !info.isSymLink())
        return false;
    m_check.exists = true;
    QByteArray bytes;
    QString textFault;
    if (!readTextFile(real, &bytes, &textFault))
        return refuse(textFault);
    // A blank file is still taken as a chassis view in the next stage.
    m_blank = bytes.trimmed().isEmpty();
    m_stage = Stage::Parse;
    return true;
}

// The file read as settings: a step of its own, as a view of thousands of CTVs takes a while.
bool Checker::checkParsed()
{
    m_stage = Stage::Done;
    m_check.isChassisView =
        m_blank || profile::sections(m_path).contains(kDependencies, Qt::CaseInsensitive);
    QString fault;
    addSection(m_sections, kDependencies, &fault);
    if (!readCount(m_path, kDependencies, QStringLiteral("NumberOfCMTS"), &m_chassisCount, &fault))
        return refuse(fault);
    // What the progress counts; each count is checked when its chassis comes.
    for (int i = 1; i <= m_chassisCount && m_namedCtvs <= kMaxCtvs; ++i) {
        const QString chassis = readValue(m_path, kDependencies, QStringLiteral("CMTS%1").arg(i));
        // These counts are read leniently, negatives as 0, only to size the progress. The loop
        // stops once the sum passes kMaxCtvs, and the sum is then capped.
        m_namedCtvs +=
            qMax(0, profile::readInt(m_path, chassis, QStringLiteral("NumberOfCtvs"), 0));
    }
    m_namedCtvs = qMin(m_namedCtvs, kMaxCtvs);
    m_stage = Stage::Chassis;
    return true;
}

bool Checker::checkChassis()
{
    // checkDevice calls this again after a chassis's last CTV, so the chassis stage repeats until
    // all NumberOfCMTS chassis are checked.
    if (m_chassis >= m_chassisCount) {
        m_stage = Stage::Done;
        return false;
    }
    ++m_chassis;
    m_chassisName = readValue(m_path, kDependencies, QStringLiteral("CMTS%1").arg(m_chassis));
    if (!isWritableName(m_chassisName))
        return refuse(nameFault(m_chassisName));
    QString fault;
    if (!addSection(m_sections, m_chassisName, &fault))
        return refuse(fault);
    if (!readCount(m_path, m_chassisName, QStringLiteral("NumberOfCtvs"), &m_deviceCount, &fault))
        return refuse(fault);
    m_ctvCount += m_deviceCount;
    // The running total is checked per chassis. With 6000 CTVs in the first chassis and 5000 in
    // the second, the check refuses at the second chassis, before any of its CTVs are checked.
    if (m_ctvCount > kMaxCtvs)
        return refuse(QStringLiteral("it names more than %1 CTVs").arg(kMaxCtvs));
    m_device = 0;
    m_stage = Stage::Device;
    return true;
}

bool Checker::checkDevice()
{
    if (m_device >= m_deviceCount) {
        // After a chassis's last CTV, this same call moves on to the next chassis, so each next()
        // takes exactly one step.
        m_stage = Stage::Chassis;
        return checkChassis();
    }
    ++m_device;
    const QString device = readValue(m_path, m_chassisName, QStringLiteral("CTV%1").arg(m_device));
    if (!isWritableName(device))
        return refuse(nameFault(device));
    // A CTV's settings live in section "<chassis>_<CTV>". Chassis "A_B" and chassis "A" with CTV
    // "B" would share a section, so that case collides.
    const QString section = m_chassisName + QLatin1Char('_') + device;
    QString fault;
    if (!addSection(m_sections, section, &fault))
        return refuse(fault);
    const QString address = readValue(m_path, section, QStringLiteral("IPADDRESS"));
    if (!isAcceptedAddress(address))
        return refuse(QStringLiteral("the address \"%1\" of [%2] is not a dotted IPv4 "
                                     "address (with an optional :port)")
                          .arg(address.left(80), section));
    ++m_checkedCtvs;
    return true;
}

bool write(const QString &path, const QList<CCMTSObject *> &chassisList, QString *error)
{
    auto fail = [error, &path](const QString &why) {
        if (error)
            *error = QStringLiteral("The chassis view %1 was not written: %2.").arg(path, why);
        return false;
    };
    // The whole file is built in memory first, so any refusal leaves the disk untouched.
    QByteArray out = iniSection(kDependencies);
    out += iniLine(QStringLiteral("NumberOfCMTS"), QString::number(chassisList.size()));
    QHash<QString, QString> sections;
    QString fault;
    addSection(sections, kDependencies, &fault);
    // All chassis names are checked and listed under [DEPENDENCIES] before any chassis section is
    // written, in the order Load reads them back.
    for (int i = 0; i < chassisList.size(); ++i) {
        const QString name = chassisList[i]->GetName();
        if (!isWritableName(name))
            return fail(nameFault(name));
        if (!addSection(sections, name, &fault))
            return fail(fault);
        out += iniLine(QStringLiteral("CMTS%1").arg(i + 1), name);
    }
    for (const CCMTSObject *chassis : chassisList) {
        out += iniSection(chassis->GetName());
        const QList<CCtvObject *> &devices = chassis->GetCtvList();
        out += iniLine(QStringLiteral("NumberOfCtvs"), QString::number(devices.size()));
        for (int j = 0; j < devices.size(); ++j) {
            if (!isWritableName(devices[j]->GetName()))
                return fail(nameFault(devices[j]->GetName()));
            out += iniLine(QStringLiteral("CTV%1").arg(j + 1), devices[j]->GetName());
        }
        for (const CCtvObject *device : devices) {
            const QString section = chassis->GetName() + QLatin1Char('_') + device->GetName();
            if (!addSection(sections, section, &fault))
                return fail(fault);
            for (const QString &value :
                 {device->GetIPAddress(), device->GetReadCommunity(), device->GetRwCommunity()}) {
                // Only line breaks are refused in values; other characters are written as they
                // are.
                if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
                    return fail(QStringLiteral("a value of [%1] holds a line break").arg(section));
            }
            out += iniSection(section);
            out += iniLine(QStringLiteral("IPADDRESS"), device->GetIPAddress());
            out += iniLine(QStringLiteral("RCOMMUNITY"), device->GetReadCommunity());
            out += iniLine(QStringLiteral("RWCOMMUNITY"), device->GetRwCommunity());
            out += iniLine(QStringLiteral("DEV_TYPE"), QString::number(device->GetDevType()));
            out += iniLine(QStringLiteral("LogTimer"), QString::number(device->GetLogTimer()));
        }
    }
    // The target is checked as a reader would before it is replaced. A missing file is fine; an
    // existing file that is refused, or that is neither blank nor has [DEPENDENCIES], is kept.
    const Check existing = check(path);
    if (existing.exists && (existing.refused || !existing.isChassisView))
        return fail(existing.refused ? existing.fault
                                     : QStringLiteral("the file there is not a chassis view"));
    QString why;
    if (!writeFileAtomically(path, out, &why, true))
        return fail(why);
    return true;
}

bool writeLastViews(const QString &path, const QStringList &views, QString *error)
{
    QByteArray out = iniSection(QStringLiteral("Hosts"));
    for (int i = 0; i < views.size(); ++i) {
        if (views[i].contains(QLatin1Char('\n')) || views[i].contains(QLatin1Char('\r'))) {
            if (error)
                *error = QStringLiteral("%1 was not written: a path holds a line break.").arg(path);
            return false;
        }
        // Keys are numbered from 00 in list order: the third path is stored under Chassis02.
        out += iniLine(QStringLiteral("Chassis%1").arg(i, 2, 10, QLatin1Char('0')), views[i]);
    }
    return writeFileAtomically(path, out, error, true);
}

QStringList readLastViews(const QString &path)
{
    QStringList views;
    QByteArray bytes;
    QString fault;
    // A missing, oversized or binary file gives no views.
    if (!readTextFile(resolvePath(path), &bytes, &fault))
        return views;
    // Keys Chassis00 to Chassis99 are read in order, and empty values and gaps are skipped.
    for (int i = 0; i <= 99; ++i) {
        const QString view =
            profile::readString(path, QStringLiteral("Hosts"),
                                QStringLiteral("Chassis%1").arg(i, 2, 10, QLatin1Char('0')));
        if (!view.isEmpty())
            views << view;
    }
    return views;
}

} // namespace chassisfile

ChassisViewOpening::ChassisViewOpening(const QString &path) : m_path(path), m_checker(path) {}

ChassisViewOpening::~ChassisViewOpening() = default;

bool ChassisViewOpening::step(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (!m_checked) {
            // Checking comes first, one checker step per loop pass; a refused check returns
            // without building anything.
            if (m_checker.next())
                continue;
            m_checked = true;
            if (refused())
                return false;
            // The view is made only after a passing check, which is why take gives null for a
            // refused file.
            m_view.reset(new CProfileObject(m_path, CProfileObject::Unread{}));
            m_chassisCount =
                profile::readInt(m_path, kDependencies, QStringLiteral("NumberOfCMTS"), 0);
        } else if (!buildNext()) {
            m_built = true;
            return false;
        }
    } while (clock.elapsed() < ms);
    return true;
}

// Builds the next chassis or CTV, as CProfileObject::Load reads them; false when all are built.
bool ChassisViewOpening::buildNext()
{
    // The current chassis's CTVs are loaded one per call, numbered from 1, before the next chassis
    // is made.
    if (m_current && m_device < m_deviceCount) {
        m_current->LoadDevice(++m_device);
        ++m_builtCtvs;
        return true;
    }
    if (m_chassis >= m_chassisCount)
        return false;
    ++m_chassis;
    // The chassis gets the view as parent and also goes into its list, whose entries the view's
    // destructor deletes.
    m_current = new CCMTSObject(m_view.get());
    m_current->SetName(readValue(m_path, kDependencies, QStringLiteral("CMTS%1").arg(m_chassis)));
    m_current->SetIniFile(m_path);
    m_view->GetCmtsList().append(m_current);
    m_deviceCount = m_current->DeviceCountInFile();
    m_device = 0;
    return true;
}

int ChassisViewOpening::done() const
{
    return m_checker.checkedCtvs() + m_builtCtvs;
}

int ChassisViewOpening::total() const
{
    // Progress counts each named CTV twice, once checked and once built: a view naming 50 CTVs
    // reports 100 steps.
    return 2 * m_checker.namedCtvs();
}

std::unique_ptr<CProfileObject> ChassisViewOpening::take()
{
    // Only a fully built view is handed over, and only once: after the move the opening holds
    // null.
    return m_built ? std::move(m_view) : nullptr;
}
