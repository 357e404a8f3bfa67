// The configuration-file editor driven headless: a program folder that is also the current folder,
// scripted answers to message boxes, file dialogs and edit dialogs, and helpers to reach controls.
#pragma once

#include "cmconfig/cabcfgdoc.h"
#include "cmconfig/cabcfglistview.h"
#include "codec/cfgtestutil.h"
#include "codec/tlvcodec.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

inline const char *const kTestSecret = "cm-test-secret";

class EditorTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        dir.write(QStringLiteral("TOVAPP.INI"), "[CMCONFIG]\nSharedSecret=cm-test-secret\n[CFGFILEDIRECTORY]\ncfgFilePathName=\n");
        appState().profilePath = dir.file(QStringLiteral("TOVAPP.INI"));
        QDir::setCurrent(dir.path());
        clearRecordedMessageBoxes();
        setMessageBoxResponder([this](const MessageBoxCall &call) {
            boxes.push_back(call.text);
            if (answers.empty())
                return (call.style & 0x0F) == MB_YESNO || (call.style & 0x0F) == MB_YESNOCANCEL ? IDNO : IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        // Stands for the dialog: the operator types the name in files; a save dialog adds its default
        // suffix to a name without one, and asks before that name is replaced.
        setFileDialogResponder([this](const FileDialogCall &call) {
            fileCalls.push_back(call);
            if (files.empty())
                return QString();
            QString f = files.front();
            files.pop_front();
            if (call.save && !call.defaultSuffix.isEmpty() && !QFileInfo(f).fileName().contains(QLatin1Char('.')))
                f += QLatin1Char('.') + call.defaultSuffix;
            if (call.save && QFileInfo::exists(f))
                overwriteAsked.push_back(f);
            dialogResults.push_back(f);
            return f;
        });
        setDialogResponder([this](QDialog *dlg) {
            if (dialogs.empty())
                return int(QDialog::Rejected);
            auto fill = dialogs.front();
            dialogs.pop_front();
            fill(dlg);
            return dlg->result();
        });
        area = new QMdiArea;
        area->resize(900, 600);
        area->show();
        ensureWindow();
        boxes.clear();
    }
    // A new editor window when the last one was closed.
    void ensureWindow()
    {
        if (frame)
            return;
        frame = new CCabCfgFrame;
        frame->setDocument(new CCabCfgDoc);
        frame->setWidget(frame->OnCreateClient());
        area->addSubWindow(frame);
        frame->show();
    }
    void TearDown() override
    {
        setMessageBoxResponder({});
        setFileDialogResponder({});
        setDialogResponder({});
        if (frame) {
            frame->GetDocument()->SetModifiedFlag(false);
            delete frame.data();
        }
        delete area;
        QDir::setCurrent(m_oldCurrent);
    }

    // Chooses a section as the tree does; the frame's answer (1 shown, 0 refused).
    int select(const QString &section)
    {
        QString text = section;
        return int(sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&text), 0));
    }
    int select(int index) { return select(CCabCfgFrame::SectionTexts().at(index)); }
    QWidget *page() const { return frame->CurrentPage(); }
    // Forgets what was typed into the page, then starts a new file.
    void startOver()
    {
        sendMessage(page(), WM_CFG_PAGE_LOAD);
        frame->NewFile();
        files.clear();
    }
    template <class T = QLineEdit>
    T *control(int id) const
    {
        return qobject_cast<T *>(childById(page(), id));
    }
    void type(int id, const QString &text) { control(id)->setText(text); }
    // The id of the control that has the focus in the page or a dialog.
    static int focusId(const QWidget *w) { return w && w->focusWidget() ? controlId(w->focusWidget()) : -1; }

    // Opens a file through Open as the operator would.
    void open(const QString &path)
    {
        files.push_back(path);
        frame->OnOpenFile();
    }
    bool saveAs(const QString &path)
    {
        files.push_back(path);
        return frame->OnSaveAs();
    }
    conf_info &conf() const { return frame->GetConfig()->conf; }

    // Presses a list page's button; fill answers the dialog it opens (when it opens one).
    void press(int id) { control<QPushButton>(id)->click(); }
    // A dialog answer: the fields by id, then OK.
    static std::function<void(QDialog *)> answer(std::vector<std::pair<int, QString>> fields)
    {
        return [fields](QDialog *dlg) {
            for (const auto &[id, text] : fields) {
                QWidget *w = childById(dlg, id);
                if (auto *e = qobject_cast<QLineEdit *>(w))
                    e->setText(text);
                else if (auto *c = qobject_cast<QComboBox *>(w))
                    c->setCurrentIndex(c->findText(text));
            }
            qobject_cast<QPushButton *>(childById(dlg, 1))->click();
        };
    }
    CCabCfgBaseListView *list() const { return qobject_cast<CCabCfgBaseListView *>(page()); }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < list()->GetRowCount(); ++r)
            out << list()->GetRowText(r);
        return out;
    }
    void selectRow(int row) { list()->SelectRow(row); }

    QByteArray fileBytes(const QString &name) const { return dir.read(name); }
    static QByteArray dataFile(const char *name)
    {
        const Bytes b = readData(name);
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    }
    // What the codec itself writes for these bytes, signed with the test secret.
    static QByteArray codecEncoding(const QByteArray &file, const std::function<void(conf_info &)> &change = {})
    {
        auto data = freshRecord();
        CodecReport report;
        decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, reinterpret_cast<const uint8_t *>(file.constData()),
                          int(file.size()), 1, &report);
        if (change)
            change(data->conf);
        return encodeRecord(*data);
    }
    static QByteArray encodeRecord(cm_config_data &data)
    {
        set_shared_secret(kTestSecret, int(strlen(kTestSecret)));
        QByteArray out(CFG_FILE_SIZE, '\0');
        CodecReport report;
        const int n = in_tlv(&data, TLV_SELECT_CONFIG, reinterpret_cast<uint8_t *>(out.data()), CFG_FILE_SIZE, nullptr, 0, 1,
                             &report);
        out.resize(n > 0 ? n : 0);
        return out;
    }

    TempDir dir;
    QMdiArea *area = nullptr;
    QPointer<CCabCfgFrame> frame;
    std::vector<QString> boxes;
    std::deque<int> answers;
    std::deque<QString> files;
    std::vector<FileDialogCall> fileCalls;
    std::vector<QString> dialogResults;   // the names the file dialogs gave back
    std::vector<QString> overwriteAsked;  // the names a save dialog asked to replace
    std::deque<std::function<void(QDialog *)>> dialogs;

private:
    QString m_oldCurrent;
};
