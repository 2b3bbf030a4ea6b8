/*
 * Shows a Qt Help collection in its own window and works out which collection file, popup text and
 * hint marker to use. The constructor opens the collection and keeps the first registered
 * namespace, from which the addresses of the home page and the popup text file are built; with no
 * namespace the home page becomes a message. Contents entries, index entries, the home page and
 * topic numbers all lead to Open, which sets the browser's source, and the browser then fetches
 * the bytes from the shared help engine. Popup texts skip the browser: they are cut out of one
 * text file by number.
 */
#include "HelpViewer.h"

#include "DialogFrame.h"
#include "support/Utils.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace kestrix::gui {
namespace {

// The pages' own style sheet is drawn for a light page. On a dark palette the palette's colours
// replace its text, heading and code colours, so the text is light on dark, not dark on dark.
QString PaletteStyleSheet(const QPalette& palette) {
    // Lightness runs from 0 to 255, so 128 splits light from dark; a light base adds no rules.
    if (palette.color(QPalette::Base).lightness() >= 128)
        return {};
    const QString text = palette.color(QPalette::Text).name();
    const QString heading = palette.color(QPalette::Link).name();
    const QString code = palette.color(QPalette::AlternateBase).name();
    return QStringLiteral("\nbody { color: %1; }\nh1, h2 { color: %2; }\n"
                          "code, kbd { background-color: %3; }\n")
        .arg(text, heading, code);
}

// A browser that reads its pages and pictures from the help collection.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent)
        : QTextBrowser(parent)
        , engine_(engine) {
        setOpenExternalLinks(true);
    }

    // The browser calls this for pages, pictures and style sheets alike. The palette's rules go
    // after the sheet's own, because in CSS the later of two equally specific rules wins. They are
    // added as a sheet is loaded, so a page that links no style sheet does not get them.
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() != "qthelp")
            return QTextBrowser::loadResource(type, name);
        QByteArray data = engine_->fileData(name);
        if (type == QTextDocument::StyleSheetResource)
            data += PaletteStyleSheet(palette()).toUtf8();
        return data;
    }

private:
    // Borrowed: the engine belongs to the viewer that creates this browser.
    QHelpEngine* engine_;
};

} // namespace

// The ten-thousands are ignored: 125001 % 10000 is 5001, a topic, while 121200 leaves 1200, a
// popup.
bool IsTopicContext(int context) {
    return context % 10000 >= 5000;
}

QString HintMarker(int context) {
    if (context <= 1)
        return {};
    return IsTopicContext(context) ? QStringLiteral("?* ") : QStringLiteral("? ");
}

// Call it once for each hint text, since the marker is put in front of whatever the tool tip
// holds: a second call would turn "? Text" into "? ? Text". A description the widget already has
// is kept.
void MarkHint(QWidget* widget, int context) {
    const QString hint = widget->toolTip();
    const QString marker = HintMarker(context);
    // An unmarked hint may change later (the connect button's): the reader then reads it live.
    if (hint.isEmpty() || marker.isEmpty())
        return;
    if (widget->accessibleDescription().isEmpty())
        widget->setAccessibleDescription(hint);
    widget->setToolTip(marker + hint);
}

// Scans line by line and copies while inside the wanted block. The first block with the number
// wins, because the next ".topic" line ends the loop. Blank lines within the text stay, those at
// its end are dropped.
QString PopupTextFrom(const QByteArray& source, int number) {
    const QList<QByteArray> lines = source.split('\n');
    QStringList text;
    bool inside = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(".topic")) {
            if (inside)
                break;
            // The number follows the six characters of ".topic". A failed conversion returns 0, so
            // without ok a heading with no valid number would match a request for 0.
            bool ok = false;
            inside = line.mid(6).trimmed().toInt(&ok) == number && ok;
            continue;
        }
        if (inside)
            text << QString::fromUtf8(line);
    }
    while (!text.isEmpty() && text.back().trimmed().isEmpty())
        text.removeLast();
    return text.join('\n');
}

QString HelpCollectionPath() {
    const QString exeDir = QString::fromStdString(ExeDir());
    const QString beside = exeDir + "/Kestrix.qhc";
    if (QFileInfo::exists(beside))
        return beside;
    // An installed program keeps its data under share/, beside bin/.
    const QString shared = QDir(exeDir + "/../share/kestrix").absoluteFilePath("Kestrix.qhc");
    // When neither file exists, the path beside the executable is returned, so callers get a path
    // that may not exist.
    return QFileInfo::exists(shared) ? shared : beside;
}

// English ends the search even if a later language has a collection: for "sv", "en", "de" with
// only Kestrix_de.qhc present, the result is the English file. A name QLocale doesn't recognise
// becomes the C locale and is passed over. Only the language counts, so "de-AT" and "de-DE" both
// look for Kestrix_de.qhc.
QString LocalizedHelpCollection(const QString& english, const QStringList& languages) {
    const QFileInfo base(english);
    for (const QString& name : languages) {
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::English)
            return english;
        if (language == QLocale::C || language == QLocale::AnyLanguage)
            continue;
        const QString translated = base.dir().filePath(
            QStringLiteral("%1_%2.%3")
                .arg(base.completeBaseName(), QLocale::languageToCode(language), base.suffix()));
        if (QFileInfo::exists(translated))
            return translated;
    }
    return english;
}

QString LocalizedHelpCollection(const QString& english) {
    return LocalizedHelpCollection(english, QLocale::system().uiLanguages());
}

THelpViewer::THelpViewer(const QString& collectionFile, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("HelpViewer");
    setWindowTitle(tr("Kestrix Help"));
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    // The limit below applies to width and height separately: with 1000 by 600 pixels available it
    // is 900 by 540, and the window opens at 860 by 540.
    resize(860, 600);
    // On a small or strongly scaled screen, no bigger than most of it.
    if (const QScreen* s = screen())
        resize(size().boundedTo(s->availableGeometry().size() * 9 / 10));
    engine_ = new QHelpEngine(collectionFile, this);
    // Must come before setupData, which opens the collection; read-only, it also works from a
    // folder the user cannot write to.
    engine_->setReadOnly(true);
    engine_->setupData();
    // Stays empty when the collection could not be opened or registers no documentation, which is
    // what IsReady tests.
    const QStringList namespaces = engine_->registeredDocumentations();
    if (!namespaces.isEmpty())
        namespace_ = namespaces.first();

    Browser = new HelpBrowser(engine_, this);
    Browser->setObjectName("HelpBrowser");

    // The index, with a field above it that narrows it to the keywords holding the typed text;
    // Return opens the entry the filter chose, the arrow keys move through the index.
    auto* indexPage = new QWidget(this);
    IndexFilter = new QLineEdit(indexPage);
    IndexFilter->setObjectName("IndexFilter");
    IndexFilter->setPlaceholderText(tr("Look for"));
    IndexFilter->setAccessibleName(tr("Look for in the index"));
    IndexFilter->setClearButtonEnabled(true);
    // Sends the field's key presses through eventFilter first, so the arrow keys can reach the
    // index.
    IndexFilter->installEventFilter(this);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(0, 4, 0, 0);
    indexLayout->setSpacing(4);
    indexLayout->addWidget(IndexFilter);
    indexLayout->addWidget(engine_->indexWidget(), 1);
    connect(IndexFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { engine_->indexWidget()->filterIndices(text); });
    connect(IndexFilter, &QLineEdit::returnPressed, engine_->indexWidget(),
            &QHelpIndexWidget::activateCurrentItem);

    Browser->setAccessibleName(tr("Help page"));
    engine_->contentWidget()->setAccessibleName(tr("Contents"));
    engine_->indexWidget()->setAccessibleName(tr("Index"));
    Navigation = new QTabWidget(this);
    Navigation->addTab(engine_->contentWidget(), tr("Contents"));
    Navigation->addTab(indexPage, tr("Index"));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("HelpToolBar");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Back = ToolBar->addAction(
        QIcon::fromTheme("go-previous", style()->standardIcon(QStyle::SP_ArrowBack)), tr("&Back"),
        Browser, &QTextBrowser::backward);
    Back->setObjectName("Back");
    Back->setShortcut(QKeySequence::Back);
    Forward = ToolBar->addAction(
        QIcon::fromTheme("go-next", style()->standardIcon(QStyle::SP_ArrowForward)), tr("&Forward"),
        Browser, &QTextBrowser::forward);
    Forward->setObjectName("Forward");
    Forward->setShortcut(QKeySequence::Forward);
    Home = ToolBar->addAction(
        QIcon::fromTheme("go-home", style()->standardIcon(QStyle::SP_DirHomeIcon)), tr("&Home"),
        this, [this] { OpenHome(); });
    Home->setObjectName("Home");
    Home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    for (QAction* a : {Back, Forward, Home})
        a->setShortcutContext(Qt::WindowShortcut);
    // There is no history yet; from here on the browser's signals switch the two actions.
    Back->setEnabled(false);
    Forward->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, Back, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, Forward, &QAction::setEnabled);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(Navigation);
    splitter->addWidget(Browser);
    // Extra width goes to the page rather than to the navigation, and the two sizes add up to the
    // 860 pixels of the starting width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 610});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);

    connect(engine_->contentWidget(), &QHelpContentWidget::linkActivated, this, &THelpViewer::Open);
    // One click on a contents entry opens its page, as in a web browser's side bar.
    connect(engine_->contentWidget(), &QHelpContentWidget::clicked, this,
            [this](const QModelIndex& index) {
                // An index that stands for no entry gives null.
                if (QHelpContentItem* item = engine_->contentModel()->contentItemAt(index))
                    Open(item->url());
            });
    connect(engine_->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { Open(link.url); });
    // Connected before createContents, because the model is filled in the background and reports
    // the end by this signal; the tree has no entries to expand until then.
    connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, this,
            [this] { engine_->contentWidget()->expandToDepth(0); });
    engine_->contentModel()->createContents(engine_->currentFilter());
    engine_->indexModel()->createIndex(engine_->currentFilter());
    // Comes last because it walks the child widgets that exist at the time; names set above are
    // kept.
    NameToolkitParts(this);
}

THelpViewer::~THelpViewer() = default;

bool THelpViewer::IsReady() const {
    return !namespace_.isEmpty();
}

void THelpViewer::Open(const QUrl& url) {
    Browser->setSource(url);
}

void THelpViewer::OpenHome() {
    if (IsReady())
        Open(QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(namespace_)));
    else
        Browser->setHtml(tr("<h2>Help is not installed</h2><p>The help collection %1 could not "
                            "be opened.</p>")
                             .arg(HelpCollectionPath().toHtmlEscaped()));
}

void THelpViewer::ShowContents() {
    OpenHome();
    Navigation->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
}

// The number is looked up as decimal text, so 125001 is sought as "125001"; if several pages carry
// it, the first is opened. The window comes to the front in either case, with a message when
// nothing was found, and the result tells the caller which it was.
bool THelpViewer::ShowTopic(int context) {
    const QList<QHelpLink> links = engine_->documentsForIdentifier(QString::number(context));
    if (links.isEmpty()) {
        Browser->setHtml(
            tr("<h2>No help topic</h2><p>There is no help topic number %1.</p>").arg(context));
    } else {
        Open(links.first().url);
    }
    show();
    raise();
    activateWindow();
    return !links.isEmpty();
}

// Reads the file straight from the engine, so the page on show and the browser's history don't
// change.
QString THelpViewer::PopupText(int number) const {
    if (!IsReady())
        return {};
    return PopupTextFrom(
        engine_->fileData(QUrl(QStringLiteral("qthelp://%1/doc/cshelp.txt").arg(namespace_))),
        number);
}

// The focus stays in the filter field, so typing can go on while the selection moves. Returning
// true keeps the field from handling the same key again; other keys, Left and Right among them,
// still edit the text.
bool THelpViewer::eventFilter(QObject* watched, QEvent* event) {
    // Up and down in the filter field move through the narrowed index.
    if (watched == IndexFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(engine_->indexWidget(), event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QUrl THelpViewer::CurrentPage() const {
    return Browser->source();
}

QString THelpViewer::CurrentTitle() const {
    return Browser->documentTitle();
}

} // namespace kestrix::gui
