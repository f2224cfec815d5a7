// Whole-table properties: the key set, completeness and the placeholders of every language.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "localisation/BuiltInTexts.h"
#include "localisation/LocalizationTable.h"
#include "support/OtherPlatformTerms.h"

using namespace lumerant;

namespace {

using test::table;

QSet<QString> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QSet<QString> lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString trimmed = QString::fromUtf8(line).trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            lines.insert(trimmed);
    }
    return lines;
}

// Every key list of the data folder (keys-*.txt) together.
QSet<QString> expectedKeys()
{
    QSet<QString> keys;
    const QDir data(QStringLiteral(LUMERANT_TEST_DATA_DIR));
    for (const QString &name : data.entryList({QStringLiteral("keys-*.txt")}, QDir::Files))
        keys.unite(readLines(data.filePath(name)));
    return keys;
}

// The JSON string that starts at `at` (its opening quote) as it reads, and where it ends.
std::pair<QString, qsizetype> stringAt(QStringView json, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < json.size() && json.at(end) != u'"')
        end += json.at(end) == u'\\' ? 2 : 1;
    const QString literal = json.mid(at, end + 1 - at).toString();
    // The parser reads the escapes, so that two spellings of one key count as one key.
    const QJsonArray read = QJsonDocument::fromJson((u'[' + literal + u']').toUtf8()).array();
    return {read.isEmpty() ? literal : read.first().toString(), end + 1};
}

// Every key that an object of `json` writes more than once, with the keys of the objects around
// it: "saveButton > en". The parser keeps one of them without a word, so only the text shows it.
QStringList keysWrittenTwice(QStringView json)
{
    struct Level
    {
        bool isObject;
        QString path;
        QSet<QString> keys;
        bool expectsKey;
        QString lastKey;
    };
    QList<Level> levels;
    QStringList twice;
    for (qsizetype at = 0; at < json.size();) {
        const QChar c = json.at(at);
        if (c == u'"') {
            const auto [text, next] = stringAt(json, at);
            at = next;
            if (levels.isEmpty() || !levels.last().isObject || !levels.last().expectsKey)
                continue;
            Level &level = levels.last();
            const QString named = level.path.isEmpty() ? text : level.path + QStringLiteral(" > ") + text;
            if (level.keys.contains(text))
                twice.append(named);
            level.keys.insert(text);
            level.expectsKey = false;
            level.lastKey = named;
            continue;
        }
        if (c == u'{' || c == u'[') {
            const QString path = levels.isEmpty() ? QString() : levels.last().isObject ? levels.last().lastKey : levels.last().path;
            levels.append({c == u'{', path, {}, c == u'{', {}});
        } else if ((c == u'}' || c == u']') && !levels.isEmpty()) {
            levels.removeLast();
        } else if (c == u',' && !levels.isEmpty() && levels.last().isObject) {
            levels.last().expectsKey = true;
        }
        ++at;
    }
    return twice;
}

// Every text file of the sources: the table's and those of the other areas.
QStringList textFiles()
{
    QStringList files;
    const QDir sources(QStringLiteral(LUMERANT_SOURCE_DIR));
    for (const QString &area : sources.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir texts(sources.filePath(area + QStringLiteral("/texts")));
        for (const QString &name : texts.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            files.append(texts.filePath(name));
    }
    return files;
}

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%[12d]"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

TEST(TextTable, HoldsExactlyTheListedKeys)
{
    const QSet<QString> expected = expectedKeys();
    const QStringList actualList = table().keys();
    const QSet<QString> actual(actualList.begin(), actualList.end());
    // The table of the two text documents holds 559 keys; areas add their own files beside it.
    const QString data = QStringLiteral(LUMERANT_TEST_DATA_DIR);
    EXPECT_EQ(readLines(data + QStringLiteral("/keys-interface.txt"))
                  .unite(readLines(data + QStringLiteral("/keys-workspace.txt")))
                  .size(),
              559);
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(QStringList(QSet(expected).subtract(actual).values()), QStringList()) << "missing keys";
    EXPECT_EQ(QStringList(QSet(actual).subtract(expected).values()), QStringList()) << "unlisted keys";
}

// Each key is written in one source file: a second one would replace the first's texts, without a
// word, wherever the first is shown.
TEST(TextTable, EachKeyIsWrittenInOneSourceAlone)
{
    QHash<QString, QString> writtenIn;
    QStringList twice;
    const QDir folder(QStringLiteral(":/lumerant/texts"));
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QStringList keys = QJsonDocument::fromJson(file.readAll()).object().keys();
        for (const QString &key : keys) {
            if (writtenIn.contains(key))
                twice.append(key + QStringLiteral(" (") + writtenIn.value(key) + QStringLiteral(", ") + name + u')');
            writtenIn.insert(key, name);
        }
    }
    EXPECT_FALSE(writtenIn.isEmpty());
    EXPECT_TRUE(twice.isEmpty()) << "written in two files: " << qPrintable(twice.join(QStringLiteral("; ")));
}

// Nor does one file write a key twice, at any depth: the later text would win without a word.
TEST(TextTable, NoTextFileWritesAKeyTwice)
{
    const QStringList files = textFiles();
    EXPECT_TRUE(files.contains(QStringLiteral(LUMERANT_SOURCE_DIR "/engine/texts/prompts.json"))) << "every area's texts";
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QStringList twice = keysWrittenTwice(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(twice.isEmpty()) << qPrintable(QFileInfo(path).fileName()) << " writes twice: "
                                     << qPrintable(twice.join(QStringLiteral("; ")));
    }
}

// The check finds a key written twice wherever it stands, and nothing else.
TEST(TextTable, KeysWrittenTwiceAreFoundAtEveryDepth)
{
    const struct
    {
        const char *name;
        const char *json;
        QStringList twice;
    } rows[] = {
        {"a key twice", R"({"a": {"en": "x"}, "b": {}, "a": {"en": "y"}})", {"a"}},
        {"a language twice within a key", R"({"a": {"en": "x", "ja": "y", "en": "z"}})", {"a > en"}},
        {"one language in two keys", R"({"a": {"en": "x"}, "b": {"en": "y"}})", {}},
        {"a key spelled with an escape", R"j({"ab": 1, "a\u0062": 2})j", {"ab"}},
        {"values that read as keys", R"j({"a": "a", "b": ["a", "a"], "c": "{\"a\": 1, \"a\": 2}"})j", {}},
        {"a quote escaped within a key", R"j({"a\"": 1, "a\"": 2, "a": 3})j", {"a\""}},
        {"objects in a list keep their own keys", R"({"a": [{"k": 1}, {"k": 2}], "b": [{"k": 1, "k": 2}]})",
         {"b > k"}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(keysWrittenTwice(QString::fromUtf8(row.json)).join(u'|'), row.twice.join(u'|')) << row.name;
}

TEST(TextTable, EveryKeyHasANonEmptyTextInEveryLanguage)
{
    for (const QString &key : table().keys()) {
        for (AppLanguage language : AppLanguages::supported()) {
            const auto text = table().text(key, language);
            EXPECT_TRUE(text && !text->trimmed().isEmpty())
                << qPrintable(key) << " " << qPrintable(rawValue(language));
        }
        EXPECT_FALSE(table().text(key, AppLanguage::system)) << qPrintable(key);
    }
}

TEST(TextTable, EveryLanguageCarriesTheEnglishPlaceholders)
{
    for (const QString &key : table().keys()) {
        const QSet<QString> english = placeholders(table().text(key, AppLanguage::en).value_or(QString()));
        for (AppLanguage language : AppLanguages::supported())
            EXPECT_EQ(placeholders(table().text(key, language).value_or(QString())), english)
                << qPrintable(key) << " " << qPrintable(rawValue(language));
    }
}

// A translated text equal to its English text is almost always a forgotten translation; names
// and symbols that read the same in every language are listed in data/same-as-english.txt.
TEST(TextTable, TranslationsDifferFromEnglishExceptNamesAndSymbols)
{
    const QSet<QString> allowed = readLines(QStringLiteral(LUMERANT_TEST_DATA_DIR "/same-as-english.txt"));
    for (const QString &key : table().keys()) {
        if (allowed.contains(key))
            continue;
        const QString english = table().text(key, AppLanguage::en).value_or(QString());
        for (AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::ja})
            EXPECT_NE(table().text(key, language).value_or(QString()), english)
                << qPrintable(key) << " " << qPrintable(rawValue(language));
    }
}

// The texts are those of this Linux desktop: none names another platform's computers, file
// manager, store, keyring, settings, dock or menu bar. The legal documents stay as they were issued.
TEST(TextTable, NoTextOutsideTheLegalDocumentsNamesAnotherPlatform)
{
    const QSet<QString> legalDocuments{QStringLiteral("privacyPolicyMessage"), QStringLiteral("privacyPolicyMessageStore"),
                                       QStringLiteral("termsOfServiceMessage"), QStringLiteral("termsOfServiceMessageStore")};
    for (const QString &key : table().keys()) {
        if (legalDocuments.contains(key))
            continue;
        for (AppLanguage language : AppLanguages::supported()) {
            const auto term = test::otherPlatformTerm(table().text(key, language).value_or(QString()));
            EXPECT_FALSE(term) << qPrintable(key) << " " << qPrintable(rawValue(language)) << " names "
                               << term.value_or(QString()).toStdString();
        }
    }
}

// The check above is only as good as its list: every name is caught in every language's form, and
// ordinary words that merely contain one are not.
TEST(TextTable, OtherPlatformNamesAreCaughtInEveryLanguage)
{
    struct Row
    {
        const char *text;
        bool named;
    };
    const Row rows[] = {
        {"Unfinished input is saved on this Mac.", true},
        {"未完成的输入会保存在这台 Mac 上。", true},
        {"이 Mac에 저장됩니다.", true},
        {"このMacに保存されます。", true},
        {"Requires macOS 14", true},
        {"Show in Finder", true},
        {"在访达中显示", true},
        {"파인더에서 보기", true},
        {"ファインダーで表示", true},
        {"The App Store build uses OpenAI only.", true},
        {"App Store 版仅使用 OpenAI。", true},
        {"앱 스토어에서 구매", true},
        {"stored in the system keychain", true},
        {"保存在系统钥匙串中", true},
        {"시스템 키체인에 보관됩니다", true},
        {"システムのキーチェーンに保管されます", true},
        {"Allow them in System Settings.", true},
        {"请先在系统设置中允许通知", true},
        {"시스템 설정에서 알림을 허용", true},
        {"システム設定で通知を許可", true},
        {"Keep it in the Dock", true},
        {"在程序坞中保留", true},
        {"ドックに追加", true},
        {"Click the menu bar icon", true},
        {"点按菜单栏图标", true},
        {"메뉴 막대 아이콘", true},
        {"メニューバーのアイコン", true},
        {"移到废纸篓", true},
        {"The machine learning model", false},
        {"Show in the file manager", false},
        {"Docked panels and a documented macro", false},
        {"System", false},
        {"跟随系统", false},
        {"移到回收站", false},
        {"이 컴퓨터에 저장됩니다.", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(test::otherPlatformTerm(QString::fromUtf8(row.text)).has_value(), row.named) << row.text;
}
