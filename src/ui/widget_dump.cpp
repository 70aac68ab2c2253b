// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widget_dump.h"

#include "ui/widgets/digit_display.h"
#include "ui/widgets/signal_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

// Describes the visible windows as JSON and writes that to a file on a timer. widget_dump walks
// the top-level windows, and widget_entry describes each window and its chosen descendants, asking
// items_of for the rows of lists and menus. Rectangles pass through screen_rect, so they are all
// in global coordinates. The walk reads live widgets, so it must run on the GUI thread, as the
// timer does when its owner lives there.
QJsonArray screen_rect(const QWidget* w, const QRect& local)
{
    const QPoint at = w->mapToGlobal(local.topLeft());
    return {at.x(), at.y(), local.width(), local.height()};
}

// Rows of a list, or items of a menu or menu bar, with their places.
QJsonArray items_of(const QWidget* w)
{
    QJsonArray items;
    // `on` is the widget in whose coordinates `r` is given; for a list that is the viewport, not
    // the view. An item without a valid rectangle has no place to point at and is left out.
    auto add = [&](const QString& text, const QWidget* on, const QRect& r) {
        if (r.isValid()) items.append(QJsonObject{{"text", text}, {"rect", screen_rect(on, r)}});
    };
    if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
        const QAbstractItemModel* model = view->model();
        // A view may have no model yet. Only column 0 directly under the root index is listed, so
        // the children of tree rows do not appear.
        for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            add(index.data().toString(), view->viewport(), view->visualRect(index));
        }
    } else if (auto* menu = qobject_cast<const QMenu*>(w)) {
        for (QAction* a : menu->actions()) add(a->text(), menu, menu->actionGeometry(a));
    } else if (auto* bar = qobject_cast<const QMenuBar*>(w)) {
        for (QAction* a : bar->actions()) add(a->text(), bar, bar->actionGeometry(a));
    }
    return items;
}

QJsonObject widget_entry(QWidget* w)
{
    QJsonObject o{{"class", w->metaObject()->className()},
                  {"name", w->objectName()},
                  {"rect", screen_rect(w, w->rect())},
                  {"enabled", w->isEnabled()}};
    if (auto* l = qobject_cast<QLabel*>(w)) o["text"] = l->text();
    if (auto* f = qobject_cast<QLineEdit*>(w)) o["text"] = f->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        o["text"] = b->text();
        // Left out for plain buttons, so a reader can tell one from a box that is not checked.
        if (b->isCheckable()) o["checked"] = b->isChecked();
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) o["text"] = c->currentText();
    if (auto* p = qobject_cast<QProgressBar*>(w)) o["text"] = p->text();
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) o["value"] = s->value();
    if (auto* d = qobject_cast<DigitDisplay*>(w)) o["text"] = d->cells();
    if (auto* bar = qobject_cast<SignalBar*>(w)) {
        int green = 0, red = 0;
        // Levels count from 1. Each comparison adds 0 or 1, so a bar with three green levels and
        // one red gives green 3 and red 1; a level of another colour counts in neither.
        for (int level = 1; level <= SIGNAL_LEVELS; ++level) {
            green += bar->level_color(level) == SignalBar::green;
            red += bar->level_color(level) == SignalBar::red;
        }
        o["green"] = green;
        o["red"] = red;
    }
    const QJsonArray items = items_of(w);
    if (!items.isEmpty()) o["items"] = items;
    return o;
}

bool worth_showing(QWidget* w)
{
    // Unnamed containers are left out, but their children are still found, because the search for
    // descendants does not stop at them.
    return !w->objectName().isEmpty() || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
}

} // namespace

QByteArray widget_dump(long seq)
{
    QJsonArray windows;
    // Open menus and dialogs are top-level widgets too, so they get window entries of their own.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        // The window itself is the first of its widgets, whether or not worth_showing would pick
        // it.
        QJsonArray widgets{widget_entry(top)};
        for (QWidget* w : top->findChildren<QWidget*>())
            if (w->isVisible() && worth_showing(w)) widgets.append(widget_entry(w));
        windows.append(QJsonObject{{"class", top->metaObject()->className()},
                                   {"name", top->objectName()},
                                   {"title", top->windowTitle()},
                                   {"wid", QString::number(top->winId())},
                                   {"rect", screen_rect(top, top->rect())},
                                   {"active", top->isActiveWindow()},
                                   {"modal", top->isModal()},
                                   {"widgets", widgets}});
    }
    return QJsonDocument(QJsonObject{{"seq", double(seq)}, {"windows", windows}}).toJson(QJsonDocument::Compact);
}

void start_widget_dump(QObject* owner, const QByteArray& path, int interval_ms)
{
    auto* timer = new QTimer(owner);
    // The lambda's captures are constant copies; sharing a pointer lets the count go on from tick
    // to tick. The first dump has seq 1.
    auto seq = std::make_shared<long>(0);
    QObject::connect(timer, &QTimer::timeout, owner, [path, seq] {
        QSaveFile file(QString::fromLocal8Bit(path));
        // A failed open skips this tick without using up a number, and the next tick tries again.
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(widget_dump(++*seq));
        // Until the commit the old file stays in place, and a failed write leaves it there.
        file.commit();
    });
    // The first file appears after one interval, not at once.
    timer->start(interval_ms);
}
