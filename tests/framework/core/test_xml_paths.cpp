// Paths with tests in brackets in the XML helpers, and names that are no XML
// names: refused, so that a document never holds what it cannot read back.
#include "error_of.h"
#include "fw_xml.h"
#include <gtest/gtest.h>

namespace {

// The root has four Item children with the ids 5, 7, 5 and an empty one, and a fifth Item sits
// inside Other. The repeated id lets a position after an attribute test matter, the single quotes
// check that both quoting styles parse, and the code value a/b[1] holds characters that would
// split a path if quotes were ignored.
const char *const kItems = R"(<?xml version="1.0" encoding="UTF-8"?>
<Doc>
  <Item id="5"><Name>пять</Name><Sum>10</Sum></Item>
  <Item id="7" kind="x"><Name>семь</Name></Item>
  <Item id='5'><Name>ещё пять</Name></Item>
  <Item code="a/b[1]" id=""><Name>с путём в атрибуте</Name></Item>
  <Other><Item id="9"><Name>в другом</Name></Item></Other>
</Doc>)";

// Parses the items into the caller's document and returns its root. QDom handles share their
// nodes, so edits made through the root show up in the document. EXPECT is used because the fatal
// ASSERT macros need a function that returns void.
QDomElement load(QDomDocument &doc)
{
    EXPECT_TRUE(doc.setContent(QString::fromUtf8(kItems)));
    return doc.documentElement();
}

// The document written out and read again: false when it no longer parses.
bool readsBack(const QDomDocument &doc)
{
    QDomDocument again;
    return bool(again.setContent(doc.toString()));
}

TEST(XmlPaths, PositionsAndAttributeTestsSelectTheirNode)
{
    QDomDocument doc;
    const QDomElement root = load(doc);
    // Tests in brackets apply from left to right. Item[@id='5'][2] first keeps the two items with
    // id 5 and then takes the second, while Item[2][@id='5'] takes the second item, whose id is 7,
    // and ends with nothing. Positions start at 1; 0 or a number too large for an integer selects
    // nothing and is no error. An empty value matches an attribute that is present and empty, but
    // not one that is absent. A leading slash still starts at the given node.
    const struct
    {
        const char *path, *text;
    } cases[] = {
        {"Item[1]/Name", "пять"},
        {"Item[2]/Name", "семь"},
        {"Item[ 3 ]/Name", "ещё пять"},
        {"Item[5]/Name", ""},
        {"Item[0]/Name", ""},
        {"Item[99999999999999999999]/Name", ""},
        {"Item[@id='7']/Name", "семь"},
        {"Item[@id=\"7\"]/Name", "семь"},
        {"Item[@id = '7']/Name", "семь"},
        {"Item[@id='5'][2]/Name", "ещё пять"},
        {"Item[2][@id='5']/Name", ""},
        {"Item[@id='5']/Sum", "10"},
        {"Item[@id='9']/Name", ""},
        {"Item[@id='']/Name", "с путём в атрибуте"},
        {"Item[@missing='']/Name", ""},
        {"Item[@code='a/b[1]']/Name", "с путём в атрибуте"},
        {"Item[@kind='x']/@id", "7"},
        {"Other/Item[1]/@id", "9"},
        {"*[2]/Name", "семь"},
        {"/Item[3]/../Item[2]/Name", "семь"},
        {"./Item[@id='7'][1]/./Name", "семь"},
        {"Item/Sum", "10"},
    };
    // An empty expected text stands for a path that is accepted but finds nothing.
    for (const auto &c : cases)
        EXPECT_EQ(XmlGetElementText(root, QString::fromUtf8(c.path)), QString::fromUtf8(c.text)) << c.path;
    EXPECT_DOUBLE_EQ(XmlGetElementFloat(root, QStringLiteral("Item[@id='5']/Sum")), 10);
    // Only the second item has a kind attribute, so its value identifies the node that was
    // selected.
    EXPECT_EQ(XmlSelectNode(root, QStringLiteral("Item[2]")).toElement().attribute(QStringLiteral("kind")),
              QStringLiteral("x"));
}

TEST(XmlPaths, SettingThroughTestsChangesTheChosenNodeAndTheDocumentReadsBack)
{
    QDomDocument doc;
    const QDomElement root = load(doc);
    QDomNode child;
    XmlSetElementText(root, QStringLiteral("Item[2]/Name"), QStringLiteral("семь!"), child);
    // Two items have the id 5, and the position picks the later one, which is the third child of
    // the root.
    XmlSetElementText(root, QStringLiteral("Item[@id=\"5\"][2]/Name"), QStringLiteral("вторая пять"), child);
    // The path ends in an attribute that exists, so its value changes in place. The check with
    // @kind='y' further down finds the item by the new value.
    XmlSetElementText(root, QStringLiteral("Item[@id='7']/@kind"), QStringLiteral("y"), child);
    XmlSetChildText(root, QStringLiteral("Item[1]/Sum"), QStringLiteral("11"), child);
    QDomNode found;
    // The path matches a node, so that node is returned. A path with tests that matches nothing is
    // an error instead, because its text is no valid name for a new element.
    XmlFindOrAddElement(root, QStringLiteral("Other/Item[@id='9']"), found);
    EXPECT_EQ(found.toElement().attribute(QStringLiteral("id")), QStringLiteral("9"));

    // elementsByTagName searches all depths, so the count is the four items under the root plus
    // the one inside Other.
    EXPECT_EQ(root.elementsByTagName(QStringLiteral("Item")).size(), 5); // nothing added
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Item[2]/Name")), QStringLiteral("семь!"));
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Item[3]/Name")), QStringLiteral("вторая пять"));
    // The first item shares its id with the third, so its name shows that the write to the third
    // left it alone.
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Item[1]/Name")), QStringLiteral("пять"));
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Item[@kind='y']/Name")), QStringLiteral("семь!"));
    EXPECT_EQ(XmlGetElementInt(root, QStringLiteral("Item[1]/Sum")), 11);
    EXPECT_TRUE(readsBack(doc)) << doc.toString().toStdString();
}

TEST(XmlPaths, PathsOutsideTheSubsetAreRefused)
{
    QDomDocument doc;
    const QDomElement root = load(doc);
    const QString before = doc.toString();
    // The list mixes XPath features that are not supported, such as functions, unions, // and
    // tests on child elements, with plain syntax errors such as open brackets, unmatched quotes
    // and names that begin with a digit. Item[0] is not here: it is well formed and merely selects
    // nothing.
    const char *const refused[] = {
        "Item[last()]", "Item[position()>1]", "//Item", "Item//Name", "Item/", "Item[1", "Item[1]]",
        "Item[@id='5]", "Item[@id=5]", "Item[@id]", "Item[-1]", "Item[1.5]", "Item[@id='5' and @kind='x']",
        "Item[@*='5']", "Item[Name='пять']", "@id/Name", "Item/@id[1]", "Item[1]x", "text()", "Item | Other",
        "[1]", ".[1]", "Item [1] [2", "Ite m", "1Item", "Item[@1d='5']",
    };
    for (const char *path : refused) {
        const QString p = QString::fromUtf8(path);
        const QString expected = QStringLiteral("Неподдерживаемый путь XML: \"%1\"").arg(p);
        EXPECT_EQ(errorOf([&] { XmlGetElementText(root, p); }), expected) << path;
        // A supported path on a null node reads as empty text, but a refused one must fail there
        // too. The path therefore has to be checked even when there is no node to search.
        EXPECT_EQ(errorOf([&] { XmlGetElementText(QDomNode(), p); }), expected) << path;
        QDomNode child;
        EXPECT_EQ(errorOf([&] { XmlSetElementText(root, p, QStringLiteral("x"), child); }), expected) << path;
        EXPECT_EQ(errorOf([&] { XmlFindOrAddElement(root, p, child); }), expected) << path;
    }
    // One comparison after the loop covers every refused write, so a path that failed only after
    // changing something would show up here.
    EXPECT_EQ(doc.toString(), before);
}

TEST(XmlPaths, NewNodesGetOnlyValidNames)
{
    QDomDocument doc;
    const QDomElement root = load(doc);
    const QString before = doc.toString();
    // Paths that select nothing: the helpers would add an element of that name.
    for (const char *path : {"Item[9]", "Item[@id='99']", "Line/Sum", "Other/Item[2]", "@new"}) {
        const QString p = QString::fromUtf8(path);
        // These paths parse, so the message is about the element name and not about the path. It
        // quotes the path whole: Line/Sum is taken as one name and is not split into a Line with a
        // Sum inside.
        const QString expected = QStringLiteral("Недопустимое имя элемента XML: \"%1\"").arg(p);
        QDomNode child;
        EXPECT_EQ(errorOf([&] { XmlSetElementText(root, p, QStringLiteral("x"), child); }), expected) << path;
        EXPECT_EQ(errorOf([&] { XmlFindOrAddElement(root, p, child); }), expected) << path;
        EXPECT_EQ(errorOf([&] { XmlSetChildText(root, p, QStringLiteral("x"), child); }), expected) << path;
    }
    // Here the text is a name from the start and never a path. Item[1] is refused although, as a
    // path, it would select an existing item.
    for (const char *name : {"Item[1]", "Line/Sum", "", "1abc", "a b", "x<y", "a/>", "-a"}) {
        QDomElement e;
        EXPECT_EQ(errorOf([&] { XmlAddTextElement(root, QString::fromUtf8(name), QStringLiteral("x"), e); }),
                  QStringLiteral("Недопустимое имя элемента XML: \"%1\"").arg(QString::fromUtf8(name)))
            << name;
    }
    // ".." from the root is the document, which holds no text of its own.
    QDomNode up;
    EXPECT_EQ(errorOf([&] { XmlSetElementText(root, QStringLiteral(".."), QStringLiteral("x"), up); }),
              QStringLiteral("Текст нельзя задать документу XML"));
    for (const char *name : {"", "a b", "x<y", "a=\"1\""})
        EXPECT_EQ(errorOf([&] { XmlSetAttribute(root, QString::fromUtf8(name), QStringLiteral("1")); }),
                  QStringLiteral("Недопустимое имя атрибута XML: \"%1\"").arg(QString::fromUtf8(name)))
            << name;
    // Besides the messages, the refused calls must leave nothing behind, not even an empty element
    // added before the error.
    EXPECT_EQ(doc.toString(), before);

    // Names that are valid are written, and the document reads back.
    for (const char *name : {"Сумма", "_x.y-z", "a:b", "Item"}) {
        QDomElement e;
        XmlAddTextElement(root, QString::fromUtf8(name), QStringLiteral("1"), e);
        EXPECT_EQ(e.tagName(), QString::fromUtf8(name));
        XmlSetAttribute(e, QStringLiteral("n-1"), QStringLiteral("2"));
    }
    QDomNode child;
    // Nothing matches this path, but it is a valid name as it stands, so the element is added to
    // the root.
    XmlSetElementText(root, QStringLiteral("Новый"), QStringLiteral("3"), child);
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Новый")), QStringLiteral("3"));
    // The root began with four Item children and the loop above added the fifth, so this reads the
    // attribute set there. It also shows that a hyphen and a digit are accepted in an attribute
    // name within a path.
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("Item[5]/@n-1")), QStringLiteral("2"));
    EXPECT_TRUE(readsBack(doc)) << doc.toString().toStdString();
}

} // namespace
