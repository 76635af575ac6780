#pragma once
// Turning the rows of a query into an XML document whose element tree the
// column names describe, and the XML tools the reports need beside QtXml: a
// stylesheet transformation and an XPath selection.
//
// Column conventions (position counts from 0):
//  - "ROOT0" at position 0: its value in the first row names the root element;
//  - a name holding "_ROOT<own position>" (letter case as written): a
//    top-level element under the root, new whenever the value changes;
//  - a name holding "_CHILD<level>": a nested element at that level, new
//    whenever the level's value changes;
//  - a name holding "_CDATA": a value element written as CDATA;
//  - any other name: a value element with the value as its text.
// The writer's state (the previous key, the values per level, the current
// element) lasts for the whole document.
#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

// The value of a dataset cell as text: empty for NULL, dates and numbers in
// the program's conventions.
QString XmlValueText(const QVariant &Value);

// The document of the rows of Dataset (its columns named by the header role
// of field names), Comment (when not empty) and the program's own comment
// before the root element. A null document when Dataset has no rows. Raises
// EVeltraError for a name that is no XML name and for a nested key with no
// element above it or without a level number.
QDomDocument WriteQueryXml(const QAbstractItemModel *Dataset, const QString &Comment);
// Writes Document to File as UTF-8; raises the file error when it cannot.
void SaveXmlDocument(const QDomDocument &Document, const QString &File);

// The result of transforming the document Xml with the stylesheet Style
// (StyleName names it in messages); raises EVeltraError with the parser's or
// the processor's message.
QByteArray TransformXml(const QByteArray &Xml, const QByteArray &Style, const QString &StyleName);

// The nodes that XPath selects in Xml: their number, and the text of every
// child of each of them in document order. Raises EVeltraError when Xml is no
// XML document or XPath no expression.
struct TXPathSelection
{
    int Count = 0;
    QStringList ChildTexts;
};
TXPathSelection SelectXPath(const QByteArray &Xml, const QString &XPath);
