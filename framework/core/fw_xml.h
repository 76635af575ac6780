#pragma once
// Thin helpers over the XML document model that the exchange code uses to
// build and read documents. A null node is allowed wherever a node is taken
// and gives the stated empty result.
//
// Names that select nodes are paths of a small XPath subset: element names
// (or "*") separated by "/", each with optional tests in brackets, a position
// ("Item[2]", from 1) or an attribute's value ("Item[@id='5']", double quotes
// too); "." stays on the node, ".." goes up, and the path may end in
// "@attribute". Any other path raises an error. A name given for a new
// element or attribute must be a valid XML name, or nothing is written and
// an error is raised.
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// A new document with the declaration version="1.0" encoding="UTF-8" first
// and, when RootName is not empty, a root element of that name.
void XmlNewDocument(const QString &RootName, QDomDocument &Doc);
void XmlAddElement(const QDomNode &Node, const QString &Name, QDomElement &Child);
void XmlAddText(const QDomNode &Node, const QString &Text, QDomNode &Result);
void XmlAddTextElement(const QDomNode &Node, const QString &Name, const QString &Text, QDomElement &Child);
// The first node Name selects under Node gets the text; without one a new
// element with the text is appended.
void XmlSetElementText(const QDomNode &Node, const QString &Name, const QString &Text, QDomNode &Child);
void XmlFindOrAddElement(const QDomNode &Node, const QString &Name, QDomNode &Child);
void XmlSetChildText(const QDomNode &Node, const QString &Name, const QString &Text, QDomNode &Child);
void XmlSetAttribute(const QDomNode &Node, const QString &Name, const QString &Value);
QString XmlGetElementText(const QDomNode &Node, const QString &Name);
QString XmlGetAttribute(const QDomNode &Node, const QString &Name);
// "1 234,50" and "1234.50" both read 1234.5; 0 for a text that is no number.
double XmlGetElementFloat(const QDomNode &Node, const QString &Name);
// The number rounded to the nearest whole number, ties to even.
qint64 XmlGetElementInt(const QDomNode &Node, const QString &Name);
QString XmlStripBlanks(const QString &Text);
// The first node the path selects under Node; null when none.
QDomNode XmlSelectNode(const QDomNode &Node, const QString &Path);
