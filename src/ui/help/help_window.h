// SPDX-License-Identifier: GPL-3.0-or-later
// The help window "Kestravo HELP": a panel of the help library at a time,
// with links between panels, back and forward through the panels read, the
// index and the keys.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // `library`: the folder of the panels (":/help", the panels built into
    // the program, or a folder on disk).
    explicit HelpWindow(const QString& library, QWidget* parent = nullptr);

    // Shows a page of the library ("2046.html", "index.html") and brings
    // the window up. False when the library has no such page.
    bool show_page(const QString& page);
    // The panel id shown, 0 for a page without one (the index).
    int current_panel() const;
    QString current_page() const;
    QTextBrowser* browser() const { return browser_; }

private:
    QUrl url_of(const QString& page) const;

    QString library_;
    QTextBrowser* browser_;
};
