// "Save / Restore": saves every configuration file of a CTV into one local backup file (.ncf) and
// writes such a backup back into a CTV, by TFTP, between an "add" and a "delete" set of the CTV's
// save/restore control.
#pragma once

#include "operations/ncffile.h"
#include "snmpui/snmpdlg.h"

#include <QPointer>
#include <QStringList>

class CTVMDoc;

class CSaveRestore : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 222;
    static constexpr int kGroups = 22;
    static constexpr int kSaveMode = 1;
    static constexpr int kRestoreMode = 2;
    // The largest device file a backup can hold: its length is 16 bits.
    static constexpr qint64 kTransferBuffer = ncf::kMaxDataLength;

    // One configuration group, in the order save and restore take them.
    struct Group
    {
        int group;
        int nameId; // hidden edit bound to the group's file-name object
        int flagId; // hidden include check box
        const char *label;
    };
    static const Group kGroupOrder[kGroups];

    explicit CSaveRestore(QWidget *parent = nullptr);

    // Prepares the local file, runs the dialog and ends with the file: the dialog's result, or 2
    // when the file cannot be prepared. After a restore that was tried, the document's status
    // flag is cleared and the main window is asked to reboot.
    int DoSaveRestore(CTVMDoc *document, int mode, const QString &path);

    // The group file names as the CTV gave them, "@file://" stripped, in save order.
    QStringList GroupNames() const;
    // The extra files (first cell of each row of the CTV's table, or in a restore the records
    // that belong to no group) and whether each is taken.
    QStringList ExtraFiles() const;
    QList<bool> GroupFlags() const;

    void OnOK() override;     // Yes
    void OnCancel() override; // No
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

    // The name of a group-name value: what follows "@file://", else empty.
    static QString StripFilePrefix(const QString &value);
    // A group-name value that names no file the right way: neither empty (the group has no file)
    // nor "@file://" and a name.
    static bool IsMalformedName(const QString &value);

protected:
    bool OnInitDialog() override;
    bool OnClose() override;

private:
    struct Extra
    {
        QString name;
        bool selected = true;
    };

    void Refresh();
    void RefreshWhenIdle();
    void ScanFile();
    void AddExtra(const QString &name);
    // The first group (in save order) whose file has that name; -1 when none.
    int GroupOf(const QString &name) const;
    void SaveFiles();
    // False, with a message, when an included group's name value is malformed.
    bool CheckGroupNames();
    void RestoreFiles();
    bool AppendRecord(bool include, const QString &name, const QString &host);
    bool PutRecord(bool include, const ncf::Record &record, const QString &host);
    void SendControl(const QString &value);
    void CheckAdd();
    void Leave(int code);
    void SetBusy(bool busy);

    QPointer<CTVMDoc> m_doc;
    QString m_address;
    QString m_community;
    int m_mode = kSaveMode;
    QString m_path;
    // Save: the backup being built, written only once complete. Restore: the file as read.
    QByteArray m_file;
    int m_records = 0;
    QString m_names[kGroups];
    QString m_values[kGroups]; // the group-name values as the CTV gave them
    bool m_flags[kGroups];
    QList<Extra> m_extras;
    bool m_busy = false;
    bool m_tried = false;
    bool m_addPending = false;
    bool m_addAnswered = false;
    bool m_deleteSent = false;
    int m_leaveCode = 0; // an exit asked for while the "add" was still out
};

void RegisterSaveRestoreTemplate();
