#include "fw_xml.h"
#include <QStringList>
#include <cmath>

namespace {

QDomDocument documentOf(const QDomNode &Node)
{
    return Node.isDocument() ? Node.toDocument() : Node.ownerDocument();
}

// Depth-first: the first node under Node that the remaining steps select.
QDomNode selectFrom(const QDomNode &Node, const QStringList &Steps, int Step)
{
    if (Step == Steps.size())
        return Node;
    const QString &s = Steps.at(Step);
    if (s.isEmpty() || s == QLatin1String("."))
        return selectFrom(Node, Steps, Step + 1);
    if (s == QLatin1String(".."))
        return Node.parentNode().isNull() ? QDomNode() : selectFrom(Node.parentNode(), Steps, Step + 1);
    if (s.startsWith(QLatin1Char('@'))) {
        if (Step != Steps.size() - 1 || !Node.isElement())
            return QDomNode();
        return Node.toElement().attributeNode(s.mid(1));
    }
    const bool any = s == QLatin1String("*");
    for (QDomNode c = Node.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (!c.isElement() || (!any && c.nodeName() != s))
            continue;
        const QDomNode found = selectFrom(c, Steps, Step + 1);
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
    if (Node.isAttr()) {
        Node.toAttr().setValue(Text);
        return;
    }
    while (!Node.firstChild().isNull())
        Node.removeChild(Node.firstChild());
    Node.appendChild(documentOf(Node).createTextNode(Text));
}

} // namespace

QDomNode XmlSelectNode(const QDomNode &Node, const QString &Path)
{
    if (Node.isNull())
        return QDomNode();
    QString p = Path.trimmed();
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return selectFrom(Node, p.split(QLatin1Char('/')), 0);
}

void XmlNewDocument(const QString &RootName, QDomDocument &Doc)
{
    Doc = QDomDocument();
    Doc.appendChild(Doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(QStringLiteral("UTF-8"))));
    if (!RootName.isEmpty())
        Doc.appendChild(Doc.createElement(RootName));
}

void XmlAddElement(const QDomNode &Node, const QString &Name, QDomElement &Child)
{
    if (Node.isNull()) {
        Child = QDomElement();
        return;
    }
    Child = documentOf(Node).createElement(Name);
    QDomNode n = Node;
    n.appendChild(Child);
}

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

void XmlSetAttribute(const QDomNode &Node, const QString &Name, const QString &Value)
{
    if (!Node.isElement())
        return;
    QDomAttr a = documentOf(Node).createAttribute(Name);
    a.setValue(Value);
    Node.toElement().setAttributeNode(a);
}

QString XmlGetElementText(const QDomNode &Node, const QString &Name)
{
    const QDomNode n = XmlSelectNode(Node, Name);
    return n.isNull() ? QString() : textOf(n);
}

QString XmlGetAttribute(const QDomNode &Node, const QString &Name)
{
    if (!Node.isElement())
        return QString();
    return Node.toElement().attribute(Name);
}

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
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d : 0;
}

qint64 XmlGetElementInt(const QDomNode &Node, const QString &Name)
{
    // rint rounds in the default mode: to the nearest, ties to even.
    return qint64(std::rint(XmlGetElementFloat(Node, Name)));
}
