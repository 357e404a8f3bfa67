/*
 * Builds an MDI window from a template's factories and ties the document's lifetime and title to
 * its frame. Command-state updates climb from any widget to its nearest frame and are merged into
 * one queued UpdateCommands call.
 */
#include "platform/doctemplate.h"

#include <QMdiArea>

Document::Document(QObject *parent) : QObject(parent) {}

Document::~Document() = default;

void Document::setTitle(const QString &title)
{
    m_title = title;
    emit titleChanged(title);
}

ChildFrame::ChildFrame(QWidget *parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void ChildFrame::setDocument(Document *doc)
{
    m_document = doc;
    if (doc) {
        // Reparenting makes the frame own the document, so it is deleted when the frame closes.
        doc->setParent(this);
        setWindowTitle(doc->title());
        connect(doc, &Document::titleChanged, this, &QWidget::setWindowTitle);
    }
}

LRESULT ChildFrame::windowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

void ChildFrame::CommandStateChanged()
{
    // A call already queued covers this one, so repeated requests within one event lead to a
    // single update.
    if (m_commandUpdatePending)
        return;
    m_commandUpdatePending = true;
    // Queued to the frame: a frame closed meanwhile is never reached.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before UpdateCommands runs, so a request made during the update queues
            // another one.
            m_commandUpdatePending = false;
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

void CommandStateChanged(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *frame = qobject_cast<ChildFrame *>(p)) {
            frame->CommandStateChanged();
            return;
        }
}

ChildFrame *DocTemplate::openWindow(QMdiArea *area) const
{
    if (!area || !isComplete())
        return nullptr;
    Document *doc = newDocument();
    if (!doc)
        return nullptr;
    if (!doc->OnNewDocument()) {
        // The frame does not own the document until setDocument, so each failure deletes it here.
        delete doc;
        return nullptr;
    }
    ChildFrame *frame = newFrame(doc);
    if (!frame) {
        delete doc;
        return nullptr;
    }
    frame->setDocument(doc);
    // The window opener finds the windows of a template by this name.
    frame->setProperty("docTemplate", name);
    if (QWidget *view = newView(doc, frame); view && !frame->widget())
        frame->setWidget(view);
    area->addSubWindow(frame);
    frame->show();
    return frame;
}
