#include "HelpViewer.h"

#include "support/Utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestrix::gui {
namespace {

// A browser that reads its pages and pictures from the help collection.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent)
        : QTextBrowser(parent)
        , engine_(engine) {
        setOpenExternalLinks(true);
    }

    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == "qthelp")
            return engine_->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine* engine_;
};

} // namespace

bool IsTopicContext(int context) {
    return context % 10000 >= 5000;
}

QString HintMarker(int context) {
    if (context <= 1)
        return {};
    return IsTopicContext(context) ? QStringLiteral("?* ") : QStringLiteral("? ");
}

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
    return QFileInfo::exists(shared) ? shared : beside;
}

THelpViewer::THelpViewer(const QString& collectionFile, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("HelpViewer");
    setWindowTitle("Kestrix Help");
    resize(860, 600);
    engine_ = new QHelpEngine(collectionFile, this);
    engine_->setReadOnly(true);
    engine_->setupData();
    const QStringList namespaces = engine_->registeredDocumentations();
    if (!namespaces.isEmpty())
        namespace_ = namespaces.first();

    Browser = new HelpBrowser(engine_, this);
    Browser->setObjectName("HelpBrowser");
    Navigation = new QTabWidget(this);
    Navigation->addTab(engine_->contentWidget(), tr("Contents"));
    Navigation->addTab(engine_->indexWidget(), tr("Index"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(Navigation);
    splitter->addWidget(Browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 640});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(engine_->contentWidget(), &QHelpContentWidget::linkActivated, this, &THelpViewer::Open);
    connect(engine_->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { Open(link.url); });
    connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, this,
            [this] { engine_->contentWidget()->expandToDepth(0); });
    engine_->contentModel()->createContents(engine_->currentFilter());
    engine_->indexModel()->createIndex(engine_->currentFilter());
}

THelpViewer::~THelpViewer() = default;

bool THelpViewer::IsReady() const {
    return !namespace_.isEmpty();
}

void THelpViewer::Open(const QUrl& url) {
    Browser->setSource(url);
}

void THelpViewer::ShowContents() {
    if (IsReady())
        Open(QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(namespace_)));
    else
        Browser->setHtml(tr("<h2>Help is not installed</h2><p>The help collection %1 could not "
                            "be opened.</p>")
                             .arg(HelpCollectionPath().toHtmlEscaped()));
    Navigation->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
}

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

QString THelpViewer::PopupText(int number) const {
    if (!IsReady())
        return {};
    return PopupTextFrom(
        engine_->fileData(QUrl(QStringLiteral("qthelp://%1/doc/cshelp.txt").arg(namespace_))),
        number);
}

QUrl THelpViewer::CurrentPage() const {
    return Browser->source();
}

QString THelpViewer::CurrentTitle() const {
    return Browser->documentTitle();
}

} // namespace kestrix::gui
