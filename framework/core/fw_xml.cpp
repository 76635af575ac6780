/*
 * Builds, searches and reads XML trees for callers that name nodes by short paths. A path is
 * parsed into a list of steps, and a recursive search then follows them from the given node,
 * backtracking until a node fits. The setters that take a path reuse this search and append a new
 * element when it finds none, while the readers turn the found node into text or a number. Nodes
 * are handles on a shared tree, so a change made through a local copy reaches the caller's
 * document.
 */
#include "fw_xml.h"
#include "veltra_error.h"
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace {

QDomDocument documentOf(const QDomNode &Node)
{
    return Node.isDocument() ? Node.toDocument() : Node.ownerDocument();
}

// A name an element or attribute may have: what an XML reader takes between
// "<" and "/>" as that same name.
bool isXmlName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    // documents repeat a few names many times: each is read once
    thread_local QSet<QString> valid;
    if (valid.contains(Name))
        return true;
    QXmlStreamReader r(QLatin1Char('<') + Name + QStringLiteral("/>"));
    // Without this a prefixed name such as x:Item would fail, since its prefix is declared nowhere
    // in the probe text.
    r.setNamespaceProcessing(false);
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    // The names are compared because the reader may stop earlier: for the input a b='1' it reports
    // an element a, which is not the given name.
    if (!r.isStartElement() || r.qualifiedName() != Name)
        return false;
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        return false;
    if (valid.size() >= 1024)
        valid.clear();
    valid.insert(Name);
    return true;
}

void checkName(const QString &Name, const QString &What)
{
    if (!isXmlName(Name))
        raiseError(QStringLiteral("Недопустимое имя %1 XML: \"%2\"").arg(What, Name));
}

// One step of a path: ".", "..", "@attribute", or an element name (or "*")
// with tests in brackets: a position among the elements the step has chosen
// so far ([2]) or an attribute's value ([@id='5'], [@id="5"]).
struct Step
{
    enum Kind { Self, Parent, Element, Attribute } kind = Element;
    QString name;
    struct Test
    {
        qint64 position = 0; // from 1; 0 for an attribute test
        QString attribute;
        QString value;
    };
    QList<Test> tests;
};

[[noreturn]] void unsupportedPath(const QString &Path)
{
    raiseError(QStringLiteral("Неподдерживаемый путь XML: \"%1\"").arg(Path));
}

// The steps of Path; anything outside the subset above is refused.
QList<Step> parsePath(const QString &Path)
{
    const QString p = Path.trimmed();
    const qsizetype n = p.size();
    // One leading slash is dropped, so /a/b starts at the given node and not at the document's
    // root. A second slash, as in //a, leaves an empty name, which is refused.
    qsizetype i = p.startsWith(QLatin1Char('/')) ? 1 : 0;
    QList<Step> steps;
    if (i == n)
        return steps; // the node itself
    auto blanks = [&] {
        while (i < n && p.at(i).isSpace())
            ++i;
    };
    // Each round reads one step. Item[2]/@id gives an element step Item with position 2, then an
    // attribute step id. A trailing slash starts a round with an empty name and is refused.
    for (;;) {
        Step st;
        const qsizetype b = i;
        while (i < n && p.at(i) != QLatin1Char('/') && p.at(i) != QLatin1Char('['))
            ++i;
        const QString head = p.mid(b, i - b).trimmed();
        if (head == QLatin1String(".")) {
            st.kind = Step::Self;
        } else if (head == QLatin1String("..")) {
            st.kind = Step::Parent;
        } else if (head.startsWith(QLatin1Char('@'))) {
            st.kind = Step::Attribute;
            st.name = head.mid(1);
            if (!isXmlName(st.name))
                unsupportedPath(Path);
        } else {
            st.name = head;
            if (head != QLatin1String("*") && !isXmlName(head))
                unsupportedPath(Path);
        }
        while (i < n && p.at(i) == QLatin1Char('[')) {
            if (st.kind != Step::Element)
                unsupportedPath(Path);
            ++i;
            blanks();
            Step::Test t;
            if (i < n && p.at(i).isDigit()) {
                const qsizetype d = i;
                while (i < n && p.at(i).isDigit())
                    ++i;
                bool ok = false;
                t.position = p.mid(d, i - d).toLongLong(&ok);
                if (!ok)
                    t.position = std::numeric_limits<qint64>::max(); // past any element
                // Zero marks an attribute test, so a written [0] is turned into -1; left as it
                // was, the search would test for an attribute with no name.
                if (t.position == 0)
                    t.position = -1; // selects nothing
            } else if (i < n && p.at(i) == QLatin1Char('@')) {
                const qsizetype a = ++i;
                while (i < n && !p.at(i).isSpace() && p.at(i) != QLatin1Char('=') && p.at(i) != QLatin1Char(']'))
                    ++i;
                t.attribute = p.mid(a, i - a);
                if (!isXmlName(t.attribute))
                    unsupportedPath(Path);
                blanks();
                if (i == n || p.at(i) != QLatin1Char('='))
                    unsupportedPath(Path);
                ++i;
                blanks();
                if (i == n || (p.at(i) != QLatin1Char('\'') && p.at(i) != QLatin1Char('"')))
                    unsupportedPath(Path);
                const QChar quote = p.at(i++);
                // The value ends at the next quote of the same kind, so it may hold brackets,
                // slashes and the other quote, but not its own: there is no escape.
                const qsizetype close = p.indexOf(quote, i);
                if (close < 0)
                    unsupportedPath(Path);
                t.value = p.mid(i, close - i);
                i = close + 1;
            } else {
                unsupportedPath(Path);
            }
            blanks();
            if (i == n || p.at(i) != QLatin1Char(']'))
                unsupportedPath(Path);
            ++i;
            st.tests << t;
        }
        // Blanks may follow a step but not stand between its brackets: in Item[1] [2] the second
        // bracket is met below and refused.
        blanks();
        steps << st;
        if (i == n)
            break;
        if (p.at(i) != QLatin1Char('/') || st.kind == Step::Attribute)
            unsupportedPath(Path);
        ++i;
    }
    return steps;
}

// attribute() gives an empty text for a missing attribute, so hasAttribute keeps a test for an
// empty value from matching elements without it.
bool passes(const QDomElement &E, const Step::Test &T)
{
    return E.hasAttribute(T.attribute) && E.attribute(T.attribute) == T.value;
}

// Depth-first: the first node under Node that the remaining steps select.
QDomNode selectFrom(const QDomNode &Node, const QList<Step> &Steps, int At)
{
    if (At == Steps.size())
        return Node;
    const Step &s = Steps.at(At);
    switch (s.kind) {
    case Step::Self: return selectFrom(Node, Steps, At + 1);
    case Step::Parent:
        return Node.parentNode().isNull() ? QDomNode() : selectFrom(Node.parentNode(), Steps, At + 1);
    case Step::Attribute: return Node.isElement() ? Node.toElement().attributeNode(s.name) : QDomNode();
    case Step::Element: break;
    }
    // Without tests each matching child is searched at once. With tests the matching children are
    // gathered first, since a position counts among the children of one parent: for Group/Item[2],
    // a first Group with one Item fails and the search goes on to the next Group.
    const bool any = s.name == QLatin1String("*");
    QList<QDomNode> chosen;
    for (QDomNode c = Node.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (!c.isElement() || (!any && c.nodeName() != s.name))
            continue;
        if (s.tests.isEmpty()) {
            const QDomNode found = selectFrom(c, Steps, At + 1);
            if (!found.isNull())
                return found;
        } else {
            chosen << c;
        }
    }
    // each test narrows what the ones before it chose
    for (const Step::Test &t : s.tests) {
        // The order of tests matters. With ids 5, 7, 5, Item[@id='5'][2] keeps the first and third
        // and takes the third, while Item[2][@id='5'] takes the second and then drops it.
        if (t.position != 0) {
            const bool in = t.position > 0 && t.position <= chosen.size();
            chosen = in ? QList<QDomNode>{chosen.at(qsizetype(t.position - 1))} : QList<QDomNode>();
        } else {
            chosen.removeIf([&](const QDomNode &c) { return !passes(c.toElement(), t); });
        }
    }
    for (const QDomNode &c : chosen) {
        const QDomNode found = selectFrom(c, Steps, At + 1);
        if (!found.isNull())
            return found;
    }
    return QDomNode();
}

// The node's text: its text children, or the value of an attribute.
QString textOf(const QDomNode &Node)
{
    if (Node.isAttr())
        return Node.toAttr().value();
    if (Node.isElement())
        return Node.toElement().text();
    return Node.nodeValue();
}

void setTextOf(QDomNode Node, const QString &Text)
{
    // text beside the root element would leave a document nobody can read
    if (Node.isDocument())
        raiseError(QStringLiteral("Текст нельзя задать документу XML"));
    if (Node.isAttr()) {
        Node.toAttr().setValue(Text);
        return;
    }
    // All children go, nested elements included, so setting the text of an element with a subtree
    // discards the subtree.
    while (!Node.firstChild().isNull())
        Node.removeChild(Node.firstChild());
    Node.appendChild(documentOf(Node).createTextNode(Text));
}

} // namespace

QDomNode XmlSelectNode(const QDomNode &Node, const QString &Path)
{
    // a path outside the subset is refused even where there is no node to search
    const QList<Step> steps = parsePath(Path);
    if (Node.isNull())
        return QDomNode();
    return selectFrom(Node, steps, 0);
}

void XmlNewDocument(const QString &RootName, QDomDocument &Doc)
{
    Doc = QDomDocument();
    Doc.appendChild(Doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(QStringLiteral("UTF-8"))));
    if (!RootName.isEmpty())
        Doc.appendChild(Doc.createElement(RootName));
}

// A null parent gives a null Child without a look at the name. Otherwise a bad name raises before
// Child or the tree changes.
void XmlAddElement(const QDomNode &Node, const QString &Name, QDomElement &Child)
{
    if (Node.isNull()) {
        Child = QDomElement();
        return;
    }
    checkName(Name, QStringLiteral("элемента"));
    Child = documentOf(Node).createElement(Name);
    QDomNode n = Node;
    n.appendChild(Child);
}

// Result is the node that received the text, not the new text node. The text goes after what the
// node already holds: "ab" and then "cd" read as abcd.
void XmlAddText(const QDomNode &Node, const QString &Text, QDomNode &Result)
{
    Result = Node;
    if (Node.isNull())
        return;
    QDomNode n = Node;
    n.appendChild(documentOf(Node).createTextNode(Text));
}

void XmlAddTextElement(const QDomNode &Node, const QString &Name, const QString &Text, QDomElement &Child)
{
    XmlAddElement(Node, Name, Child);
    QDomNode ignored;
    XmlAddText(Child, Text, ignored);
}

// Name is used first as a path and then, when nothing is found, as the new element's name. A path
// such as A/B or @id therefore works on a node that exists, but raises an error under a non-null
// Node when there is none to change.
void XmlSetElementText(const QDomNode &Node, const QString &Name, const QString &Text, QDomNode &Child)
{
    Child = XmlSelectNode(Node, Name);
    if (!Child.isNull()) {
        setTextOf(Child, Text);
        return;
    }
    QDomElement e;
    XmlAddTextElement(Node, Name, Text, e);
    Child = e;
}

void XmlFindOrAddElement(const QDomNode &Node, const QString &Name, QDomNode &Child)
{
    Child = XmlSelectNode(Node, Name);
    if (!Child.isNull())
        return;
    QDomElement e;
    XmlAddElement(Node, Name, e);
    Child = e;
}

void XmlSetChildText(const QDomNode &Node, const QString &Name, const QString &Text, QDomNode &Child)
{
    XmlFindOrAddElement(Node, Name, Child);
    if (!Child.isNull())
        setTextOf(Child, Text);
}

// A node that is no element is passed over before the name is checked, so a bad name raises only
// on an element. An attribute of the same name is replaced.
void XmlSetAttribute(const QDomNode &Node, const QString &Name, const QString &Value)
{
    if (!Node.isElement())
        return;
    checkName(Name, QStringLiteral("атрибута"));
    QDomAttr a = documentOf(Node).createAttribute(Name);
    a.setValue(Value);
    Node.toElement().setAttributeNode(a);
}

QString XmlGetElementText(const QDomNode &Node, const QString &Name)
{
    const QDomNode n = XmlSelectNode(Node, Name);
    return n.isNull() ? QString() : textOf(n);
}

// Name is a plain attribute name here, not a path.
QString XmlGetAttribute(const QDomNode &Node, const QString &Name)
{
    if (!Node.isElement())
        return QString();
    return Node.toElement().attribute(Name);
}

// isSpace covers the no-break space too, which is often used to group thousands.
QString XmlStripBlanks(const QString &Text)
{
    QString r;
    r.reserve(Text.size());
    for (const QChar c : Text)
        if (!c.isSpace())
            r.append(c);
    return r;
}

double XmlGetElementFloat(const QDomNode &Node, const QString &Name)
{
    if (Node.isNull())
        return 0;
    QString s = XmlStripBlanks(XmlGetElementText(Node, Name));
    // Every comma becomes a point, so a text that uses both, such as 1,234.50, turns into
    // 1.234.50, which is no number and gives 0.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d : 0;
}

// A text of 2,5 gives 2 and 3,5 gives 4. A text that is no number gives 0 through
// XmlGetElementFloat.
qint64 XmlGetElementInt(const QDomNode &Node, const QString &Name)
{
    // rint rounds in the default mode: to the nearest, ties to even.
    return qint64(std::rint(XmlGetElementFloat(Node, Name)));
}
