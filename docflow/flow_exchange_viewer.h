#pragma once
// What the export and import log windows show of an exchange file: a single
// XML file (also one renamed ".loaded" by the import) rendered to HTML by the
// folder's "style.xsl", or every XML entry of an exchange archive, extracted
// beside it, each rendered the same way, paged with "Назад" and "Следующий".
// The files it wrote or extracted are removed again by Clean.
#include <QString>
#include <QStringList>

// Xml transformed by the style sheet Xsl (files) into text; raises EVeltraError
// when either cannot be read. Neither may reach the network or write files.
QString TransformXmlFile(const QString &Xml, const QString &Xsl);

class TExchangeFileViewer
{
public:
    // The file to show for FilePath (an archive's entries extracted with
    // Password); empty when there is nothing to show.
    QString Open(const QString &FilePath, const QString &Password);
    // The next and the previous file kept; empty at either end.
    QString Next();
    QString Prior();
    // Deletes what Open extracted or wrote and forgets it.
    void Clean();

    // The files of an archive, paged; the index of the one shown.
    QStringList Files;
    int Index = 0;
    // Pages written for single files, which stay where they are.
    QStringList Written;
};
