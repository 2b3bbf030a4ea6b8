/*
 * Turns a decoded variable into text or a bitmap and shows it in a pane that has one caption over
 * four exchangeable pages: message, text, picture and fetch button. Each Show method sets the
 * caption, brings its page to the front of stack_ and keeps picture_ and shown_ in step with it,
 * so both are empty unless a picture is up. ScalePicture derives shown_ from picture_, on a new
 * picture and on a resize of the picture label, so that every scaling starts from the unscaled
 * original and losses do not add up.
 */
#include "Preview.h"

#include "support/CalcCharset.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrix::gui {

QString PreviewText(const ObjectValue& value) {
    return QString::fromStdString(CalcToMultilineText(ValueText(value)));
}

QImage GraphicImage(const ObjectValue& graphic) {
    if (graphic.type != ValueType::Graphic || graphic.width == 0 || graphic.height == 0)
        return {};
    QImage image(static_cast<int>(graphic.width), static_cast<int>(graphic.height),
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the loop below writes the dark ones only, so the
    // white has to be laid down first.
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (std::size_t y = 0; y < graphic.height; ++y) {
        // Format_RGB32 stores one 32-bit QRgb a pixel, which is what makes this cast and the plain
        // index by x valid.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < graphic.width; ++x)
            if (graphic.IsDark(x, y))
                line[x] = black;
    }
    return image;
}

int FitScale(QSize picture, QSize room) {
    // An empty picture has a side of 0 or less, which the division below must not meet.
    if (picture.isEmpty())
        return 1;
    if (room.width() < picture.width() || room.height() < picture.height())
        return 0;
    // The tighter direction decides: a picture of 131 × 64 in a room of 400 × 300 gives 400 / 131
    // = 3 and 300 / 64 = 4, so the factor is 3 and the result 393 × 192.
    return std::max(1, std::min(room.width() / picture.width(), room.height() / picture.height()));
}

QImage ScaledToFit(const QImage& picture, QSize room) {
    if (picture.isNull())
        return picture;
    const int scale = FitScale(picture.size(), room);
    // The picture is larger than the room in at least one direction: 200 × 100 in 100 × 80 becomes
    // 100 × 50. A room side below 1 is raised to 1, so the target is never empty.
    if (scale == 0)
        return picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio,
                              Qt::FastTransformation);
    if (scale == 1)
        return picture;
    // Both sides grow by the same whole factor, so the proportions hold without asking for them,
    // and each source pixel becomes an even square.
    return picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

namespace {

// The characters of the calculator's set beyond ASCII that a person meets most in its texts.
constexpr char32_t kCalculatorCharacters[] = {U'→', U'«', U'»', U'∡', U'Σ', U'π',
                                              U'√', U'≤', U'≥', U'≠', U'▶', U'∫'};

// QRawFont answers for the one physical font, without the substitutes from other families that
// ordinary text drawing falls back on. A font that cannot be loaded counts as lacking the
// characters.
bool HasCalculatorCharacters(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    return std::all_of(std::begin(kCalculatorCharacters), std::end(kCalculatorCharacters),
                       [&](char32_t c) { return raw.supportsCharacter(static_cast<uint>(c)); });
}

} // namespace

QFont CalculatorFont() {
    // Chosen once, at the first call, since going through the installed families is slow work to
    // repeat. The application must exist by then, and a later change of its font does not alter
    // the size kept here.
    static const QFont chosen = [] {
        // DejaVu Sans Mono reads best on a screen; it lacks the angle sign alone, which the
        // font machinery then takes from DejaVu Sans, in the same design. Only when it is not
        // installed, the first fixed-pitch family that has every character.
        QStringList families = {"DejaVu Sans Mono"};
        for (const QString& family : QFontDatabase::families())
            if (QFontDatabase::isFixedPitch(family) && !families.contains(family))
                families << family;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const QString& family : families) {
            QFont candidate(family);
            // The preferred family is taken on being installed alone: the character test would
            // reject it for the missing angle sign.
            if (QFontDatabase::hasFamily(family) &&
                (family == families.front() || HasCalculatorCharacters(candidate))) {
                font = candidate;
                break;
            }
        }
        // Applied to whichever font won, the desktop's included, so the size is the same in every
        // case.
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        // The size of the window's own text.
        font.setPointSizeF(QApplication::font().pointSizeF());
        return font;
    }();
    return chosen;
}

TPreviewPane::TPreviewPane(QWidget* parent)
    : QWidget(parent) {
    Caption = new QLabel(this);
    Caption->setObjectName("PreviewCaption");
    Caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = Caption->font();
    bold.setBold(true);
    Caption->setFont(bold);

    Text = new QPlainTextEdit(this);
    Text->setObjectName("PreviewText");
    Text->setReadOnly(true);
    Text->setAccessibleName(tr("Value of the selected variable"));
    Text->setFont(CalculatorFont());
    // Long lines wrap at the pane's width, and a run without a word boundary is broken anywhere,
    // so no value needs sideways scrolling.
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    picturePage_ = new QWidget(this);
    Picture = new QLabel(picturePage_);
    Picture->setObjectName("PreviewPicture");
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setAccessibleName(tr("Picture of the selected variable"));
    // A label with a pixmap otherwise asks for the pixmap's size as its minimum. With this minimum
    // and the ignored size policy the pane can shrink below the picture shown, and setting a
    // rescaled pixmap does not push the layout into another resize.
    Picture->setMinimumSize(1, 1);
    Picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Picture->installEventFilter(this);
    PictureSize = new QLabel(picturePage_);
    PictureSize->setObjectName("PreviewPictureSize");
    PictureSize->setAlignment(Qt::AlignCenter);
    auto* pictureLayout = new QVBoxLayout(picturePage_);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(Picture, 1);
    pictureLayout->addWidget(PictureSize);

    Message = new QLabel(this);
    Message->setObjectName("PreviewMessage");
    Message->setWordWrap(true);
    Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    fetchPage_ = new QWidget(this);
    FetchButton = new QPushButton(tr("Fetch"), fetchPage_);
    FetchButton->setObjectName("PreviewFetch");
    FetchButton->setToolTip(tr("Fetch the variable from the calculator and show its value"));
    auto* fetchLayout = new QVBoxLayout(fetchPage_);
    fetchLayout->setContentsMargins(0, 0, 0, 0);
    fetchLayout->addWidget(FetchButton, 0, Qt::AlignLeft | Qt::AlignTop);
    fetchLayout->addStretch(1);
    connect(FetchButton, &QPushButton::clicked, this, [this] { emit fetchClicked(); });

    setAccessibleName(tr("Preview"));
    stack_ = new QStackedWidget(this);
    stack_->addWidget(Message);
    stack_->addWidget(Text);
    stack_->addWidget(picturePage_);
    stack_->addWidget(fetchPage_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(Caption);
    layout->addWidget(stack_, 1);
    // The pane starts on the message page with both caption and message empty.
    ShowNothing({});
}

void TPreviewPane::ShowNothing(const QString& caption) {
    ShowMessage(caption, {});
}

void TPreviewPane::ShowText(const QString& caption, const QString& text) {
    Caption->setText(caption);
    Text->setPlainText(text);
    picture_ = {};
    shown_ = {};
    stack_->setCurrentWidget(Text);
}

// picture_ is set before the page comes up, because showing the page can resize the label and run
// ScalePicture through the event filter. The call at the end covers a label whose size stays as it
// was.
void TPreviewPane::ShowPicture(const QString& caption, const QImage& picture) {
    Caption->setText(caption);
    picture_ = picture;
    PictureSize->setText(tr("%1 × %2").arg(picture.width()).arg(picture.height()));
    Picture->setAccessibleDescription(PictureSize->text());
    stack_->setCurrentWidget(picturePage_);
    ScalePicture();
}

void TPreviewPane::ShowMessage(const QString& caption, const QString& message) {
    Caption->setText(caption);
    Message->setText(message);
    // Otherwise Original and ShownPicture would go on returning the last picture, and a resize
    // would scale it again.
    picture_ = {};
    shown_ = {};
    stack_->setCurrentWidget(Message);
}

void TPreviewPane::ShowFetchButton(const QString& caption) {
    Caption->setText(caption);
    picture_ = {};
    shown_ = {};
    stack_->setCurrentWidget(fetchPage_);
}

// Only watches: the base class's answer is returned, so the label still handles its own resize.
// The label already has its new size when the event arrives, which ScalePicture relies on.
bool TPreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture && event->type() == QEvent::Resize)
        ScalePicture();
    return QWidget::eventFilter(watched, event);
}

void TPreviewPane::ScalePicture() {
    if (picture_.isNull()) {
        Picture->clear();
        shown_ = {};
        return;
    }
    // The room the label has once the layout has placed it; before the pane is first laid out,
    // what the pane's size leaves below the caption and above the size line.
    const QSize room = Picture->size();
    shown_ = ScaledToFit(picture_, room.expandedTo(QSize(1, 1)));
    Picture->setPixmap(QPixmap::fromImage(shown_));
}

} // namespace kestrix::gui
