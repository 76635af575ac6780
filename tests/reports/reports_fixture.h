#pragma once
// The reports' tests: the reference books' database (users Ann and Bob,
// organisations, currencies and their rates), a logged-in session, the
// report script modules and windows registered, window state in a temporary
// store, and the packed store filled by each test with the files it needs.
#include "books_fixture.h"
#include "ui_service.h"
#include <QImage>
#include <QTemporaryDir>

class QWidget;
class TpdTree;

namespace reportsfx {

class ReportsTest : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Puts a file into the packed store: texts in the system's code page, as the build packs them.
    static void store(const QString &Name, const QString &Text);
    // A file of the store as it is (templates are UTF-8 XML).
    static void storeBytes(const QString &Name, const QByteArray &Bytes);
    // The shipped store (resources/stores/veltra) in place of the test's files.
    static void useShippedStore();
    // A report record line of "Reports.list": Id, FormName, Name, then the
    // rest of the fields (IsGrid, IsReport ... as the list file has them).
    static QString reportLine(int Id, const QString &FormName, const QString &Name, const QString &Kod,
                              const QString &Folder = QString(), int IsGrid = 1, int IsReport = 1, int IsBin = 1);
    // A node of the task tree (not stored) with that number; freed with the test.
    TpdTree *node(qint64 Num, const QString &Name = QStringLiteral("Отчет"), const QString &FilterName = QString());
    // A counterparty with its country, city and code; the identifier.
    TObjectID addOrg(const QString &Name, const QString &Kod, const QString &Country = QString(),
                     const QString &City = QString());

    QTemporaryDir files;
    std::unique_ptr<ScriptedUi> ui;

private:
    QList<TpdTree *> m_nodes;
};

// A window rendered as a user sees it, kept beside the test program for a look.
QImage look(QWidget *Window, const QString &Name);
// The text of a PDF file as pdftotext gives it; empty when the tool is missing.
QString pdfText(const QString &File);
bool havePdfToText();

} // namespace reportsfx
