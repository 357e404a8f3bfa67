// Document templates: each kind of MDI window is a document, a child frame and a first view,
// made together when the window opens.
#pragma once

#include "platform/winmsg.h"

#include <QMdiSubWindow>
#include <QObject>
#include <QString>
#include <functional>

class QMdiArea;

class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Called once the document exists; false abandons the window.
    virtual bool OnNewDocument() { return true; }

signals:
    void titleChanged(const QString &title);

private:
    QString m_title;
};

class ChildFrame : public QMdiSubWindow, public MessageTarget
{
    Q_OBJECT
public:
    explicit ChildFrame(QWidget *parent = nullptr);
    Document *document() const { return m_document; }
    void setDocument(Document *doc);
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Brings the enabled state of the frame's commands up to date; a frame with commands does it.
    virtual void UpdateCommands() {}
    // What the commands follow has changed (a request ended, a row or a tab was chosen): they are
    // brought up to date once the event at hand has been handled, once however often asked.
    void CommandStateChanged();

private:
    Document *m_document = nullptr;
    bool m_commandUpdatePending = false;
};

// Tells the frame that holds w (or is w) that what its commands follow has changed.
void CommandStateChanged(QWidget *w);

struct DocTemplate
{
    int resourceId = 2;
    QString name;
    QString documentClass;
    QString frameClass;
    QString viewClass;
    std::function<Document *()> newDocument;
    std::function<ChildFrame *(Document *)> newFrame;
    std::function<QWidget *(Document *, ChildFrame *)> newView;

    // Makes a document, its frame and first view in the MDI area and shows it; null on failure.
    // The frame owns the document and is deleted when it closes.
    ChildFrame *openWindow(QMdiArea *area) const;
    bool isComplete() const { return newDocument && newFrame && newView; }
};
