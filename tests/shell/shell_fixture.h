#pragma once
// A temporary program folder with the files a new installation gets, and one
// shared embedded database created through the program's own first start.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace shellfx {

// Registers every module of the program and points the program and the settings store at
// temporary folders; installs scripted login and first-administrator steps.
void init();

class TempProgram
{
public:
    // WithStores: settings.bin and veltra.bin packed from the resources.
    explicit TempProgram(bool WithStores = true);
    ~TempProgram();
    QString path(const QString &Name = QString()) const;
    void write(const QString &Name, const QByteArray &Content) const;
    // The program's own ini file ([AUTOLOGIN], [IB]).
    QString exeIni() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The shared program folder whose database was made by the first start, with
// the administrator kAdmin / kAdminPassword.
TempProgram &sharedInstallation();
inline const QString kAdmin = QStringLiteral("Admin");
inline const QString kAdminPassword = QStringLiteral("Secret-1");

// [AUTOLOGIN] of the shared installation for User.
void autologin(const QString &User, const QString &Password);
// Adds a user of the shared installation (a member of EVERYONE), when missing;
// returns its identifier.
qint64 addUser(const QString &Name, const QString &Password, const QString &GType = QStringLiteral("0"),
               int Status = 0);

// Puts the folder in force (the program folder of the process).
void use(const TempProgram &Folder);
// Logs out and closes the sessions of the previous test.
void logout();

} // namespace shellfx
