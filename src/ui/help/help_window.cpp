// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/help_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent owns the button and supplies the style its icon comes from. The name lets findChild
// reach the button.
QToolButton* tool(QWidget* parent, const QString& name, const QString& text, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

HelpWindow::HelpWindow(const QString& library, QWidget* parent) : QWidget(parent, Qt::Window), library_(library)
{
    setObjectName("help");
    setWindowTitle("Kestravo HELP");
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("help_browser");
    // Links that lead out of the library open in the desktop's browser instead of in this window.
    browser_->setOpenExternalLinks(true);
    QFont f = browser_->font();
    browser_->document()->setDefaultStyleSheet("body { margin: 6px; } h2 { margin-bottom: 6px; } "
                                               "p.see { margin-top: 12px; }");
    auto* back = tool(this, "help_back", "Back", QStyle::SP_ArrowBack);
    auto* forward = tool(this, "help_forward", "Forward", QStyle::SP_ArrowForward);
    auto* index = tool(this, "help_index", "Index", QStyle::SP_FileDialogListView);
    auto* keys = tool(this, "help_keys", "Keys", QStyle::SP_FileDialogDetailedView);
    auto* general = tool(this, "help_general", "General help", QStyle::SP_DirHomeIcon);
    // Nothing has been read yet. From here on the browser's backwardAvailable and forwardAvailable
    // signals switch the two buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    auto* bar = new QHBoxLayout;
    // This list sets the order on screen, General help before Keys, whatever the order of
    // creation.
    for (QToolButton* b : {back, forward, index, general, keys}) bar->addWidget(b);
    bar->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addLayout(bar);
    column->addWidget(browser_, 1);

    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(index, &QToolButton::clicked, this, [this] { show_page("index.html"); });
    // The number is HELP_KEYS_PANEL, and 2100 below is the main window's extended panel in the
    // help tables; the three have to change together.
    connect(keys, &QToolButton::clicked, this, [this] { show_page("2200.html"); });
    connect(general, &QToolButton::clicked, this, [this] { show_page("2100.html"); });
    // Closing hides the window without deleting it, so show_page can bring it back with its page
    // and history.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
    // Follows each change of page, through links and Back as well as show_page, so the title bar
    // names the panel being read.
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle("Kestravo HELP - " + browser_->documentTitle()); });
    // Sized in characters of the browser's font, about 110 across and 40 lines down, so it fits
    // larger fonts too.
    const QFontMetrics fm(f);
    resize(fm.averageCharWidth() * 110, fm.height() * 40);
}

// A library built into the program needs the qrc scheme: ":/help" and "2046.html" give
// "qrc:/help/2046.html". A folder on disk becomes a file URL.
QUrl HelpWindow::url_of(const QString& page) const
{
    if (library_.startsWith(':')) return QUrl("qrc" + library_ + "/" + page);
    return QUrl::fromLocalFile(library_ + "/" + page);
}

bool HelpWindow::show_page(const QString& page)
{
    // Checked before the browser is touched, so a missing page leaves the current one in place and
    // the window as it was.
    if (!QFileInfo::exists(library_ + "/" + page)) return false;
    browser_->setSource(url_of(page));
    // show() opens a closed window; raise() and activateWindow() bring forward one that is open
    // behind others.
    show();
    raise();
    activateWindow();
    return true;
}

// The file name alone, without folder or anchor; empty before the first page has been shown.
QString HelpWindow::current_page() const
{
    return browser_->source().fileName();
}

int HelpWindow::current_panel() const
{
    // "2046.html" becomes "2046" and then 2046; "index" is no number, for which toInt() gives 0.
    return QFileInfo(current_page()).completeBaseName().toInt();
}
