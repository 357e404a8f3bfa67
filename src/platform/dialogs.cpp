/*
 * Translates numeric message-box styles to a QMessageBox and its pressed button back to a numeric
 * answer, rewrites '|'-joined filters for QFileDialog, and widens dialogs to fit their captions.
 * Message boxes, file dialogs and dialog runs each ask their file-scope responder first, and show
 * nothing when one is set. Message boxes and beeps are recorded either way until cleared.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace {
MessageBoxResponder boxResponder;
FileDialogResponder fileResponder;
DialogResponder dialogResponder;
QList<MessageBoxCall> recorded;
int beeps = 0;

QMessageBox::Icon iconOf(unsigned style)
{
    // The high nibble selects the icon; any other value, such as 0x50, shows none.
    switch (style & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonSpec
{
    QMessageBox::StandardButton button;
    int result;
};

QList<ButtonSpec> buttonsOf(unsigned style)
{
    // The low nibble selects the buttons, in the order they are added to the box; MB_OK and values
    // 6 to 15 give a single OK.
    switch (style & 0x0F) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}
} // namespace

int messageBox(QWidget *parent, const QString &text, const QString &caption, unsigned style)
{
    const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
    // Recorded before the responder is asked, so scripted answers are recorded too; the responder
    // gets the stored copy with the resolved title.
    recorded.append({text, title, style, parent});
    if (boxResponder)
        return boxResponder(recorded.last());

    QMessageBox box(iconOf(style), title, text, QMessageBox::NoButton, parent);
    const QList<ButtonSpec> buttons = buttonsOf(style);
    for (const ButtonSpec &b : buttons)
        box.addButton(b.button);
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const ButtonSpec &b : buttons)
        if (b.button == pressed)
            return b.result;
    // Closed with Escape or the title bar: cancel where there is one, else the only button.
    for (const ButtonSpec &b : buttons)
        if (b.result == IDCANCEL || b.result == IDNO)
            return b.result;
    // Only lists without IDCANCEL or IDNO get here: MB_OK answers IDOK and MB_ABORTRETRYIGNORE
    // answers IDABORT.
    return buttons.first().result;
}

void setMessageBoxResponder(MessageBoxResponder responder)
{
    boxResponder = std::move(responder);
}

QList<MessageBoxCall> recordedMessageBoxes()
{
    return recorded;
}

void clearRecordedMessageBoxes()
{
    recorded.clear();
}

QString fileDialog(QWidget *parent, const FileDialogCall &call)
{
    if (fileResponder)
        return fileResponder(call);
    const QString filter = fileDialogFilter(call.filter);
    // Without a default suffix the static helpers are enough; setDefaultSuffix needs a dialog
    // object, which is built below.
    if (call.defaultSuffix.isEmpty())
        return call.save ? QFileDialog::getSaveFileName(parent, call.title, call.directory, filter)
                         : QFileDialog::getOpenFileName(parent, call.title, call.directory, filter);
    QFileDialog dialog(parent, call.title, call.directory, filter);
    dialog.setAcceptMode(call.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(call.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(call.defaultSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString fileDialogFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList choices;
    // Walks description and pattern pairs, ignoring a last element without a partner. For "Config
    // files (*.ncf)|*.ncf|All Files (*.*)|*.*||" the split gives six parts, the third pair is
    // empty and skipped, and the result is "Config files (*.ncf);;All Files (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList cleaned;
        for (const QString &p : patterns)
            if (!p.trimmed().isEmpty())
                cleaned << p.trimmed();
        if (description.isEmpty() && cleaned.isEmpty())
            continue; // the closing "||"
        // The dialog reads a choice's patterns from the parentheses at its end.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        // Patterns listed with ';' are joined with spaces, so "*.c;*.h" becomes "*.c *.h" inside
        // the rebuilt parentheses.
        choices << description + QStringLiteral(" (") + cleaned.join(QLatin1Char(' '))
                       + QLatin1Char(')');
    }
    return choices.join(QStringLiteral(";;"));
}

void setFileDialogResponder(FileDialogResponder responder)
{
    fileResponder = std::move(responder);
}

void fitCaption(QDialog *dialog)
{
    if (!dialog || dialog->windowTitle().isEmpty())
        return;
    QFont font = QApplication::font();
    font.setBold(true);
    const int bar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    const QString caption = dialog->windowTitle();
    // The title bar's height is the width allowed for each icon and button; a 200-pixel caption
    // with a 30-pixel bar needs 380 pixels.
    int width = QFontMetrics(font).horizontalAdvance(caption) + 6 * bar;
    if (const QLayout *layout = dialog->layout())
        width = qMax(width, layout->totalMinimumSize().width());
    if (width > dialog->minimumWidth())
        dialog->setMinimumWidth(width);
}

int execDialog(QDialog *dialog)
{
    if (!dialog)
        return 0;
    // Runs before the responder check, so scripted dialogs get the same minimum width as shown
    // ones.
    fitCaption(dialog);
    if (dialogResponder)
        return dialogResponder(dialog);
    return dialog->exec();
}

void setDialogResponder(DialogResponder responder)
{
    dialogResponder = std::move(responder);
}

void messageBeep()
{
    ++beeps;
    QApplication::beep();
}

int recordedBeeps()
{
    return beeps;
}

void clearRecordedBeeps()
{
    beeps = 0;
}
