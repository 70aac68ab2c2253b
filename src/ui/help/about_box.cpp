// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/about_box.h"

#include "core/version.h"
#include "ui/control_ids.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString AboutBox::version_text()
{
    return QString("Kestravo v%1").arg(kestravo_version());
}

// Trimmed because a line break at the end of the notice would show as an empty line in the label.
QString AboutBox::licence_text()
{
    return QString(kestravo_licence_notice()).trimmed();
}

// The layouts take over the widgets made here without a parent, so the box deletes them with
// itself.
AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(control_name(384));
    // The desktop gives every window a title bar; this one says what it is.
    setWindowTitle("About Kestravo");
    auto* icon = new QLabel;
    const QIcon app_icon = QApplication::windowIcon();
    // The icon is three text lines high, so it grows with the desktop's font.
    const int side = fontMetrics().height() * 3;
    // Without an application icon the style's information icon stands in, so the label is not left
    // empty.
    icon->setPixmap(
        (app_icon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : app_icon).pixmap(side, side));
    icon->setObjectName(control_name(290));
    auto* name = new QLabel(version_text());
    name->setObjectName("about_version");
    QFont big = name->font();
    big.setBold(true);
    // Scaled from the label's own point size, so a 10 point font gives a 13 point heading.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    name->setFont(big);
    auto* what = new QLabel("Controls a communications receiver (a scanner) on a serial port.");
    auto* licence = new QLabel(licence_text());
    licence->setObjectName("about_licence");
    auto* ok = new QPushButton("OK");
    ok->setObjectName(control_name(356));
    ok->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(what);
    text->addWidget(licence);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(fontMetrics().averageCharWidth() * 2);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(buttons);
    // The box keeps the size its contents ask for, also with a larger font, and the user cannot
    // resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // done() hides the box, hands 1 to exec() and, where WA_DeleteOnClose is set, deletes the box.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

// The caller gets a pointer it does not own: it dangles once the notice has been closed and
// deleted.
AboutBox* show_startup_notice(QWidget* parent)
{
    auto* box = new AboutBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

int run_about_box(QWidget* parent)
{
    // On the stack, so this box must not get WA_DeleteOnClose. Esc or the title bar's close button
    // makes exec() return 0 instead of 1.
    AboutBox box(parent);
    return box.exec();
}
