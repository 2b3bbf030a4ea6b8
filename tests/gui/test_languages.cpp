// The window in each of its languages: the catalogues load and are used, the core's texts are
// translated where the window shows them, every menu keeps one accelerator letter per item, and
// no button or label of the window or a dialog is too narrow for its text.
#include "GuiTest.h"

#include "app/TFQVDir.h"
#include "app/TextEditor.h"
#include "app/Translations.h"
#include "dialogs/CoreTexts.h"
#include "dialogs/DisplayText.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFDownLd.h"
#include "dialogs/TFProperty.h"
#include "dialogs/TFSendAll.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TURLForm.h"
#include "link/jobs/PortRunner.h"
#include "link/server/XModemServer.h"
#include "link/transfer/YModem.h"
#include "objfile/ObjectInfo.h"
#include "support/Errors.h"
#include "support/PromptTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

// The window's languages: English (the source, no catalogue) and those with a catalogue.
const char* const kLanguages[] = {"en", "de", "fr"};

class Languages : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        test::EnsureApplication();
        test::ClearSettings();
        language = GetParam();
        loaded = InstallTranslations(QLocale(QString::fromLatin1(language)),
                                     {QStringLiteral(KESTRIX_QM_DIR)});
    }
    void TearDown() override { RemoveTranslations(); }
    bool English() const { return std::string(language) == "en"; }

    const char* language = "";
    QString loaded;
};

// The letter after a single '&' of a caption, or none.
QChar Accelerator(const QString& text) {
    for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size();
         at = text.indexOf('&', at + 2)) {
        if (text[at + 1] != '&')
            return text[at + 1].toLower();
    }
    return {};
}

// The captions of actions that share an accelerator letter: "Menu: &A, &B".
QStringList Clashes(const QString& where, const QList<QAction*>& actions) {
    QMap<QChar, QStringList> byLetter;
    for (const QAction* a : actions)
        if (!a->isSeparator())
            if (const QChar letter = Accelerator(a->text()); !letter.isNull())
                byLetter[letter] << a->text();
    QStringList clashes;
    for (const QStringList& same : byLetter)
        if (same.size() > 1)
            clashes << where + ": " + same.join(", ");
    return clashes;
}

// Every menu and menu bar of the window and its child windows, with their clashes, one a line.
std::string MenuClashes(const QWidget* window) {
    QStringList clashes;
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        clashes << Clashes(bar->objectName() + " of " + bar->window()->objectName(),
                           bar->actions());
    for (const QMenu* menu : window->findChildren<QMenu*>())
        clashes << Clashes(menu->objectName() + " " + menu->title(), menu->actions());
    return clashes.join('\n').toStdString();
}

// The room a push button's text and icon need inside its frame and margins. The button's size
// hint is no measure: styles make every button with a text at least 80 pixels wide.
int PushButtonNeeds(const QPushButton* b) {
    const QStyle* style = b->style();
    int width = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
    if (!b->icon().isNull())
        width += b->iconSize().width() + 4;
    return width + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

// The shown buttons and labels of a window whose text does not fit in them, with the width
// the text needs and the width it has, one a line.
std::string CutTexts(const QWidget* window) {
    QStringList cut;
    const auto report = [&](const QWidget* w, const QString& text, int needs, int has) {
        cut << QString("%1 %2 \"%3\": needs %4 px, has %5")
                   .arg(window->objectName(), w->objectName(), text)
                   .arg(needs)
                   .arg(has);
    };
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        // A button wider than its window is cut by the window's edge.
        const QRect inWindow(b->mapTo(window, QPoint(0, 0)), b->size());
        if (!window->rect().contains(inWindow))
            report(b, b->text(), inWindow.right() + 1, window->width());
        const auto* push = qobject_cast<const QPushButton*>(b);
        const int needs = push ? PushButtonNeeds(push) : b->sizeHint().width();
        if (needs > b->width())
            report(b, b->text(), needs, b->width());
    }
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->text().isEmpty())
            continue;
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height())
                report(l, l->text(), l->heightForWidth(l->width()), l->height());
        } else if (l->sizeHint().width() > l->width()) {
            report(l, l->text(), l->sizeHint().width(), l->width());
        }
    }
    return cut.join('\n').toStdString();
}

// Runs check once the modal dialog that open shows is on the screen, then closes it.
void WhileOpen(QDialog* dialog, const std::function<void()>& open,
               const std::function<void()>& check) {
    bool checked = false;
    std::function<void()> poll = [&] {
        if (!dialog->isVisible()) {
            QTimer::singleShot(10, dialog, poll);
            return;
        }
        check();
        checked = true;
        dialog->done(QDialog::Rejected);
    };
    QTimer::singleShot(10, dialog, poll);
    open();
    EXPECT_TRUE(checked) << dialog->objectName().toStdString() << " was not shown";
}

TEST_P(Languages, TheCataloguesAreLoadedAndUsedForTheWindowAndQtsButtons) {
    EXPECT_EQ(loaded.isEmpty(), English()) << loaded.toStdString();
    const struct {
        const char* language;
        const char* file;
        const char* cancel;
    } cases[] = {
        {"en", "&File", "Cancel"},
        {"de", "&Datei", "Abbrechen"},
        {"fr", "&Fichier", "Annuler"},
    };
    auto w = test::NewWindow();
    for (const auto& c : cases) {
        if (std::string(c.language) != language)
            continue;
        EXPECT_EQ(test::Control<QMenu>(w, "Files1")->title(), c.file);
        // Qt's own catalogue, for the standard buttons of its boxes and dialogs.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.cancel);
    }
}

TEST_P(Languages, EveryMenuHasOneItemPerAcceleratorLetter) {
    auto w = test::NewWindow();
    w->show();
    test::RunEvents();
    EXPECT_EQ(MenuClashes(w.get()), "");
}

TEST_P(Languages, TheWindowAndTheDialogsHaveRoomForTheirTexts) {
    auto w = test::NewWindow();
    w->show();
    test::Control<QWidget>(w, "Panel1")->show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(w.get()), "");

    auto* log = test::Control<TLogForm>(w, "LogForm");
    log->show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(log), "");
    log->hide();

    auto* capture = test::Control<TFCapture>(w, "FCapture");
    capture->show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(capture), "");
    capture->hide();

    auto* properties = test::Control<TFProperty>(w, "FProperty");
    properties->Fill("NOTE\nX\n", 70005, 72, {});
    properties->show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(properties), "");
    properties->hide();

    auto* instructions = test::Control<TFDownLd>(w, "FDownLd");
    for (int kind = kPromptBeforeServerDownload; kind <= kPromptBeforeUpload; ++kind)
        WhileOpen(
            instructions, [&] { instructions->Prompt(kind); },
            [&] { EXPECT_EQ(CutTexts(instructions), "") << "prompt " << kind; });

    auto* status = test::Control<TFCmStatus>(w, "FCmStatus");
    WhileOpen(
        status, [&] { status->Execute(TFQVDir::tr("Copy of %1").arg("NOTE"), true); },
        [&] { EXPECT_EQ(CutTexts(status), ""); });

    TURLForm about(w.get());
    WhileOpen(
        &about, [&] { about.exec(); }, [&] { EXPECT_EQ(CutTexts(&about), ""); });

    TFSendAll sendAll(w.get(), "9600");
    sendAll.show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(&sendAll), "");

    TTextEditor editor(w.get(), "\\\\", "HELLO");
    editor.show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(&editor), "");
    EXPECT_EQ(MenuClashes(&editor), "");

    THelpViewer help(QString(), w.get());
    help.show();
    test::RunEvents();
    EXPECT_EQ(CutTexts(&help), "");
}

INSTANTIATE_TEST_SUITE_P(Window, Languages, ::testing::ValuesIn(kLanguages));

// The core's texts the window shows: each is in the table, so that the catalogues can have it.
TEST(CoreTexts, EveryFixedTextOfTheCoreIsInTheTable) {
    std::vector<QString> texts = {
        kNotConnectedText,
        kNoDeviceDetectedText,
        DisplayText(kConnectionErrorText),
        kDecompileErrorCaption,
        DisplayText(kDecompileErrorLines),
        DisplayText(std::string(kOpenFailedText) + "/dev/ttyUSB0"),
        DisplayText(ProgressText(512, 2048, 1500)),
        DisplayText(ProgressText(51200, 204800, 1500)),
        DisplayText(FinalRateText("/tmp/NOTE.qv", TransferDirection::Sent, 20, 1000)),
        DisplayText(FinalRateText("/tmp/NOTE.qv", TransferDirection::Received, 20, 1000)),
    };
    for (int kind = kPromptBeforeServerDownload; kind <= kPromptBeforeUpload; ++kind)
        texts.push_back(DisplayText(PromptText(kind)));
    for (PortState::Phase phase :
         {PortState::Phase::Waiting, PortState::Phase::Connecting, PortState::Phase::Working,
          PortState::Phase::Succeeded, PortState::Phase::Failed, PortState::Phase::Cancelled})
        texts.push_back(QString::fromLatin1(PhaseWord(phase)));
    for (std::uint32_t prologue : {0x02933u, 0x02D9Du, 0x02A2Cu, 0x02B1Eu, 0x02A96u, 0x12345u})
        for (const char* family : {"T1", "T2"})
            texts.push_back(QString::fromStdString(ObjectTypeName(prologue, family)));
    for (const QString& text : texts)
        EXPECT_TRUE(IsKnownCoreText(text)) << text.toStdString();
}

TEST(CoreTexts, AreTranslatedWithTheirSubjectsKept) {
    test::EnsureApplication();
    const struct {
        const char* language;
        const char* core;
        const char* shown;
    } cases[] = {
        // No catalogue: the text as the core gave it.
        {"en", "Error (The speed '96x' is not a number.)",
         "Error (The speed '96x' is not a number.)"},
        {"de", "Error (The speed '96x' is not a number.)",
         "Fehler (Die Geschwindigkeit „96x“ ist keine Zahl.)"},
        {"fr", "Error (The speed '96x' is not a number.)",
         "Erreur (La vitesse « 96x » n'est pas un nombre.)"},
        // A subject that looks like a placeholder stays as it is.
        {"de", "Copying A%2B", "A%2B wird kopiert"},
        // The progress of a slow line and a capture that got nothing.
        {"de", "A sent at 0.9 Kbyte/s", "A mit 0.9 KByte/s gesendet"},
        {"fr", "Capturing Screen", "Capture de l'écran"},
        {"fr", "Cannot rename 'A' to 'B%1': skipped: this listing may be incomplete",
         "Impossible de renommer « A » en « B%1 » : ignoré : cette liste est peut-être incomplète"},
        {"de", "program", "Programm"},
        {"fr", "512/2048 bytes\n(25%)\n256 byte/s", "512/2048 octets\n(25 %)\n256 octets/s"},

        // A text the table lacks is shown as it is.
        {"de", "The calculator said: Bad Argument Type", "The calculator said: Bad Argument Type"},
    };
    for (const auto& c : cases) {
        InstallTranslations(QLocale(QString::fromLatin1(c.language)),
                            {QStringLiteral(KESTRIX_QM_DIR)});
        EXPECT_EQ(CoreText(QString::fromUtf8(c.core)), QString::fromUtf8(c.shown)) << c.language;
        RemoveTranslations();
    }
}

} // namespace
