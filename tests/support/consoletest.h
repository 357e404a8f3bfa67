// A test of the whole console: its application over a private program folder, every message box
// answered with `answer` and recorded.
#pragma once

#include "app/templates.h"
#include "platform/dialogs.h"
#include "shell/tvmapp.h"
#include "platform/controls.h"
#include "support/programfolder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QImage>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class ConsoleTest : public ::testing::Test
{
protected:
    // Writes the settings (and the dictionary, when there is one) into the program folder and
    // starts the application with these templates.
    void startConsole(QList<DocTemplate> templates, const QByteArray &settings,
                      const QByteArray &dictionary = QByteArray())
    {
        clearRecordedMessageBoxes();
        setMessageBoxResponder([this](const MessageBoxCall &) { return answer; });
        dir.write("TOVAPP.INI", withLoopbackSockets(settings));
        if (!dictionary.isNull())
            dir.write("OID.INI", dictionary);
        // A window the test does not script (the first-run wizard after the splash) is cancelled.
        setDialogResponder([](QDialog *) { return int(IDCANCEL); });
        app = std::make_unique<CTVMApp>(std::move(templates), dir.path());
        ASSERT_TRUE(app->InitInstance(QString()));
    }
    // The console's own templates and installation data.
    void startConsole() { startConsole(ConsoleTemplates(), dataFile("TOVAPP.INI"), dataFile("OID.INI")); }

    void TearDown() override
    {
        // What the test body answered with may have gone with it: the console ends with the
        // fixture's own answers.
        setMessageBoxResponder([this](const MessageBoxCall &) { return answer; });
        setDialogResponder([](QDialog *) { return int(IDCANCEL); });
        setFileDialogResponder({});
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        setMessageBoxResponder({});
        setDialogResponder({});
    }

    TempDir dir;
    std::unique_ptr<CTVMApp> app;
    int answer = IDOK;
};

// Runs action on the modal dialog that is up, every time one is, while the returned timer lives; the
// action ends the dialog.
inline std::unique_ptr<QTimer> onEveryDialog(std::function<void(QDialog *dialog)> action)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [action = std::move(action)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            action(dialog);
    });
    poll->start();
    return poll;
}

// Types the texts into the dialog's edits as the operator does (each marked changed).
inline void typeInto(QWidget *dialog, std::initializer_list<std::pair<int, const char *>> fields)
{
    for (const auto &[id, text] : fields)
        if (auto *edit = qobject_cast<QLineEdit *>(childById(dialog, id))) {
            edit->setText(QString::fromLatin1(text));
            edit->setModified(true);
        }
}

// A desktop's palette, while it lives: a window without the focus shows its selection in light grey.
struct GreyInactiveSelection
{
    GreyInactiveSelection() : saved(QApplication::palette())
    {
        QPalette desktop = saved;
        desktop.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xe0, 0xe0, 0xe0));
        desktop.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0x20, 0x20, 0x20));
        QApplication::setPalette(desktop);
    }
    ~GreyInactiveSelection() { QApplication::setPalette(saved); }
    QPalette saved;
};

// The selected item of a tree, drawn while another window has the focus, shows the application
// palette's highlight colours: its row in Highlight, its text in HighlightedText.
inline void expectSelectionReadableWithoutFocus(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->window()->show();
    tree->setCurrentItem(item);
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_FALSE(tree->isActiveWindow());
    const QImage image = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(item) & image.rect();
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
    EXPECT_EQ(QColor(image.pixel(row.right() - 2, row.center().y())).name().toStdString(), highlight.name().toStdString()) << item->text(0).toStdString();
    // The glyphs' core carries the text colour: the pixel of the row nearest to it.
    int nearest = 3 * 255;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor c(image.pixel(x, y));
            nearest = qMin(nearest, qAbs(c.red() - text.red()) + qAbs(c.green() - text.green()) + qAbs(c.blue() - text.blue()));
        }
    }
    EXPECT_LE(nearest, 24) << item->text(0).toStdString() << " text " << text.name().toStdString();
}

// The nodes of a tree, depth first, each marked by one '>' per level above it.
inline QStringList treeTexts(const QTreeWidget *tree)
{
    QStringList out;
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
        out << QString(depth, QLatin1Char('>')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}
