// The program's one ini reader and writer.
#include "codepage.h"
#include "ini_file.h"
#include "veltra_error.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray readAll(const QString &Name)
{
    QFile f(Name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

TEST(IniFile, ReadsAnyCaseAndWritesBackEveryOtherLineInTheFilesEncoding)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("veltra.ini"));
    // Holds what the checks below rely on: a comment, CRLF line ends, spaces around one equals
    // sign, and a key given twice in different case.
    const QString text = QStringLiteral("; настройки кассы\r\n[Main]\r\nLocale = 1049\r\nName=Касса\r\nname=Касса 2\r\n\r\n[IB]\r\nServerName=db1:/srv/v.fdb\r\n");
    {
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(toWin1251(text));
    }
    TIniFile ini(name);
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("locale"), 0), 1049);
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("NAME")), QStringLiteral("Касса 2")) << "the later line wins";
    // Name resolves to its later line, "Касса 2", which is not a number, so the 7 passed in comes
    // back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Name"), 7), 7) << "no number: the default";
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("IB"), QStringLiteral("Locale")));

    // Replaces a value in place, adds a key to an existing section and creates a new section; the
    // file is compared after Save().
    ini.WriteString(QStringLiteral("main"), QStringLiteral("Locale"), QStringLiteral("1033"));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Pdr"), QStringLiteral("5"));
    ini.WriteString(QStringLiteral("Новый"), QStringLiteral("Ключ"), QStringLiteral("значение"));
    ini.Save();
    const QString written = fromWin1251(readAll(name));
    // Line ends become LF and the changed line loses its spaces, while the header keeps the file's
    // spelling [Main] although "main" was written. Both Name lines survive, and Pdr goes before
    // the blank line that ends its section.
    EXPECT_EQ(written, QStringLiteral("; настройки кассы\n[Main]\nLocale=1033\nName=Касса\nname=Касса 2\nPdr=5\n\n"
                                      "[IB]\nServerName=db1:/srv/v.fdb\n\n[Новый]\nКлюч=значение\n"));
    EXPECT_EQ(TIniFile(name).ReadString(QStringLiteral("новый"), QStringLiteral("ключ")), QStringLiteral("значение"));

    // Owner-only files are private before anything is in them, and replaced whole.
    ini.Save(true);
    // Qt also reports the current user's own rights as the User flags, so they are masked out to
    // leave owner read and write alone.
    EXPECT_EQ(QFile::permissions(name) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(fromWin1251(readAll(name)), written);
    // A file that cannot be written raises and leaves the old one whole.
    TIniFile missingFolder(dir.filePath(QStringLiteral("no/such/folder.ini")));
    missingFolder.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    // Only Save() is expected to raise; constructing the object and setting a value work without
    // the folder.
    EXPECT_THROW(missingFolder.Save(), EVeltraError);
}
