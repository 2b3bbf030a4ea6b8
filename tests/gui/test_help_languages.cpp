// The help in other languages: every translated page answers for its English one (same name,
// same anchors, same links), every translated collection has the English one's topics, the
// collection of the user's language is chosen, and the window's context help opens it.
#include "GuiTest.h"

#include "app/TFQVDir.h"
#include "dialogs/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

// Qt reads the user's languages from LANGUAGE when the system locale is first asked for,
// after this: the user of this program reads German.
const bool kReadsGerman = [] { return ::setenv("LANGUAGE", "de", 1) == 0; }();

const QString kSource = QStringLiteral(KESTRIX_HELP_SOURCE);

// A file that cannot be opened gives an empty string, just as an empty file does, so callers that
// must tell a missing page from a good one test for emptiness.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Every capture of pattern's first group in text, sorted.
std::vector<std::string> Captures(const QString& text, const char* pattern) {
    std::vector<std::string> found;
    for (const auto& m : QRegularExpression(QString::fromLatin1(pattern)).globalMatch(text))
        found.push_back(m.captured(1).toStdString());
    // Sorting drops the order on the page but keeps duplicates, so a translation may rearrange its
    // sentences, yet a link used twice in English must also appear twice in the translation.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> Pages(const QString& folder) {
    std::vector<std::string> pages;
    // QDir::Name gives the names in sorted order, so the lists of two folders can be compared
    // directly with ==. Subfolders, such as those of the translations, are not searched.
    for (const QString& name : QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name))
        pages.push_back(name.toStdString());
    return pages;
}

// What a collection project holds: its contents' and its keywords' targets in order, the
// numbers of its topics and its files.
struct Project {
    std::vector<std::string> toc;
    std::vector<std::string> keywordRefs;
    std::vector<std::string> topicIds;
    std::vector<std::string> files;
};

// Collects the project in one pass over its start elements, keeping document order, so the lists
// also compare the order of topics. A missing file reaches the reader as empty text, which it
// reports as a premature end, and the check after the loop then fails with the path.
Project ReadProject(const QString& path) {
    Project project;
    QXmlStreamReader xml(ReadText(path));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("section"))
            project.toc.push_back(attributes.value("ref").toString().toStdString());
        else if (xml.name() == QLatin1String("keyword")) {
            project.keywordRefs.push_back(attributes.value("ref").toString().toStdString());
            // A keyword without an id still counts among the targets but adds no number, so
            // topicIds can be shorter than keywordRefs and the two must not be paired by index.
            if (attributes.hasAttribute("id"))
                project.topicIds.push_back(attributes.value("id").toString().toStdString());
        } else if (xml.name() == QLatin1String("file"))
            project.files.push_back(xml.readElementText().toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return project;
}

// The patterns capture values in double quotes only; an attribute written with single quotes would
// go unnoticed on both sides of the comparison.
const char* const kAnchor = R"re(<a\s+name="([^"]*)")re";
const char* const kId = R"re(\bid="([^"]*)")re";
const char* const kLink = R"re(href="([^"]*)")re";

class TranslatedHelp : public ::testing::TestWithParam<const char*> {
protected:
    QString Folder() const { return kSource + "/" + GetParam(); }
};

TEST_P(TranslatedHelp, EveryPageHasItsTranslationWithTheSameAnchorsAndLinks) {
    const std::vector<std::string> english = Pages(kSource);
    ASSERT_FALSE(english.empty()) << kSource.toStdString();
    // This is an EXPECT so that a missing or surplus page is reported once here and the loop still
    // compares the pages that do exist.
    EXPECT_EQ(Pages(Folder()), english) << "pages without their counterpart";
    for (const std::string& page : english) {
        SCOPED_TRACE(page);
        const QString original = ReadText(kSource + "/" + QString::fromStdString(page));
        const QString translated = ReadText(Folder() + "/" + QString::fromStdString(page));
        if (translated.isEmpty())
            continue; // reported above
        EXPECT_EQ(Captures(translated, kAnchor), Captures(original, kAnchor));
        EXPECT_EQ(Captures(translated, kId), Captures(original, kId));
        EXPECT_EQ(Captures(translated, kLink), Captures(original, kLink));
        // A page copied over and left in English.
        const std::vector<std::string> title = Captures(translated, "<title>([^<]*)</title>");
        // The title must be there exactly once before it is compared, since a page with no title
        // would otherwise differ from the English one and pass. A failure here ends the test,
        // leaving later pages unchecked.
        ASSERT_EQ(title.size(), 1);
        EXPECT_NE(title, Captures(original, "<title>([^<]*)</title>"));
    }
}

TEST_P(TranslatedHelp, CollectionHasTheEnglishContentsTopicsAndPopupNumbers) {
    const Project english = ReadProject(kSource + "/kestrix.qhp");
    const Project translated =
        ReadProject(kSource + "/kestrix_" + QString::fromLatin1(GetParam()) + ".qhp");
    // Two projects that both came out empty would compare equal, so the English one must have
    // topics before the comparisons mean anything.
    ASSERT_FALSE(english.topicIds.empty());
    EXPECT_EQ(translated.toc, english.toc);
    EXPECT_EQ(translated.keywordRefs, english.keywordRefs);
    EXPECT_EQ(translated.topicIds, english.topicIds);
    EXPECT_EQ(translated.files, english.files);
    // The (?m) lets ^ match at the start of each line, so a line ".topic 121000" yields "121000".
    // The popup texts themselves are not compared, as they differ by language.
    const char* topic = R"((?m)^\.topic\s+(\d+))";
    EXPECT_EQ(Captures(ReadText(Folder() + "/cshelp.txt"), topic),
              Captures(ReadText(kSource + "/cshelp.txt"), topic));
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedHelp, ::testing::Values("de", "fr"));

TEST(HelpLanguage, TheFirstOfTheUsersLanguagesWithACollectionIsChosen) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"Kestrix.qhc", "Kestrix_de.qhc"}) {
        // Opening for writing creates an empty file, so the choice tested here rests on file names
        // and presence, not on contents.
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString english = folder.filePath("Kestrix.qhc");
    const QString german = folder.filePath("Kestrix_de.qhc");
    // The order of the languages decides: {"en-US", "de-DE"} stops at English although a German
    // collection exists, while {"fr-CA", "de-CH"} passes over French, which has no file, and takes
    // German. With no match or an empty list the English path comes back.
    const struct {
        QStringList languages;
        QString chosen;
    } cases[] = {
        {{"de-DE"}, german},
        {{"de"}, german},
        {{"de-AT", "en-US"}, german},
        {{"en-US", "de-DE"}, english},
        {{"en-GB"}, english},
        {{"fr-FR"}, english}, // no French collection here
        {{"fr-CA", "de-CH"}, german},
        {{"it-IT", "de"}, german},
        {{"C"}, english},
        {{}, english},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalizedHelpCollection(english, c.languages).toStdString(),
                  c.chosen.toStdString())
            << c.languages.join(',').toStdString();
}

TEST(HelpLanguage, ContextHelpOpensTheGermanTopic) {
    // The variable was set during static initialisation, before EnsureApplication and the first
    // look at the system locale. Had that failed, the titles below would depend on the machine's
    // own language.
    ASSERT_TRUE(kReadsGerman);
    test::EnsureApplication();
    auto w = test::NewWindow();
    w->HelpCollection = KESTRIX_HELP_COLLECTION;
    const std::pair<int, const char*> topics[] = {{125001, "Verbindung zum Rechner"},
                                                  {125000, "Die Dateien des Rechners"},
                                                  {125002, "Die Statusleiste"}};
    for (const auto& [context, title] : topics) {
        w->ShowContextHelp(QPoint(0, 0), context);
        EXPECT_EQ(test::TopLevel<THelpViewer>("HelpViewer")->CurrentTitle().toStdString(), title)
            << context;
    }
    THelpViewer* viewer = test::TopLevel<THelpViewer>("HelpViewer");
    w->mnuContentsHelpClick();
    EXPECT_EQ(viewer->CurrentTitle().toStdString(), "Kestrix-Hilfe");
    EXPECT_TRUE(viewer->PopupText(121000).startsWith("Wählen Sie den seriellen Anschluss"))
        << viewer->PopupText(121000).toStdString();
    viewer->close();
}

TEST(HelpLanguage, ContextHelpFallsBackToEnglishWithoutTheGermanCollection) {
    ASSERT_TRUE(kReadsGerman);
    test::EnsureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QFileInfo built(KESTRIX_HELP_COLLECTION);
    // Qt's help needs both files, the collection (.qhc) and the compressed help it refers to
    // (.qch). Copying just the English pair leaves the folder without a German collection,
    // although the user still reads German.
    for (const char* name : {"Kestrix.qhc", "Kestrix.qch"})
        ASSERT_TRUE(QFile::copy(built.dir().filePath(name), folder.filePath(name))) << name;
    auto w = test::NewWindow();
    w->HelpCollection = folder.filePath("Kestrix.qhc");
    w->ShowContextHelp(QPoint(0, 0), 125001);
    THelpViewer* viewer = test::TopLevel<THelpViewer>("HelpViewer");
    EXPECT_EQ(viewer->CurrentTitle().toStdString(), "Connecting to the calculator");
    viewer->close();
}

} // namespace
