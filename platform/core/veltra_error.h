#pragma once
// The one exception family of the program. Messages for users are Russian,
// programming errors carry English texts that start with the class name.
#include <QString>
#include <QByteArray>
#include <exception>

class EVeltraError : public std::exception
{
public:
    explicit EVeltraError(const QString &message);
    ~EVeltraError() override;
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Unwinds without a message (the application handler shows nothing for it).
class EAbort : public EVeltraError
{
public:
    EAbort();
    explicit EAbort(const QString &message);
};

// Raised by code that must abort an export silently for the current record only.
class EIgnoreExportError : public EVeltraError
{
public:
    using EVeltraError::EVeltraError;
};

[[noreturn]] void raiseError(const QString &message);
[[noreturn]] void raiseAbort();
