/*
 * Talks to the fiscal-register server through a blocking socket and stores what it answers in the
 * public fields of the check object. An operation opens its own TConnection, sends one command
 * number, reads the answer fields in the fixed order of the server and ends with the status, which
 * raises EVeltraError when it is not zero. The two database checks use no socket: they pass
 * RegisterNum to a script and count rows, so RegisterNum has to be filled first, normally by
 * ReadIdentity.
 */
#include "shell_fiscal_check.h"
#include "codepage.h"
#include "fw_sql_script.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtEndian>
#include <functional>

namespace {

// The table is built on the first call and shared by later ones. Its keys are negative, as the
// server sends them; a code without an entry is given the general text by StatusText.
const QHash<int, QString> &errorTexts()
{
    static const QHash<int, QString> t = {
        {-1, QStringLiteral("Описание не найдено")},
        {-2, QStringLiteral("Неправильный пакет (длина)")},
        {-3, QStringLiteral("Неверный параметр в команде")},
        {-4, QStringLiteral("Устройство заблокировано")},
        {-5, QStringLiteral("Неверная последовательность вызова")},
        {-6, QStringLiteral("Нет прав для выполнения операции")},
        {-7, QStringLiteral("Контрольная лента полностью заполнена")},
        {-8, QStringLiteral("Не допускается при данной сфере применения")},
        {-9, QStringLiteral("Требуется закрытие смены")},
        {-10, QStringLiteral("Математическая ошибка(переполнение)")},
        {-11, QStringLiteral("Недопустимо при данном типе документа (отсутствии док-та)")},
        {-12, QStringLiteral("Неверный номер записи контрольной ленты")},
        {-13, QStringLiteral("Ошибка принтера")},
        {-14, QStringLiteral("Нулевая сумма документа")},
        {-15, QStringLiteral("Недостаточно средств")},
        {-16, QStringLiteral("Неверные суммы для оплаты")},
        {-17, QStringLiteral("Недостаточно наличных в кассе")},
        {-18, QStringLiteral("Слишком большая скидка")},
        {-19, QStringLiteral("Неверная сумма")},
        {-20, QStringLiteral("Ошибка фискальной памяти")},
        {-21, QStringLiteral("Неверная дата")},
        {-22, QStringLiteral("Повреждение фискальной памяти")},
        {-23, QStringLiteral("Нет свободных записей для перерегистрации")},
        {-24, QStringLiteral("Смена не закрыта")},
        {-25, QStringLiteral("Неверный пароль")},
        {-26, QStringLiteral("Налог запрещен")},
        {-27, QStringLiteral("Смена не откыта")},
        {-28, QStringLiteral("Запись уже отменена")},
        {-29, QStringLiteral("Аппарат не фискализирован")},
        {-30, QStringLiteral("Неизвестная команда")},
        {-31, QStringLiteral("Запрещено в текущем режиме")},
        {-32, QStringLiteral("Не все фискальные поля напечатаны")},
        {-33, QStringLiteral("Неверная цифровая подпись серийного номера устройства")},
        {-101, QStringLiteral("Ошибка при загрузке тегов шаблона")},
        {-102, QStringLiteral("Описание тега команды не найдено")},
        {-103, QStringLiteral("Описание тега реквизита не найдено")},
        {-201, QStringLiteral("Не достаточно памяти")},
        {-202, QStringLiteral("Задан не правильный тип налога")},
        {-203, QStringLiteral("Значение параметра не используется")},
        {-301, QStringLiteral("Нет ответа от ФР")},
        {-302, QStringLiteral("Ошибка при открытии порта")},
        {-303, QStringLiteral("Таймаут при работе с портом")},
        {-304, QStringLiteral("Ошибка при закрытии порта")},
        {-305, QStringLiteral("Размер пакета больше максимального")},
        {-306, QStringLiteral("Не правильный пакет")},
        {-307, QStringLiteral("Принтер занят")},
        {-308, QStringLiteral("Закончилась бумага")},
        {-309, QStringLiteral("Открыта крышка принтера")},
        {-310, QStringLiteral("Серийный номер КСА не совпадает с номером в чеке")},
    };
    return t;
}

// One connection for one exchange, closed however it ends.
class TConnection
{
public:
    // Blocks until the server accepts or the timeout passes; 10 seconds become 10000 ms. When it
    // raises, the destructor of TConnection does not run, but the socket member is destroyed and
    // closes itself.
    TConnection(const QString &Host, int Port, int TimeoutSeconds) : m_timeout(TimeoutSeconds * 1000)
    {
        m_socket.connectToHost(Host, quint16(Port));
        if (!m_socket.waitForConnected(m_timeout))
            throw EVeltraError(m_socket.errorString());
    }
    ~TConnection()
    {
        // abort drops the connection at once, so leaving through an exception does not wait for
        // the other side again.
        m_socket.abort();
    }
    void sendInt(qint32 Value)
    {
        // The protocol wants the high byte first whatever the machine uses: command 25 goes out as
        // the bytes 00 00 00 19.
        const qint32 be = qToBigEndian(Value);
        write(QByteArray(reinterpret_cast<const char *>(&be), 4));
    }
    qint32 readInt()
    {
        // read gives exactly four bytes or raises, so the conversion cannot run past the end of
        // the buffer.
        const QByteArray b = read(4);
        return qFromBigEndian<qint32>(b.constData());
    }
    QString readLine()
    {
        // Taken byte by byte up to the line feed, so that the number or line after it stays unread
        // for the next call. The text is decoded once, when the line is complete.
        QByteArray line;
        for (;;) {
            const QByteArray c = read(1);
            if (c == "\n")
                break;
            line += c;
        }
        // The line feed is already gone here; one carriage return before it is dropped too, and a
        // line ended by a line feed alone is also accepted.
        if (line.endsWith('\r'))
            line.chop(1);
        return fromWin1251(line);
    }
    // The status is the last part of an answer. Call this after all data fields have been read,
    // otherwise a data field would be taken for the status.
    void readStatus()
    {
        const qint32 status = readInt();
        if (status != 0)
            throw EVeltraError(TVeltraSalesRegisterCheck::StatusText(status));
    }

private:
    void write(const QByteArray &Data)
    {
        m_socket.write(Data);
        if (!m_socket.waitForBytesWritten(m_timeout))
            throw EVeltraError(m_socket.errorString());
    }
    QByteArray read(qint64 Size)
    {
        QByteArray out;
        while (out.size() < Size) {
            // An answer may arrive in pieces. The wait is needed only when nothing is buffered,
            // and the timeout counts anew for each wait, not for the whole answer.
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(m_timeout))
                throw EVeltraError(m_socket.errorString());
            // Asking only for the bytes still lacking leaves those of the next field in the
            // socket.
            out += m_socket.read(Size - out.size());
        }
        return out;
    }
    QTcpSocket m_socket;
    int m_timeout;
};

bool fiveRows(TDMSession *Session, const QString &Script, const QString &RegisterNum)
{
    QSqlQuery *q = OpenSQLScript(Session, &TpdUserGroup::staticMetaObject, Script, QStringLiteral("FRNUM"), RegisterNum);
    int rows = 0;
    // The query is taken as already standing on its first row, so the count starts with isValid
    // and not with next. With five rows next succeeds four times and fails on the fifth call,
    // giving 5; an invalid query gives 0.
    for (bool ok = q->isValid(); ok; ok = q->next())
        ++rows;
    q->finish();
    return rows == 5;
}

} // namespace

QString TVeltraSalesRegisterCheck::StatusText(int Code)
{
    // Code -24, for instance, gives "Смена не закрыта", a line break and "Код ошибки -24".
    return errorTexts().value(Code, QStringLiteral("Ошибка фискального регистратора.")) + QStringLiteral("\r\nКод ошибки ")
           + QString::number(Code);
}

void TVeltraSalesRegisterCheck::TestLink()
{
    TConnection c(Host, Port, TimeoutSeconds);
    // This command has no data in its answer, so the status follows directly.
    c.sendInt(25);
    c.readStatus();
}

void TVeltraSalesRegisterCheck::ReadIdentity()
{
    TConnection c(Host, Port, TimeoutSeconds);
    c.sendInt(30);
    // The fields are stored as they arrive, before the status is known. Rely on them only when the
    // call has returned without raising.
    RegisterNum = c.readLine();
    IdentityValue = c.readInt();
    RegistrationNum = c.readLine();
    c.readStatus();
}

void TVeltraSalesRegisterCheck::ReadClock()
{
    TConnection c(Host, Port, TimeoutSeconds);
    c.sendInt(27);
    qint32 v[6];
    // All six numbers are read before the status, so the stream stays in step even when the status
    // is an error.
    for (qint32 &x : v)
        x = c.readInt();
    c.readStatus();
    // The server sends the day first, QDate wants the year first: 5, 3, 2024, 14, 30, 0 becomes 5
    // March 2024, 14:30:00. A date such as 31 February fails the check below, and FrDateTime then
    // keeps its former value.
    const QDateTime at(QDate(v[2], v[1], v[0]), QTime(v[3], v[4], v[5]));
    if (!at.isValid())
        throw EVeltraError(QStringLiteral("Неверная дата"));
    FrDateTime = dt::fromDateTime(at);
}

bool TVeltraSalesRegisterCheck::IsScsInitialised(TDMSession *Session) const
{
    return fiveRows(Session, QStringLiteral("CheckFrSettings"), RegisterNum);
}

bool TVeltraSalesRegisterCheck::IsFiscalDbMode(TDMSession *Session) const
{
    return fiveRows(Session, QStringLiteral("CheckDBMode"), RegisterNum);
}
