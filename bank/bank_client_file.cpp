/*
 * Builds the lines of a client-bank record in memory and converts text to the bytes of code page
 * 866 or Windows-1251, and back. The typed writers of TClientFileWriter format their value and
 * hand it to Line, which refuses forbidden characters, encodes the text and appends it to m_bytes.
 * Nothing here opens a file: the caller takes the result from Bytes.
 */
#include "bank_client_file.h"
#include "codepage.h"
#include "conventions.h"
#include "veltra_error.h"

namespace {

// Bytes 0x80..0xFF of code page 866.
const char16_t kOem[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Gives the byte for one UTF-16 unit. ASCII passes unchanged; otherwise the index in kOem plus
// 0x80 is the byte, so 0x0410 at index 0 gives 0x80. The order of the table is therefore the
// encoding itself.
char oemByte(char16_t c)
{
    if (c < 0x80)
        return char(c);
    for (int i = 0; i < 128; ++i)
        if (kOem[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray ClientCodePage::ToOem(const QString &Text)
{
    QByteArray out;
    out.reserve(Text.size());
    // One byte per UTF-16 unit: a character held as a surrogate pair comes out as two "?".
    for (QChar c : Text)
        out.append(oemByte(c.unicode()));
    return out;
}

QString ClientCodePage::FromOem(const QByteArray &Bytes)
{
    QString out;
    out.reserve(Bytes.size());
    for (char b : Bytes) {
        // Plain char may be signed; without the cast a byte from 0x80 up could turn negative, pass
        // for ASCII and miss the table.
        const uchar u = uchar(b);
        out.append(u < 0x80 ? QChar(u) : QChar(kOem[u - 0x80]));
    }
    return out;
}

QByteArray ClientCodePage::Encode(const QString &Text) const
{
    return m_windows ? toWin1251(Text) : ToOem(Text);
}

QString ClientCodePage::Decode(const QByteArray &Bytes) const
{
    return m_windows ? fromWin1251(Bytes) : FromOem(Bytes);
}

TClientFileWriter::TClientFileWriter(ClientCodePage CodePage, QChar DecimalSeparator, const QString &DocumentName,
                                     const QString &Reserved)
    : m_codePage(CodePage), m_separator(DecimalSeparator), m_document(DocumentName), m_reserved(Reserved)
{
}

void TClientFileWriter::Line(const QString &Value, const QString &Prefix, const QString &Suffix)
{
    // Checked before anything is appended, so a refused value leaves m_bytes and m_lines as they
    // were. m_reserved is a set of single characters, not a substring. Prefix and Suffix are not
    // examined, so a format's own marks can stand there.
    for (QChar c : Value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || m_reserved.contains(c)) {
            const QString shown = OneLine(Value).left(40);
            raiseError(m_document + QStringLiteral(": значение \"") + shown +
                       QStringLiteral("\" содержит перевод строки") +
                       (m_reserved.isEmpty() ? QString() : QStringLiteral(" или символ \"") + m_reserved + QLatin1Char('"')) +
                       QStringLiteral(". Файл для банка не записан."));
        }
    m_bytes += m_codePage.Encode(Prefix + Value + Suffix);
    m_bytes += "\r\n";
    ++m_lines;
}

void TClientFileWriter::Lines(int Count)
{
    // An empty value passes the check in Line and becomes a bare CR LF; a Count of 0 or less
    // writes nothing.
    for (int i = 0; i < Count; ++i)
        Line(QString());
}

void TClientFileWriter::Code(qint64 Value, const QString &Prefix, const QString &Suffix)
{
    Line(QString::number(Value), Prefix, Suffix);
}

QString TClientFileWriter::AmountText(double Value) const
{
    // FloatToStr uses the separator of the global FormatSettings, which is then swapped for this
    // writer's: with "," there and "." here, 12.5 goes from "12,5" to "12.5".
    QString s = FloatToStr(Value);
    return s.replace(FormatSettings().DecimalSeparator, m_separator);
}

QString TClientFileWriter::FixedText(double Value, int Decimals) const
{
    // A negative Decimals counts as 0.
    QString s = FloatToStrF(Value, ffFixed, 18, qMax(0, Decimals));
    return s.replace(FormatSettings().DecimalSeparator, m_separator);
}

void TClientFileWriter::Amount(double Value, const QString &Prefix, const QString &Suffix)
{
    Line(AmountText(Value), Prefix, Suffix);
}

void TClientFileWriter::Fixed(double Value, int Decimals, const QString &Prefix, const QString &Suffix)
{
    Line(FixedText(Value, Decimals), Prefix, Suffix);
}

void TClientFileWriter::Date(TDateTime Value, const QString &Prefix, const QString &Suffix)
{
    Line(DateToStr(Value), Prefix, Suffix);
}

QString TClientFileWriter::OneLine(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QString TClientFileWriter::WithoutBlanks(const QString &Text)
{
    QString s = Text;
    return s.remove(QLatin1Char(' '));
}

QString TClientFileWriter::Account(const QString &Text)
{
    // Blanks go first, then the cut: "12 34/5" becomes "1234".
    const QString s = WithoutBlanks(Text);
    const int slash = s.indexOf(QLatin1Char('/'));
    return slash < 0 ? s : s.left(slash);
}
