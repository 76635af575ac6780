// XML helpers and the table of localisable strings.
#include "fw_res_strings.h"
#include "fw_xml.h"
#include "localizer.h"
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(XmlHelpers, DocumentsElementsAndAttributes)
{
    QDomDocument doc;
    // An empty root name gives a document whose single child is the declaration, with no document
    // element.
    XmlNewDocument(QString(), doc);
    EXPECT_EQ(doc.toString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_EQ(doc.childNodes().size(), 1);

    // The same document object is used again. The declaration must still be the first child, ahead
    // of the new root.
    XmlNewDocument(QStringLiteral("Docs"), doc);
    QDomElement root = doc.documentElement();
    ASSERT_EQ(root.tagName(), QStringLiteral("Docs"));
    EXPECT_TRUE(doc.firstChild().isProcessingInstruction());
    QDomElement line;
    XmlAddTextElement(root, QStringLiteral("Line"), QStringLiteral("  отступ  "), line);
    XmlSetAttribute(line, QStringLiteral("n"), QStringLiteral("1"));
    QDomNode child;
    XmlSetChildText(line, QStringLiteral("Sum"), QStringLiteral("1 234,50"), child);
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Line/Sum")), QStringLiteral("1 234,50"));
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Line/@n")), QStringLiteral("1"));
    // QDomElement::text() joins the text of all descendants, so Line yields its own text followed
    // by that of Sum. The match also proves that the leading blanks survive.
    EXPECT_TRUE(XmlGetElementText(root, QStringLiteral("Line")).startsWith(QStringLiteral("  отступ  1 234,50")));
    EXPECT_EQ(XmlGetAttribute(line, QStringLiteral("n")), QStringLiteral("1"));
    // QString equality treats null and empty alike, so these two checks accept either for a
    // missing attribute and for a null node.
    EXPECT_EQ(XmlGetAttribute(line, QStringLiteral("missing")), QString());
    EXPECT_EQ(XmlGetAttribute(QDomNode(), QStringLiteral("n")), QString());

    // Setting the text of a child that exists changes it and adds no second one.
    QDomNode sum;
    XmlSetElementText(line, QStringLiteral("Sum"), QStringLiteral("7"), sum);
    EXPECT_EQ(line.elementsByTagName(QStringLiteral("Sum")).size(), 1);
    EXPECT_EQ(XmlGetElementText(line, QStringLiteral("Sum")), QStringLiteral("7"));
    // Rate does not exist yet, so it is added, and the output node is moved from Sum to the new
    // element.
    XmlSetElementText(line, QStringLiteral("Rate"), QStringLiteral("2,5"), sum);
    EXPECT_EQ(sum.toElement().tagName(), QStringLiteral("Rate"));
    QDomNode found;
    XmlFindOrAddElement(line, QStringLiteral("Rate"), found);
    // QDomNode equality compares identity and not content, so this holds only if the search
    // returned the very element added above.
    EXPECT_EQ(found, sum);

    // Nothing happens on no node.
    QDomElement none;
    XmlAddElement(QDomNode(), QStringLiteral("X"), none);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(XmlGetElementText(QDomNode(), QStringLiteral("X")), QString());
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Nothing")), QString());
    // An indent of -1 writes no extra whitespace, which lets the mixed content of Line be compared
    // exactly. Sum holds 7 here because the earlier 1 234,50 was overwritten.
    EXPECT_TRUE(doc.toString(-1).contains(QStringLiteral("<Line n=\"1\">  отступ  <Sum>7</Sum><Rate>2,5</Rate></Line>")))
        << doc.toString().toStdString();
}

TEST(XmlHelpers, NumbersReadWhateverTheSeparators)
{
    QDomDocument doc;
    XmlNewDocument(QStringLiteral("R"), doc);
    struct Case
    {
        const char *text;
        double number;
        qint64 whole;
    };
    // Blanks, the no-break space included, are dropped, and a comma or a point serves as the
    // decimal separator. Whole numbers round halves to the even neighbour: 2.5 gives 2 while 3,5
    // gives 4, and 1234.5 gives 1234. Text that is no number, such as 1,2,3 with its two
    // separators, reads as 0.
    const Case cases[] = {{"1 234,50", 1234.5, 1234}, {"1234.50", 1234.5, 1234}, {"\u00a0-7,25 ", -7.25, -7},
                          {"2.5", 2.5, 2},          {"3,5", 3.5, 4},           {"abc", 0, 0},
                          {"", 0, 0},               {"1,2,3", 0, 0}};
    for (const Case &c : cases) {
        QDomNode n;
        // The first pass adds V and the later ones overwrite it, so each read sees the text of the
        // current case alone.
        XmlSetElementText(doc.documentElement(), QStringLiteral("V"), QString::fromUtf8(c.text), n);
        EXPECT_DOUBLE_EQ(XmlGetElementFloat(doc.documentElement(), QStringLiteral("V")), c.number) << c.text;
        EXPECT_EQ(XmlGetElementInt(doc.documentElement(), QStringLiteral("V")), c.whole) << c.text;
    }
    EXPECT_EQ(XmlGetElementFloat(QDomNode(), QStringLiteral("V")), 0);
    // Blanks go from the middle as well as from the ends, tabs included.
    EXPECT_EQ(XmlStripBlanks(QStringLiteral(" 1 2\t3 ")), QStringLiteral("123"));
}

TEST(ResourceStrings, DefaultsUntilALanguageFileReplacesThem)
{
    const QList<TResourceString> table = CustomResourceStrings();
    // Adding or removing a string means changing this count and the one for the identifiers below.
    EXPECT_EQ(table.size(), 447);
    QSet<QString> ids;
    for (const TResourceString &s : table) {
        ids.insert(QLatin1String(s.Id));
        EXPECT_FALSE(QString::fromUtf8(s.Text).isEmpty()) << s.Id;
    }
    // A set drops duplicates, so a repeated identifier would make it smaller than the table.
    EXPECT_EQ(ids.size(), 447);

    RegisterCustomResourceStrings();
    EXPECT_TRUE(TLocalizer::Instance().HasProduct(QStringLiteral("Custom Resource Strings")));
    // The defaults below must be found even after the shared localizer is cleared.
    TLocalizer::Instance().Clear();
    EXPECT_EQ(ResString("saCopy"), QStringLiteral("Copy"));
    // The double blank here and the leading blank in the next string belong to the defaults and
    // must not be trimmed.
    EXPECT_EQ(ResString("saListPrevHint"), QStringLiteral("Previous  bookmark"));
    EXPECT_EQ(ResString("sfmEditCaption"), QStringLiteral(" [edit]"));

    QTemporaryDir dir;
    // The folder is still empty, so loading fails and nothing counts as loaded.
    EXPECT_FALSE(LoadLangResource(dir.path(), 1049));
    EXPECT_FALSE(LangResourceLoaded());
    {
        // The inner block ends the life of the file object, which flushes and closes it before
        // LoadLangResource reads the file.
        QFile f(dir.filePath(QStringLiteral("langresource.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("; translations\n[1049]\nsaCopy=Копировать\nsfmEditCaption= [изменение]\n"
                               "sMs_Del_Question=Удалить запись?\\nБезвозвратно\n[1033]\nsaCopy=Copy it\n")
                    .toUtf8());
    }
    ASSERT_TRUE(LoadLangResource(dir.path(), 1049));
    EXPECT_EQ(ResString("saCopy"), QStringLiteral("Копировать"));
    EXPECT_EQ(ResString("sfmEditCaption"), QStringLiteral(" [изменение]"));
    // The file holds a backslash followed by the letter n, since one ini value takes one line.
    // Loading turns the pair into a real line break.
    EXPECT_EQ(ResString("sMs_Del_Question"), QStringLiteral("Удалить запись?\nБезвозвратно"));
    // An identifier the file lacks keeps its default, or the window's own text.
    EXPECT_EQ(ResString("saDelete"), QStringLiteral("Delete"));
    EXPECT_EQ(ResString("saDelete", QStringLiteral("Удалить")), QStringLiteral("Удалить"));
    // A translation in the file wins over the text passed in, which in turn wins over the built-in
    // default.
    EXPECT_EQ(ResString("saCopy", QStringLiteral("Копия")), QStringLiteral("Копировать"));
    // The locale changes without another load. Section 1033 has no sfmEditCaption, so the default
    // returns and not the text of section 1049.
    SetLangResourceLocale(1033);
    EXPECT_EQ(ResString("saCopy"), QStringLiteral("Copy it"));
    EXPECT_EQ(ResString("sfmEditCaption"), QStringLiteral(" [edit]"));
    // The localizer is a singleton, so clearing it also keeps these translations from reaching
    // tests that run later in the process.
    TLocalizer::Instance().Clear();
    EXPECT_EQ(ResString("saCopy"), QStringLiteral("Copy"));
}
