/*
 * Builds the About dialog in code: an icon, a label loaded from string 3 and a fixed version
 * label, beside a default OK button that accepts. The dialog, the icon and OK each get a control
 * id so they can be found by number.
 */
#include "shell/aboutdlg.h"

#include "platform/controls.h"
#include "platform/strings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setControlId(this, 100);
    setWindowTitle(QStringLiteral("About Pelagon"));
    auto *icon = new QLabel(this);
    setControlId(icon, 10149);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto *name = new QLabel(loadString(3), this);
    auto *version = new QLabel(QStringLiteral("Version 1.2.6"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    setControlId(ok, 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addLayout(text);
    // OK sits at the top of the row instead of being centred beside the two labels.
    row->addWidget(ok, 0, Qt::AlignTop);
    setLayout(row);
}
