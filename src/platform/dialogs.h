// Questions to the operator go through these seams, so tests answer them by script.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Message-box styles and answers, with the values the console's code was written against.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxCall
{
    QString text;
    QString caption;
    unsigned style = MB_OK;
    QPointer<QWidget> parent; // the window the box is centred on
};

// Shows a modal message box and returns the button pressed (IDOK, IDYES, ...).
int messageBox(QWidget *parent, const QString &text, const QString &caption = QString(),
               unsigned style = MB_OK);

// With a responder set, no box is shown: the responder answers it. Every box is recorded either way.
using MessageBoxResponder = std::function<int(const MessageBoxCall &)>;
void setMessageBoxResponder(MessageBoxResponder responder);
QList<MessageBoxCall> recordedMessageBoxes();
void clearRecordedMessageBoxes();

struct FileDialogCall
{
    bool save = false;
    QString title;
    QString directory;
    QString filter;
    QString defaultSuffix; // added to a typed name that has none (an open dialog looks for it)
};

// Asks for a file name to open or save; empty when the operator cancels. The filter may be
// written as pairs of description and patterns joined by '|' and ended by "||"; the dialog shows
// each pair as one choice.
QString fileDialog(QWidget *parent, const FileDialogCall &call);
// A filter of '|'-joined pairs as the file dialog takes it ("Config files (*.ncf);;All Files (*.*)");
// a filter without '|' is returned as it is.
QString fileDialogFilter(const QString &filter);

using FileDialogResponder = std::function<QString(const FileDialogCall &)>;
void setFileDialogResponder(FileDialogResponder responder);

// Widens a dialog so that its title bar shows its caption whole: the caption with the program's name
// (as the title bar shows it, in bold) beside the window's icon and its three title-bar buttons.
void fitCaption(QDialog *dialog);

// Runs a modal dialog and returns its result. With a responder set the dialog is not run: the
// responder may fill its controls and press its buttons, and returns the result.
int execDialog(QDialog *dialog);
using DialogResponder = std::function<int(QDialog *)>;
void setDialogResponder(DialogResponder responder);

// The exclamation beep of a refused action. Every beep is counted, so tests see it.
void messageBeep();
int recordedBeeps();
void clearRecordedBeeps();
